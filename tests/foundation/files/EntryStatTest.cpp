#include "foundation/files/EntryStat.h"

#include "foundation/files/MountTable.h"
#include "support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

EntryInfo statOrFail(const std::string& path) {
    EntryInfo e;
    int err = 0;
    EXPECT_TRUE(statPath(path, e, err)) << path << " errno " << err;
    return e;
}

TEST(EntryStat, KindsSizesAndLetters) {
    TempTree t;
    t.writeFile("plain.txt", 1234);
    t.writeFile(".hidden", 1);
    t.writeFile("ro.txt", 2);
    t.chmod("ro.txt", 0444);
    t.makeFolder("dir");
    t.symlink("dir", "dirlink");
    t.symlink("plain.txt", "filelink");
    t.symlink("nowhere", "dangling");
    ASSERT_EQ(::mkfifo(t.path("fifo").c_str(), 0600), 0);

    const std::uint32_t D = AttrDirectory, L = AttrReparse, H = AttrHidden, R = AttrReadOnly;
    struct {
        const char* rel;
        EntryKind kind;
        std::int64_t size; // -1: not checked
        std::uint32_t letters;
    } cases[] = {
        {"plain.txt", EntryKind::File, 1234, 0},
        {".hidden", EntryKind::File, 1, H},
        {"ro.txt", EntryKind::File, 2, R},
        {"dir", EntryKind::Folder, -1, D},
        {"dirlink", EntryKind::FolderLink, 3, D | L}, // the link's own size: its text "dir"
        {"filelink", EntryKind::File, 9, L},
        {"dangling", EntryKind::File, 7, L},
        {"fifo", EntryKind::File, 0, 0}, // never opened, so this does not block
    };
    const std::uint32_t checked = D | L | H | R | AttrSparse;
    for (auto c : cases) {
        SCOPED_TRACE(c.rel);
        EntryInfo e = statOrFail(t.path(c.rel));
        EXPECT_EQ(e.name, c.rel);
        EXPECT_EQ(e.kind, c.kind);
        if (c.size >= 0) {
            EXPECT_EQ(e.size, c.size);
        }
        EXPECT_EQ(e.attributes & checked, c.letters);
    }
}

// The one look through a link gives the identity of the folder it leads to, the folder's own as a
// stat through the link gives it; a link to anything else gives none.
TEST(EntryStat, ALinkToAFolderGivesThatFoldersIdentity) {
    TempTree t;
    t.makeFolder("dir");
    t.writeFile("plain.txt", 1);
    t.symlink("dir", "dirlink");
    t.symlink("plain.txt", "filelink");
    t.symlink("nowhere", "dangling");
    struct stat dir;
    ASSERT_EQ(::stat(t.path("dir").c_str(), &dir), 0);
    const int dirfd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirfd, 0);
    for (const char* name : {"dirlink", "filelink", "dangling", "dir"}) {
        SCOPED_TRACE(name);
        EntryInfo e;
        int err = 0;
        LinkTarget target{1, 1};
        ASSERT_TRUE(statEntry(dirfd, name, e, err, &target));
        if (e.kind == EntryKind::FolderLink) {
            EXPECT_EQ(target.dev, static_cast<std::uint64_t>(dir.st_dev));
            EXPECT_EQ(target.ino, static_cast<std::uint64_t>(dir.st_ino));
        } else {
            EXPECT_EQ(target.dev, 1u) << "left alone";
            EXPECT_EQ(target.ino, 1u);
        }
    }
    ::close(dirfd);
}

