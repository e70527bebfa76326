/*
 * Checks the link helpers of LinkInfo.h against real entries made in a temporary tree and against
 * the live mount table. folderLinkTarget returns a symbolic link's text unresolved, or a mount
 * point's source, and either clears or fills an error string. hardlinkCount and hardlinkIdentity
 * give a file's link count and a text id built from the two halves of its inode number.
 * HardlinkKey pairs device and inode so that equal inode numbers on different file systems stay
 * apart.
 */
#include "foundation/desktop/LinkInfo.h"

#include "foundation/files/EntryStat.h"
#include "foundation/files/MountTable.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace {

// The link text comes back exactly as stored, whether relative, absolute or ending in a slash; err
// starts non-empty to show that a success clears it.
TEST(LinkInfoJunction, LinkTextAsItStands) {
    TempTree t;
    t.makeFolder("target");
    t.symlink("../x", "dir/relative");
    t.symlink(t.path("target"), "absolute");
    t.symlink("target/", "with slash");
    std::string err = "old";
    EXPECT_EQ(folderLinkTarget(t.path("dir/relative"), EntryKind::FolderLink, err), "../x");
    EXPECT_EQ(err, "");
    EXPECT_EQ(folderLinkTarget(t.path("absolute"), EntryKind::FolderLink, err), t.path("target"));
    EXPECT_EQ(folderLinkTarget(t.path("with slash"), EntryKind::FolderLink, err), "target/");

    // A missing path and a plain folder both yield an empty string, and err then holds "#errno -
    // text" followed by the failing call in parentheses.
    EXPECT_EQ(folderLinkTarget(t.path("missing"), EntryKind::FolderLink, err), "");
    EXPECT_EQ(err, "#2 - No such file or directory (readlink)");
    EXPECT_EQ(folderLinkTarget(t.path("target"), EntryKind::FolderLink, err), "");
    EXPECT_EQ(err, "#22 - Invalid argument (readlink)");
}

TEST(LinkInfoJunction, MountSource) {
    MountTable mounts = MountTable::current();
    const MountEntry* proc = mounts.atMountPoint("/proc");
    if (!proc) GTEST_SKIP() << "/proc is not a mount point here";
    std::string err;
    // For a mount point the answer is the source field of its mount table entry, so the test
    // compares against the table it read itself.
    EXPECT_EQ(folderLinkTarget("/proc", EntryKind::MountPoint, err), proc->source);
    EXPECT_EQ(err, "");
    TempTree t;
    EXPECT_EQ(folderLinkTarget(t.root(), EntryKind::MountPoint, err), "")
        << "a folder that is no mount point";
    EXPECT_EQ(err, "#22 - Invalid argument (mountinfo)");
}

// The identity is the low 32 bits, then the high 32 bits, each read as a signed int and joined by
// '-'. For 4294967295 the low half is 0xFFFFFFFF, read as -1, and the high half is 0, giving
// "-1-0". A negative high half puts two dashes together, as in "5--1".
TEST(LinkInfoIdentity, SignedHalvesOfTheInodeNumber) {
    struct {
        std::uint64_t ino;
        const char* text;
    } cases[] = {
        {123456 + (7ULL << 32), "123456-7"}, {4294967295ULL, "-1-0"},
        {2147483648ULL, "-2147483648-0"},    {2147483647ULL, "2147483647-0"},
        {(0xFFFFFFFFULL << 32) | 5, "5--1"}, {0, "0-0"},
    };
    for (auto c : cases)
        EXPECT_EQ(hardlinkIdentity(c.ino), c.text) << c.ino;
}

TEST(LinkInfoHardlinks, CountIdentityAndErrors) {
    TempTree t;
    t.writeFile("single.txt", 1);
    t.writeFile("multi.txt", 1);
    t.hardlink("multi.txt", "second.txt");
    t.hardlink("multi.txt", "sub/third.txt");

    std::string id = "unset", err = "old";
    // A file with a single link reports 0, not 1.
    EXPECT_EQ(hardlinkCount(t.path("single.txt"), &id, err), 0);
    EXPECT_EQ(err, "");
    EntryInfo single;
    int e = 0;
    ASSERT_TRUE(statPath(t.path("single.txt"), single, e));
    EXPECT_EQ(id, hardlinkIdentity(single.ino)) << "a single link still gets its identity";

    EXPECT_EQ(hardlinkCount(t.path("multi.txt"), &id, err), 3);
    std::string id2;
    // All three names reach the same inode, so count and identity agree whichever name is asked.
    EXPECT_EQ(hardlinkCount(t.path("sub/third.txt"), &id2, err), 3);
    EXPECT_EQ(id, id2);

    EntryInfo multi;
    ASSERT_TRUE(statPath(t.path("second.txt"), multi, e));
    std::string id3;
    // The EntryInfo overload, fed here by statPath, gives the same count and identity as the path
    // overload.
    EXPECT_EQ(hardlinkCount(multi, &id3), 3);
    EXPECT_EQ(id3, id);

    id = "unchanged";
    // On failure the count is also 0 and id is left untouched, so only err tells a failure from a
    // single link.
    EXPECT_EQ(hardlinkCount(t.path("gone.txt"), &id, err), 0);
    EXPECT_EQ(id, "unchanged");
    EXPECT_EQ(err,
              "Die Datei '" + t.path("gone.txt") +
                  "' konnte nicht geöffnet werden. (xGetHardlinkCount\\CreateFileWide: #2 - No such file or "
                  "directory)");
}

TEST(LinkInfoHardlinks, KeyKeepsFileSystemsApart) {
    // Two device numbers that share inode 42 make separate keys, while the first pair is refused a
    // second time; so both the std::hash specialisation and equality take both fields into
    // account.
    std::unordered_set<HardlinkKey> seen;
    EXPECT_TRUE(seen.insert({.dev = 2049, .ino = 42}).second);
    EXPECT_TRUE(seen.insert({.dev = 64768, .ino = 42}).second) << "same inode number, other file system";
    EXPECT_FALSE(seen.insert({.dev = 2049, .ino = 42}).second);
    EntryInfo e;
    e.dev = 64768;
    e.ino = 42;
    EXPECT_EQ(hardlinkKey(e), (HardlinkKey{64768, 42}));
}

} // namespace