TEST(EntryStat, RelativeToFolderDescriptorWithIdentityAndTimes) {
    TempTree t;
    t.writeFile("a.txt", 10);
    t.hardlink("a.txt", "b.txt");
    const timespec times[2] = {{1600000000, 123}, {1500000000, 987654321}}; // access, write
    ASSERT_EQ(::utimensat(AT_FDCWD, t.path("a.txt").c_str(), times, 0), 0);

    int dirfd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirfd, 0);
    EntryInfo e;
    int err = 0;
    ASSERT_TRUE(statEntry(dirfd, "a.txt", e, err));
    EntryInfo missing;
    EXPECT_FALSE(statEntry(dirfd, "missing", missing, err));
    EXPECT_EQ(err, ENOENT);
    ::close(dirfd);

    struct stat st;
    ASSERT_EQ(::lstat(t.path("b.txt").c_str(), &st), 0);
    EXPECT_EQ(e.ino, st.st_ino);
    EXPECT_EQ(e.dev, st.st_dev);
    EXPECT_EQ(e.nlink, 2u);
    EXPECT_TRUE(e.writeTime.valid);
    EXPECT_EQ(e.writeTime.seconds, 1500000000);
    EXPECT_EQ(e.writeTime.nanoseconds, 987654321u);
    EXPECT_TRUE(e.accessTime.valid);
    EXPECT_EQ(e.accessTime.seconds, 1600000000);
    // Never the change time in place of a missing birth time: where it is given it is "now",
    // not the write time we set.
    if (e.birthTime.valid) {
        EXPECT_GT(e.birthTime.seconds, 1500000000);
    }
}

// A birth time is shown only where the file system keeps one: a missing mask bit or a zero field
// (inodes without room for it report the bit with the epoch) give no date, never 1970.
TEST(EntryStat, BirthTimeOnlyWhereTheFileSystemKeepsIt) {
    struct Case {
        unsigned mask;
        std::int64_t seconds;
        std::uint32_t nanoseconds;
        bool valid;
    } const cases[] = {
        {STATX_BASIC_STATS, 1700000000, 5, false},      // not reported
        {STATX_BASIC_STATS | STATX_BTIME, 0, 0, false}, // reported as the epoch
        {STATX_BASIC_STATS | STATX_BTIME, 1700000000, 5, true},
        {STATX_BASIC_STATS | STATX_BTIME, 0, 1, true},      // a real time in the first second
        {STATX_BASIC_STATS | STATX_BTIME, -86400, 0, true}, // before the epoch
    };
    for (const Case& c : cases) {
        struct statx sx = {};
        sx.stx_mask = c.mask;
        sx.stx_btime.tv_sec = c.seconds;
        sx.stx_btime.tv_nsec = c.nanoseconds;
        const FileTime t = statxBirthTime(sx);
        EXPECT_EQ(t.valid, c.valid) << c.mask << " " << c.seconds;
        if (c.valid) {
            EXPECT_EQ(t.seconds, c.seconds);
            EXPECT_EQ(t.nanoseconds, c.nanoseconds);
        }
    }
}

TEST(EntryStat, SparseFile) {
    TempTree t;
    const std::string p = t.writeFile("sparse.bin", 0);
    ASSERT_EQ(::truncate(p.c_str(), 64 << 20), 0);
    EntryInfo e = statOrFail(p);
    EXPECT_EQ(e.size, 64 << 20);
    EXPECT_TRUE(e.attributes & AttrSparse);
    EXPECT_EQ(statOrFail(t.writeFile("full.bin", 65536)).attributes & AttrSparse, 0u);
}

TEST(EntryStat, MountPointFromTheLiveTable) {
    // Uses a mount that exists anyway; nothing is mounted here.
    MountTable mounts = MountTable::current();
    const MountEntry* proc = mounts.atMountPoint("/proc");
    if (!proc) GTEST_SKIP() << "/proc is not a mount point here";
    EntryInfo e = statOrFail("/proc");
    EXPECT_EQ(e.kind, EntryKind::MountPoint);
    EXPECT_EQ(e.attributes & (AttrDirectory | AttrReparse), AttrDirectory | AttrReparse);
    EXPECT_EQ(statOrFail("/proc/self/fd").kind, EntryKind::Folder) << "inside the mount";
    EXPECT_EQ(statOrFail("/").name, "/");
}

} // namespace
