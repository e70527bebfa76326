/*
 * Exercises the file helpers under test: error texts, path string helpers, mount-point lookup,
 * existence checks, no-replace moves (on one file system, where the flag is refused, and across
 * file systems), and the deletion of single files and whole folder trees. Most tests build a
 * throwaway tree in a TempTree, call the helper and then check what is left on disk. Where a right
 * or a kernel feature is missing, they skip. Several tests run code in a child process, so that a
 * seccomp filter or a switch to another user stays there. The small helpers at the top count open
 * descriptors and entries, so a test can show that a walk leaked no descriptor and removed exactly
 * what it reported.
 */
#include "foundation/files/FileOperations.h"

#include "foundation/files/MountTable.h"
#include "support/ChildProcess.h"
#include "support/DescriptorLimit.h"
#include "support/ImmutableFile.h"
#include "support/ScopedEnvironment.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Gives only the permission bits, set-id and sticky bits of an entry. lstat reads a link's own
// mode, not its target's, so tests can check that a folder that stays has its mode back.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The descriptors the process has open now.
std::size_t openDescriptors() {
    std::size_t n = 0;
    // A count taken before and after a call that is equal shows that the call closed every
    // descriptor it opened.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n - 1; // the iterator's own
}

// Every entry below a folder (files, links and folders), the folder itself not counted.
std::size_t entriesBelow(const std::string& folder) {
    std::size_t n = 0;
    // The recursive iterator does not follow symbolic links by default, so a link counts once and
    // what it points to is not counted.
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(folder))
        ++n;
    return n;
}

// With true, the text starts with "#<number> - ". With false, only the system's message is given,
// except for code 0, which keeps its number in both modes. A code of -1 takes the number from
// errno. An unknown code still gets its number and stays on one line.
TEST(FileOperationsErrorText, NumberTextAndCodeZero) {
    EXPECT_EQ(systemErrorText(true, 0), "#0 - No information available");
    EXPECT_EQ(systemErrorText(false, 0), "#0 - No information available");
    EXPECT_EQ(systemErrorText(true, ENOENT), "#2 - No such file or directory");
    EXPECT_EQ(systemErrorText(false, EACCES), "Permission denied");
    errno = EEXIST;
    // Set just before the call, errno is the value the -1 code must pick up.
    EXPECT_EQ(systemErrorText(true, -1), "#17 - File exists");
    std::string unknown = systemErrorText(true, 98765);
    EXPECT_EQ(unknown.rfind("#98765 - ", 0), 0u) << unknown;
    EXPECT_EQ(unknown.find('\n'), std::string::npos);
}

// Pure string helpers that touch no file: each expectation below fixes one edge case of the helper
// it calls.
TEST(FileOperationsPathText, Helpers) {
    EXPECT_EQ(extensionOf("archive.tar.gz"), "gz");
    EXPECT_EQ(extensionOf("README"), "");
    EXPECT_EQ(extensionOf("/home/u/dir.x/file"), "");
    EXPECT_EQ(extensionOf("/home/u/dir.x/file.TXT"), "TXT");
    EXPECT_EQ(extensionOf("name."), "");

    // Per input: the result of addTrailingSlash, of withTrailingSlash (which leaves an empty text
    // empty) and of stripTrailingSlash. Spaces are kept as they are. Stripping removes every
    // trailing slash but never empties a path made only of slashes, so "//" becomes "/".
    struct {
        std::string in, add, addNotEmpty, remove;
    } cases[] = {
        {"", "/", "", ""},
        {"/", "/", "/", "/"},
        {"/a", "/a/", "/a/", "/a"},
        {"/a/", "/a/", "/a/", "/a"},
        {"/a b ", "/a b /", "/a b /", "/a b "},
        {" /x/ ", " /x/ /", " /x/ /", " /x/ "},
        {"/a//", "/a//", "/a//", "/a"}, // every "/" at the end goes
        {"//", "//", "//", "/"},
    };
    // Taken by copy, so addTrailingSlash changes only the local var and the table stays as it was.
    for (auto c : cases) {
        SCOPED_TRACE(c.in);
        std::string var = c.in;
        EXPECT_EQ(addTrailingSlash(var), c.add);
        EXPECT_EQ(var, c.add) << "the caller's variable changes too";
        EXPECT_EQ(withTrailingSlash(c.in), c.addNotEmpty);
        EXPECT_EQ(stripTrailingSlash(c.in), c.remove);
    }

    // Slashes at the join collapse to one, so "/x//" and "a" give "/x/a". An empty base gives the
    // bare name, with no leading slash.
    EXPECT_EQ(joinPath("/", "a"), "/a");
    EXPECT_EQ(joinPath("/x/", "a"), "/x/a");
    EXPECT_EQ(joinPath("/x", "a"), "/x/a");
    EXPECT_EQ(joinPath("/x/", "/a"), "/x/a");
    EXPECT_EQ(joinPath("", "a"), "a");
    EXPECT_EQ(joinPath("/x//", "a"), "/x/a");
    // appendToPath changes its argument in place, one name at a time, as a walk down a tree would.
    std::string walked = "/";
    for (const char* name : {"x", "y z"})
        appendToPath(walked, name);
    EXPECT_EQ(walked, "/x/y z");
    std::string relative;
    appendToPath(relative, "a");
    EXPECT_EQ(relative, "a") << "an empty path gets no \"/\" before the name";

    // Trailing slashes are ignored before the split: "/a/b//" gives "b" and "/a". A bare name has
    // "." as its parent, and the root is its own parent with an empty last part.
    const struct {
        const char* path;
        const char* last;
        const char* parent;
    } parts[] = {{"/a/b", "b", "/a"}, {"/a/b//", "b", "/a"}, {"/a", "a", "/"},
                 {"/", "", "/"},      {"name", "name", "."}, {"/a b /c d ", "c d ", "/a b "}};
    for (const auto& c : parts) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPathComponent(c.path), c.last);
        EXPECT_EQ(parentPath(c.path), c.parent);
    }

    // The match is on whole components: "/homework" is not below "/home". A trailing slash on
    // either side makes no difference. A relative path, or an empty folder, is never inside
    // anything.
    const struct {
        const char* path;
        const char* folder;
        bool below;
    } holds[] = {
        {"/home/a", "/home", true},    {"/home", "/home", true},
        {"/home/", "/home", true},     {"/home/a", "/home/", true},
        {"/homework", "/home", false}, {"/ho", "/home", false},
        {"/anything", "/", true},      {"/", "/", true},
        {"relative", "/", false},      {"/home", "", false},
        {"/home", "/home/a", false},
    };
    for (const auto& c : holds) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(isAtOrBelow(c.path, c.folder), c.below);
    }

    // A text that already has a double quote in it comes back unchanged, even if the quotes are
    // not at its ends.
    EXPECT_EQ(quoteUnlessQuoted("/a b/c"), "\"/a b/c\"");
    EXPECT_EQ(quoteUnlessQuoted("say \"hi\""), "say \"hi\"");
    // The length 7 keeps the NUL and "def" inside the view, so the cut at the first NUL is really
    // tested.
    EXPECT_EQ(textBeforeNul(std::string_view("abc\0def", 7)), "abc");
    EXPECT_FALSE(runsInDevelopmentEnvironment());
}

// Builds a MountTable by hand from id, parent id and point. mountPointOf then picks the longest
// mount point that holds the path on component boundaries, and gives an empty text for a relative
// path.
TEST(FileOperationsDrive, LongestMountPointPerComponent) {
    auto mount = [](int id, int parent, const char* point) {
        MountEntry e;
        e.mountId = id;
        e.parentId = parent;
        e.mountPoint = point;
        return e;
    };
    MountTable mounts({mount(1, 0, "/"), mount(2, 1, "/home"), mount(3, 2, "/home/u/my disk")});
    EXPECT_EQ(mountPointOf("/home/u/file", mounts), "/home");
    // "/home" is not a component prefix of "/homework", so only the root matches.
    EXPECT_EQ(mountPointOf("/homework/file", mounts), "/");
    EXPECT_EQ(mountPointOf("/home/u/my disk/x", mounts), "/home/u/my disk");
    EXPECT_EQ(mountPointOf("/home/u/my disk", mounts), "/home/u/my disk");
    EXPECT_EQ(mountPointOf("relative/x", mounts), "");
    // The overload without a table reads the live mount table of the process.
    EXPECT_EQ(mountPointOf("/"), "/") << "the live table always holds the root";
}

// entryExists looks at the entry itself, so a dangling link exists. folderExists follows links, so
// a link to a folder counts as a folder and a trailing slash is accepted.
TEST(FileOperationsExist, FolderOnlyForFolders) {
    TempTree t;
    t.writeFile("file.txt", 3);
    t.makeFolder("dir");
    t.symlink("dir", "dirlink");
    t.symlink("missing", "dangling");
    struct {
        const char* rel;
        bool file, folder;
    } cases[] = {
        {"file.txt", true, false}, {"dir", true, true},       {"dirlink", true, true},
        {"dangling", true, false}, {"missing", false, false}, {"dir/", true, true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(entryExists(t.path(c.rel)), c.file);
        EXPECT_EQ(folderExists(t.path(c.rel)), c.folder);
        // Asked a second time, so that a repeated query must give the same answer.
        EXPECT_EQ(folderExists(t.path(c.rel)), c.folder);
    }
    EXPECT_FALSE(folderExists(""));
    // An embedded NUL would cut the path short for the system call, so such a name must not be
    // found.
    EXPECT_FALSE(entryExists(std::string("a\0b", 3)));
}

// moveEntry gives an empty text on success and an error text otherwise. An existing destination,
// even a folder, is refused with EEXIST instead of the source being moved into it.
TEST(FileOperationsMove, RenamesAndNeverReplaces) {
    TempTree t;
    t.writeText("a.txt", "source");
    t.writeText("b.txt", "other");
    t.makeFolder("dir");

    EXPECT_EQ(moveEntry(t.path("a.txt"), t.path("b.txt")), "#17 - File exists");
    EXPECT_EQ(t.read("a.txt"), "source");
    EXPECT_EQ(t.read("b.txt"), "other") << "the destination must survive";

    // A folder as destination is a taken name, not a place to move into.
    EXPECT_EQ(moveEntry(t.path("a.txt"), t.path("dir")), "#17 - File exists");

    EXPECT_EQ(moveEntry(t.path("a.txt"), t.path("dir/c.txt")), "");
    EXPECT_FALSE(t.exists("a.txt"));
    EXPECT_EQ(t.read("dir/c.txt"), "source");

    EXPECT_EQ(moveEntry(t.path("dir"), t.path("renamed dir")), "");
    EXPECT_EQ(t.read("renamed dir/c.txt"), "source");

    // A missing source gives ENOENT in the numbered form.
    EXPECT_EQ(moveEntry(t.path("missing"), t.path("x")), "#2 - No such file or directory");
}

// For a child of runInChild: from now on renameat2 with RENAME_NOREPLACE fails with EINVAL, as on
// a file system that does not know the flag (some FUSE and network file systems). False when the
// filter cannot be set.
bool refuseNoReplaceRenames() {
    // seccomp_data.args holds six 64-bit arguments, so this is the offset of the fifth,
    // renameat2's flags word. BPF_W loads four bytes from there.
    constexpr unsigned kFlagsLowHalf = offsetof(seccomp_data, args) + 4 * sizeof(std::uint64_t);
    // A classic BPF program: load the system call number, and if it is not renameat2 jump three
    // ahead to ALLOW. Otherwise load the flags and, if RENAME_NOREPLACE is set, return EINVAL,
    // else jump one ahead to ALLOW.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsLowHalf),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // Without no_new_privs an unprivileged process may not install a seccomp filter. Both prctl
    // calls must succeed for the filter to be in place.
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// When the kernel refuses RENAME_NOREPLACE, renameNoReplaceAt must still rename to a free name and
// give EEXIST for a taken one, without replacing it.
TEST(FileOperationsMove, RenamesWhereTheFileSystemRefusesTheNoReplaceFlag) {
    TempTree t;
    const std::string source = t.writeText("a.txt", "source");
    const std::string taken = t.writeText("taken.txt", "other");
    const std::string fresh = t.path("fresh.txt");
    // Distinct exit codes tell the parent which step in the child failed. They start at 10, so
    // they differ from Done.
    enum { Done, NoFilter = 10, FlagNotRefused, RenameFailed, ReplacedOrWrongError };
    const ChildOutcome child = runInChild([&] {
        if (!refuseNoReplaceRenames()) return NoFilter;
        // With a missing source, the filter answers EINVAL before the kernel could report ENOENT.
        // Any other outcome means the filter does not act on this call.
        if (::renameat2(AT_FDCWD, t.path("missing").c_str(), AT_FDCWD, fresh.c_str(), RENAME_NOREPLACE) ==
                0 ||
            errno != EINVAL)
            return FlagNotRefused;
        // renameNoReplaceAt gives 0 on success and an errno value on failure, not -1.
        if (renameNoReplaceAt(AT_FDCWD, source.c_str(), AT_FDCWD, fresh.c_str()) != 0) return RenameFailed;
        if (renameNoReplaceAt(AT_FDCWD, fresh.c_str(), AT_FDCWD, taken.c_str()) != EEXIST)
            return ReplacedOrWrongError;
        return Done;
    });
    // The filter exists only in the child, so the parent's file system calls run without it and
    // the checks below see the real result.
    if (child.exitStatus == NoFilter) GTEST_SKIP() << "no seccomp filter can be set here";
    ASSERT_NE(child.exitStatus, FlagNotRefused);
    EXPECT_EQ(child.exitStatus, Done) << child.stderrText;
    EXPECT_FALSE(t.exists("a.txt"));
    EXPECT_EQ(t.read("fresh.txt"), "source");
    EXPECT_EQ(t.read("taken.txt"), "other");
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A move to another file system has to copy: the data, the permission bits and the times must
// arrive, and the source must go.
TEST(FileOperationsMove, AcrossFileSystemsCopiesThenRemovesTheSource) {
    TempTree t;
    // 16 << 20 is 16 MiB, enough for the 3 MiB file below.
    const SmallTmpfs other(16 << 20); // another file system than the temporary folder's
    if (!other.mounted()) GTEST_SKIP() << other.why();

    // A file: its data, mode and times arrive; the source goes.
    std::string data(3 << 20, '\0');
    // Mixes the index with the 4096-byte block number, so bytes repeat neither within nor between
    // blocks. A copy that put a block in the wrong place would not compare equal.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 4096);
    t.writeText("big.bin", data);
    t.chmod("big.bin", 0640);
    // utimensat takes the access time first and the modification time second. Only the
    // modification time, with its nanoseconds, is checked after the move.
    const struct timespec times[2] = {{1600000000, 5}, {1500000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, t.path("big.bin").c_str(), times, 0), 0);
    EXPECT_EQ(moveEntry(t.path("big.bin"), other.path("moved.bin")), "");
    EXPECT_FALSE(t.exists("big.bin"));
    EXPECT_EQ(readAll(other.path("moved.bin")), data);
    struct stat st {};
    ASSERT_EQ(::stat(other.path("moved.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    // One link means a fresh file was written, not a second name given to the source.
    EXPECT_EQ(st.st_nlink, 1u);

    // A symbolic link is made anew with its text (also a dangling one).
    t.symlink("../nowhere", "link");
    EXPECT_EQ(moveEntry(t.path("link"), other.path("link")), "");
    EXPECT_FALSE(t.exists("link"));
    char text[64] = {};
    // readlink does not add a NUL, so the buffer is zeroed and one byte is kept back. 10 is the
    // length of "../nowhere".
    EXPECT_EQ(::readlink(other.path("link").c_str(), text, sizeof text - 1), 10);
    EXPECT_STREQ(text, "../nowhere");

    // An existing target is never replaced, whatever it is; the source stays.
    t.writeText("a.txt", "source");
    { std::ofstream(other.path("taken.txt")) << "other"; }
    EXPECT_EQ(moveEntry(t.path("a.txt"), other.path("taken.txt")), "#17 - File exists");
    EXPECT_EQ(t.read("a.txt"), "source");
    EXPECT_EQ(readAll(other.path("taken.txt")), "other");
    // A dangling link at the target is also a taken name, even though nothing exists at the place
    // it points to.
    ASSERT_EQ(::symlink("a.txt", other.path("dangling").c_str()), 0);
    EXPECT_EQ(moveEntry(t.path("a.txt"), other.path("dangling")), "#17 - File exists");
    EXPECT_EQ(t.read("a.txt"), "source");

    // A folder is not moved across file systems.
    t.writeText("dir/inside", "x");
    // Folders are refused with EXDEV, and neither side is changed.
    EXPECT_EQ(moveEntry(t.path("dir"), other.path("dir")), "#18 - Invalid cross-device link");
    EXPECT_EQ(t.read("dir/inside"), "x");
    EXPECT_FALSE(std::filesystem::exists(other.path("dir")));

    // No temporary file is left beside the targets.
    std::set<std::string> names;
    // other.path("") names the tmpfs root. Only the four expected names may be there, so no
    // temporary copy was left behind.
    for (const auto& e : std::filesystem::directory_iterator(other.path("")))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"moved.bin", "link", "taken.txt", "dangling"}));
}

// When the source cannot be removed after the copy, moveEntry gives that error, removes the copy
// again and keeps the source.
TEST(FileOperationsMove, AcrossFileSystemsKeepsTheSourceWhenItCannotGo) {
    TempTree t;
    const SmallTmpfs other(16 << 20); // another file system than the temporary folder's
    if (!other.mounted()) GTEST_SKIP() << other.why();
    t.writeText("stays.txt", "keep me");
    // Holds the immutable flag on the file while the guard lives, so unlinking it fails with
    // EPERM.
    ImmutableFile locked(t.path("stays.txt"));
    if (!locked.ok()) GTEST_SKIP() << "the immutable flag cannot be set here";
    EXPECT_EQ(moveEntry(t.path("stays.txt"), other.path("copy.txt")), "#1 - Operation not permitted");
    EXPECT_EQ(t.read("stays.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(other.path("copy.txt"))) << "the copy goes again";
}

// Destinations with a trailing slash, ".", "..", a last part of "..", or an embedded NUL are
// refused with EINVAL and a parenthesised note. Nothing is moved.
TEST(FileOperationsMove, RefusesBadNames) {
    TempTree t;
    t.writeText("a.txt", "source");
    t.makeFolder("sub");
    const std::string bad[] = {t.path("sub/"), t.path("."), t.path(".."), t.path("sub/.."),
                               t.path("x") + std::string(1, '\0') + "y"};
    for (const auto& dest : bad) {
        SCOPED_TRACE(dest);
        std::string err = moveEntry(t.path("a.txt"), dest);
        EXPECT_EQ(err.rfind("#22 - Invalid argument (", 0), 0u) << err;
        EXPECT_EQ(t.read("a.txt"), "source");
    }
    EXPECT_EQ(t.read("a.txt"), "source");
    EXPECT_TRUE(t.exists("sub"));
}

// Checks one new name, not a path: dots are allowed when the name is not exactly "." or "..", and
// so are spaces and non-ASCII bytes. An empty name, a slash or a NUL is refused.
TEST(FileOperationsMove, ValidateNewName) {
    for (std::string_view ok : {"b.txt", " blank ", ".hidden", "...", "ü€"})
        EXPECT_EQ(validateNewName(ok), "") << ok;
    for (std::string_view bad :
         {std::string_view(""), std::string_view("."), std::string_view(".."), std::string_view("a/b"),
          std::string_view("/"), std::string_view("a\0b", 3)}) {
        std::string err = validateNewName(bad);
        EXPECT_EQ(err.rfind("#22 - Invalid argument (", 0), 0u) << err;
    }
}

// deleteFile gives nonzero on success and clears err. A missing file, even in a missing folder,
// counts as deleted.
TEST(FileOperationsDeleteFile, MissingReadOnlyAndLinks) {
    TempTree t;
    std::string err = "old";
    // err starts as "old" to show that a success clears it.
    EXPECT_NE(deleteFile(t.path("missing"), false, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_NE(deleteFile(t.path("no folder/missing"), false, err), 0);

    t.writeFile("ro.txt", 5);
    t.chmod("ro.txt", 0444);
    // The true argument is force: it removes a file whose mode is 0444.
    EXPECT_NE(deleteFile(t.path("ro.txt"), true, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(t.exists("ro.txt"));

    t.makeFolder("target");
    t.writeFile("target/keep.txt", 1);
    t.symlink("target", "link");
    // The link itself is unlinked; the folder it points to and its content stay.
    EXPECT_NE(deleteFile(t.path("link"), false, err), 0);
    EXPECT_FALSE(t.exists("link"));
    EXPECT_TRUE(t.exists("target/keep.txt"));

    // A folder is not a file: the call gives 0, and err holds EISDIR with the path after a space
    // in parentheses.
    EXPECT_EQ(deleteFile(t.path("target"), true, err), 0);
    EXPECT_EQ(err, "#21 - Is a directory (" + t.path("target") + ")");
}

// With force, a folder that cannot be written is opened up just long enough for the unlink, then
// given 0555 back.
TEST(FileOperationsDeleteFile, ForceInReadOnlyFolderKeepsFolderMode) {
    TempTree t;
    t.writeFile("locked/f.txt", 5);
    t.chmod("locked", 0555);
    std::string err;
    EXPECT_NE(deleteFile(t.path("locked/f.txt"), true, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_FALSE(t.exists("locked/f.txt"));
    EXPECT_EQ(modeOf(t.path("locked")), 0555u) << "the folder gets its mode back";
}

// Root is skipped because the kernel does not check folder write permission for it, so the unlink
// would succeed.
TEST(FileOperationsDeleteFile, WithoutForceFailsInReadOnlyFolder) {
    if (runningAsRoot()) GTEST_SKIP() << "root may delete in any folder; permission checks do not apply";
    TempTree t;
    t.writeFile("locked/f.txt", 5);
    t.chmod("locked", 0555);
    std::string err;
    EXPECT_EQ(deleteFile(t.path("locked/f.txt"), false, err), 0);
    EXPECT_EQ(err, "#13 - Permission denied (" + t.path("locked/f.txt") + ")");
    EXPECT_TRUE(t.exists("locked/f.txt"));
}

// A tree with hard links, a FIFO, a dangling link, a folder that can be listed but not written,
// one that can be written but not listed (0300) and one with no rights at all. deleteFolder must
// open each up and remove the whole tree, given with a trailing slash.
TEST(FileOperationsDeleteFolder, WholeTreeWithOddNamesAndAccessRights) {
    TempTree t;
    t.writeFile("tree/a.txt", 10);
    t.writeFile("tree/sub 1/\"quoted\", ü.txt", 3);
    t.writeFile("tree/sub 1/deeper/.hidden", 1);
    t.writeFile("tree/noWrite/f", 1);
    t.writeFile("tree/noRead/f", 1);
    t.makeFolder("tree/emptyNoAccess");
    t.writeFile("tree/ro.txt", 1);
    t.hardlink("tree/a.txt", "tree/a-link.txt");
    t.symlink("missing", "tree/dangling");
    ASSERT_EQ(::mkfifo(t.path("tree/fifo").c_str(), 0600), 0);
    t.chmod("tree/ro.txt", 0444);
    t.chmod("tree/noWrite", 0555);
    t.chmod("tree/noRead", 0300);
    t.chmod("tree/emptyNoAccess", 0);

    std::string err = "old";
    // deleteFolder gives nonzero when the tree is gone, and clears err.
    EXPECT_NE(deleteFolder(t.path("tree/"), err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_FALSE(t.exists("tree"));
}

// Absolute and relative links to an outside folder and file are unlinked, never walked into, so
// the outside tree keeps its files with their content.
TEST(FileOperationsDeleteFolder, LinksAreRemovedNotFollowed) {
    TempTree t;
    t.writeFile("outside/keep.txt", 4);
    t.writeFile("outside/sub/keep2.txt", 4);
    t.writeFile("tree/own.txt", 1);
    t.symlink(t.path("outside"), "tree/absolute link");
    t.symlink("../outside", "tree/relative link");
    t.symlink("../outside/keep.txt", "tree/file link");
    t.symlink(t.path("outside"), "toplink");

    std::string err;
    EXPECT_NE(deleteFolder(t.path("tree"), err), 0) << err;
    EXPECT_FALSE(t.exists("tree"));

    // A link given as the folder to delete goes itself.
    EXPECT_NE(deleteFolder(t.path("toplink"), err), 0) << err;
    EXPECT_FALSE(t.exists("toplink"));

    EXPECT_EQ(t.read("outside/keep.txt"), "xxxx");
    EXPECT_EQ(t.read("outside/sub/keep2.txt"), "xxxx");
}

// The predicate marks which paths count as mount points. Such a folder is never entered, and the
// folders above it cannot be removed, so the result is Stayed.
TEST(FileOperationsDeleteFolder, MountPointInsideStaysAndIsNamed) {
    TempTree t;
    t.writeFile("tree/a.txt", 1);
    t.writeFile("tree/sub/mnt/data.txt", 7);
    t.writeFile("tree/sub/b.txt", 1);
    const std::string mnt = t.path("tree/sub/mnt");

    std::string err;
    // Each failure is added to err as "#n - text(path) ", deepest first, so the busy mount point
    // comes before each parent that stays non-empty.
    TreeDeletion result =
        deleteFolderTree(t.path("tree"), err, [&](const std::string& p) { return p == mnt; });
    EXPECT_EQ(result, TreeDeletion::Stayed);
    EXPECT_EQ(t.read("tree/sub/mnt/data.txt"), "xxxxxxx") << "a mounted file system is never emptied";
    EXPECT_FALSE(t.exists("tree/a.txt"));
    EXPECT_FALSE(t.exists("tree/sub/b.txt"));
    EXPECT_EQ(err, "#16 - Device or resource busy(" + mnt + ") #39 - Directory not empty(" +
                       t.path("tree/sub") + ") #39 - Directory not empty(" + t.path("tree") + ") ");

    // The start folder itself being a mount point: nothing inside is touched.
    result = deleteFolderTree(mnt, err, [&](const std::string& p) { return p == mnt; });
    // err holds only this call's entry, so each call starts from an empty text. When the start
    // folder is itself a mount point, only it is reported.
    EXPECT_EQ(result, TreeDeletion::Stayed);
    EXPECT_EQ(err, "#16 - Device or resource busy(" + mnt + ") ");
    EXPECT_TRUE(t.exists("tree/sub/mnt/data.txt"));
}

TEST(FileOperationsDeleteFolder, UndeletableFileIsNamedWithItsFolders) {
    // As an ordinary user, force opens up our own read-only folders, so only a file no one may
    // delete shows the failure: the immutable flag, which needs root rights.
    if (!runningAsRoot()) GTEST_SKIP() << "needs root rights to make a file immutable";
    TempTree t;
    t.writeFile("tree/a.txt", 1);
    const std::string locked = t.writeFile("tree/sub/locked.txt", 1);
    t.writeFile("tree/sub/z.txt", 1);
    t.chmod("tree/sub", 0555);
    ImmutableFile guard(locked);
    if (!guard.ok()) GTEST_SKIP() << "the file system does not take the immutable flag";

    std::string err;
    // Everything else goes. The locked file is named, and then every folder above it that stays
    // non-empty, up to the start folder.
    EXPECT_EQ(deleteFolder(t.path("tree"), err), 0);
    EXPECT_EQ(err, "#1 - Operation not permitted (" + locked + ") #39 - Directory not empty(" +
                       t.path("tree/sub") + ") #39 - Directory not empty(" + t.path("tree") + ") ");
    EXPECT_TRUE(t.exists("tree/sub/locked.txt"));
    EXPECT_FALSE(t.exists("tree/a.txt"));
    EXPECT_FALSE(t.exists("tree/sub/z.txt"));
    EXPECT_EQ(modeOf(t.path("tree/sub")), 0555u) << "a folder that stays keeps its mode";
}

// deleteFolder treats a missing folder as removed. deleteFolderRecursive reports ENOENT for the
// same path instead.
TEST(FileOperationsDeleteFolder, MissingFileAndRootCases) {
    TempTree t;
    std::string err;
    EXPECT_NE(deleteFolder(t.path("missing"), err), 0) << "a folder that is gone counts as removed";
    EXPECT_EQ(err, "");
    // The recursive form gives 0 and the parenthesised form, with no space before the parenthesis.
    EXPECT_EQ(deleteFolderRecursive(t.path("missing"), err), 0);
    EXPECT_EQ(err, "#2 - No such file or directory(" + t.path("missing") + ") ");

    t.writeFile("file.txt", 1);
    EXPECT_EQ(deleteFolder(t.path("file.txt"), err), 0) << "a file is no folder; it stays";
    EXPECT_EQ(err, "#20 - Not a directory(" + t.path("file.txt") + ") ");
    EXPECT_TRUE(t.exists("file.txt"));

    // The root and a path ending in "." are refused with 0. The temporary root must still exist
    // afterwards.
    EXPECT_EQ(deleteFolder("/", err), 0);
    EXPECT_EQ(deleteFolder(t.path("."), err), 0);
    EXPECT_TRUE(t.exists(""));
}

// Names of 100 characters are made one level at a time through openat, so no call sees more than
// one name. The loop runs until the full path is longer than PATH_MAX by more than 500. A path
// that long gives ENAMETOOLONG to plain path calls, so the helpers must reach the leaf some other
// way.
TEST(FileOperationsDeleteFolder, DeeperThanPathMax) {
    TempTree t;
    const std::string name(100, 'd');
    int fd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string deep = t.root();
    for (int i = 0; deep.size() <= PATH_MAX + 500; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
        // The parent descriptor is closed once the child is open, so only one descriptor is held
        // during the build.
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        deep += "/" + name;
    }
    int file = ::openat(fd, "leaf.txt", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    EXPECT_TRUE(folderExists(deep));
    EXPECT_TRUE(entryExists(deep + "/leaf.txt"));
    std::string err;
    EXPECT_NE(deleteFile(deep + "/leaf.txt", false, err), 0) << err;
    EXPECT_FALSE(entryExists(deep + "/leaf.txt"));
    EXPECT_NE(deleteFolder(t.path(name), err), 0) << err;
    EXPECT_FALSE(t.exists(name));
}

// 20,000 nested folders under a limit of 256 descriptors. The walk must not recurse per level or
// keep one descriptor per level, and it must not leak any.
TEST(FileOperationsDeleteFolder, ChainDeeperThanTheStackWithFewDescriptors) {
    // A walk that recursed once per level ran out of stack long before 20,000 levels; one that kept
    // a descriptor per level runs out of descriptors under the lowered limit. In memory where it can
    // be: 40,000 folder changes on a busy disk wait for its journal.
    const SmallTmpfs memory(64 << 20);
    const char* tmpdir = std::getenv("TMPDIR");
    // Sets TMPDIR for the TempTree below, so the chain is built in the tmpfs when it is mounted
    // and in the usual place otherwise.
    ScopedEnvironment tmp("TMPDIR", memory.mounted() ? memory.root() : (tmpdir ? tmpdir : "/tmp"));
    TempTree t;
    t.makeChain("chain", 20000);
    const std::size_t before = openDescriptors();
    std::string err;
    int result = 0;
    {
        // The lowered limit holds only inside this block, so the checks after it run with the
        // normal limit.
        DescriptorLimit limit(256);
        result = deleteFolder(t.path("chain"), err);
    }
    EXPECT_NE(result, 0) << err.substr(0, 300);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(t.exists("chain"));
    // Compared with the count taken before, this shows that no descriptor stays open after the
    // call.
    EXPECT_EQ(openDescriptors(), before);
}

// A mount point 199 levels down, deeper than the descriptors the walk keeps. Every folder above it
// must still be named on the way back up.
TEST(FileOperationsDeleteFolder, WhatStaysDeepInsideIsNamedWithEveryFolderAboveIt) {
    // Deeper than the descriptors the walk keeps open: the way back up reopens the folders above.
    TempTree t;
    // kLevels sets the depth of the chain. kMountLevel sets how many paths, counting the start
    // folder, the list above holds down to the mount point.
    constexpr int kLevels = 300, kMountLevel = 200;
    t.makeChain("chain", kLevels);
    std::string mnt = t.path("chain");
    // above starts with the chain's top, then gets each "/d" level, so its last element is mnt
    // itself.
    std::vector<std::string> above{mnt};
    for (int i = 1; i < kMountLevel; ++i) {
        mnt += "/d";
        above.push_back(mnt);
        if (i % 50 == 0) t.writeFile(mnt.substr(t.root().size() + 1) + "/file at " + std::to_string(i), 1);
    }
    // Far above the deepest descriptors: a read-only folder whose file goes with the force retry,
    // and one that may not be listed. Both stay, with the modes they had.
    const std::string readOnly = above[10], unlisted = above[20];
    // The read-only folder gets a file, so the force retry has something to remove in it.
    t.writeFile(readOnly.substr(t.root().size() + 1) + "/f", 1);
    ::chmod(readOnly.c_str(), 0555);
    ::chmod(unlisted.c_str(), 0300);
    std::string err;
    // The predicate marks only mnt, so the walk stops there and every ancestor stays non-empty.
    EXPECT_EQ(deleteFolderTree(t.path("chain"), err, [&](const std::string& p) { return p == mnt; }),
              TreeDeletion::Stayed);
    // The mount point comes first, then every other folder in above, from the deepest to the top,
    // as the walk climbs back up.
    std::string want = "#16 - Device or resource busy(" + mnt + ") ";
    for (auto it = above.rbegin() + 1; it != above.rend(); ++it)
        want += "#39 - Directory not empty(" + *it + ") ";
    EXPECT_EQ(err, want);
    EXPECT_EQ(modeOf(readOnly), 0555u);
    EXPECT_EQ(modeOf(unlisted), 0300u);
    ::chmod(readOnly.c_str(), 0700);
    ::chmod(unlisted.c_str(), 0700);
    // Before this count, the two folders were given 0700, so the recursive iterator can list the
    // one that was 0300.
    EXPECT_EQ(entriesBelow(t.path("chain")), std::size_t(kMountLevel - 1) + (kLevels - kMountLevel) + 1)
        << "the folders down to the mount point stay, the mount point keeps everything, the files beside go";
}

// A dry run counts how many steps a full deletion reports. Each later run stops after a different
// step, and the checks show that a stop is clean and that a later call can finish.
TEST(FileOperationsDeleteFolder, StopBetweenEntriesLeavesTheRestAsItWas) {
    // Stopped after each step in turn: what the steps counted is gone, the rest is there with its
    // modes, the start folder stays and nothing is named as a failure.
    auto fill = [](TempTree& t) {
        t.writeFile("tree/a.txt", 1);
        t.writeFile("tree/b.txt", 2);
        t.writeFile("tree/sub/c.txt", 3);
        t.writeFile("tree/sub/deeper/d.txt", 4);
        t.makeFolder("tree/empty");
        t.writeFile("tree/ro/e.txt", 5);
        t.symlink("../a.txt", "tree/ro/link");
        t.chmod("tree/ro", 0555);
    };
    // a.txt, b.txt, sub, sub/c.txt, sub/deeper, sub/deeper/d.txt, empty, ro, ro/e.txt and ro/link.
    constexpr std::size_t kEntries = 10; // the start folder not counted
    int steps = 0;
    {
        TempTree t;
        fill(t);
        ASSERT_EQ(entriesBelow(t.path("tree")), kEntries);
        std::string err;
        // A callback that only counts the steps. The empty stopWanted never stops the walk.
        DeletionProgress count{.step = [&](std::int64_t, const std::string&) { ++steps; }, .stopWanted = {}};
        ASSERT_EQ(deleteFolderTree(t.path("tree"), err, {}, count), TreeDeletion::Removed) << err;
    }
    // The count must be more than 10, since a step is reported after each entry and after the
    // start folder.
    ASSERT_GT(steps, int(kEntries)); // one at least after each entry and after the start folder

    // stopWanted is asked after a step is reported, so a stop at stopAt leaves exactly stopAt
    // steps done.
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
        TempTree t;
        fill(t);
        // Counted after fill, so only descriptors the deletion leaves open would change it.
        const std::size_t before = openDescriptors();
        int step = 0;
        // The first argument of each step is the running count of entries removed. The last value
        // tells how many entries must be gone.
        std::int64_t removed = -1;
        std::string folder;
        DeletionProgress progress{.step =
                                      [&](std::int64_t n, const std::string& f) {
                                          ++step;
                                          removed = n;
                                          folder = f;
                                      },
                                  .stopWanted = [&] { return step == stopAt; }};
        std::string err = "old";
        const TreeDeletion result = deleteFolderTree(t.path("tree"), err, {}, progress);
        EXPECT_EQ(err, "");
        EXPECT_EQ(step, stopAt);
        EXPECT_TRUE(folder.starts_with(t.path("tree"))) << folder;
        EXPECT_EQ(openDescriptors(), before);
        // At the last step nothing is left to stop, so the whole tree goes: 10 entries plus the
        // start folder, 11 in all.
        if (stopAt == steps) {
            EXPECT_EQ(result, TreeDeletion::Removed);
            EXPECT_EQ(removed, std::int64_t(kEntries) + 1);
            EXPECT_FALSE(t.exists("tree"));
            continue;
        }
        EXPECT_EQ(result, TreeDeletion::Stopped);
        ASSERT_TRUE(t.exists("tree"));
        // Exactly the reported number is gone. With removed at 4, for example, 6 entries remain.
        EXPECT_EQ(entriesBelow(t.path("tree")), kEntries - std::size_t(removed));
        // If ro still exists, its 0555 must be back even though force may have opened it up.
        if (t.exists("tree/ro")) {
            EXPECT_EQ(modeOf(t.path("tree/ro")), 0555u);
        }
        // What stayed goes with the next deletion.
        EXPECT_EQ(deleteFolderTree(t.path("tree"), err), TreeDeletion::Removed) << err;
    }
}

// As a user (root no mode stops), a deletion opens up folders of its own to empty them: one it may
// not write gets write permission, one it may not list gets rwx. A folder that stays, because an
// entry in it could not go or because the deletion was stopped, gets the mode it had back.
TEST(FileOperationsDeleteFolder, FoldersThatStayGetTheirModesBack) {
    // 65534 is used as the uid and gid of user nobody.
    constexpr uid_t kNobody = 65534;
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "failed");
        TempTree t;
        // The TempTree root is opened to others, so that nobody can walk into it.
        t.chmod("", 0755); // user nobody must reach the tree
        t.writeText("top/readonly/a.txt", "a");
        t.writeText("top/readonly/b.txt", "b");
        t.writeText("top/readonly/keep/x.txt", "x"); // keep is root's: nobody cannot empty it
        t.writeText("top/closed/c.txt", "c");
        t.writeText("top/closed/keep/y.txt", "y");
        // Only these entries are given to nobody. The keep folders stay with root, so nobody
        // cannot empty them, and readonly and closed must stay.
        for (const char* mine : {"top", "top/readonly", "top/readonly/a.txt", "top/readonly/b.txt",
                                 "top/closed", "top/closed/c.txt"})
            ASSERT_EQ(::lchown(t.path(mine).c_str(), kNobody, kNobody), 0) << mine;
        t.chmod("top/readonly", 0555);
        t.chmod("top/closed", 0);
        int steps = 0;
        // The child switches to nobody, so permission checks apply and the parent, still root,
        // keeps its rights.
        const ChildOutcome child = runInChild([&] {
            // 77 tells the parent to skip: either not root, or the switch to nobody failed.
            if (!runningAsRoot() || !becomeNobody()) return 77;
            DeletionProgress progress{.step = [&](std::int64_t, const std::string&) { ++steps; },
                                      .stopWanted = [&] { return stop && steps == 2; }};
            std::string text;
            const TreeDeletion result = deleteFolderTree(t.path("top"), text, {}, progress);
            std::fputs(text.c_str(), stderr);
            // The exit code is 0 only when the result matches: Stopped with the stop, Stayed
            // without it.
            return result == (stop ? TreeDeletion::Stopped : TreeDeletion::Stayed) ? 0 : 1;
        });
        if (child.exitStatus == 77) GTEST_SKIP() << "needs root to switch to user nobody";
        EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
        EXPECT_EQ(modeOf(t.path("top")), 0755u);
        EXPECT_EQ(modeOf(t.path("top/readonly")), 0555u);
        EXPECT_EQ(modeOf(t.path("top/closed")), 0u);
        EXPECT_TRUE(t.exists("top/readonly/keep/x.txt"));
        EXPECT_TRUE(t.exists("top/closed/keep/y.txt"));
    }
}

// deleteFolderTreeAt takes the name relative to a descriptor for the holding folder, which may be
// O_PATH. The third argument is the text used for the folder in errors and progress.
TEST(FileOperationsDeleteFolder, FromAnOpenHoldingFolder) {
    TempTree t;
    t.writeFile("holder/tree/a", 1);
    t.writeFile("holder/tree/sub/b", 1);
    t.writeFile("holder/other", 1);
    // O_PATH is enough for a descriptor used only as a base for *at calls. The test later checks
    // it is still valid.
    const int fd = ::open(t.path("holder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string err;
    // Only tree goes. Its sibling other stays.
    EXPECT_EQ(deleteFolderTreeAt(fd, "tree", "shown/tree", err), TreeDeletion::Removed) << err;
    EXPECT_FALSE(t.exists("holder/tree"));
    EXPECT_TRUE(t.exists("holder/other"));

    struct Case {
        const char* name;
        std::string text;
    };
    // Names that are empty, ".", "..", or end in ".." are refused with EINVAL before any lookup. A
    // missing name gives ENOENT and a file gives ENOTDIR. Each error names the folder by the shown
    // text.
    const Case refused[] = {
        {"", "#22 - Invalid argument(shown) "},
        {".", "#22 - Invalid argument(shown) "},
        {"..", "#22 - Invalid argument(shown) "},
        {"other/..", "#22 - Invalid argument(shown) "},
        {"missing", "#2 - No such file or directory(shown) "},
        {"other", "#20 - Not a directory(shown) "},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(deleteFolderTreeAt(fd, c.name, "shown", err), TreeDeletion::Stayed) << c.name;
        EXPECT_EQ(err, c.text) << c.name;
    }
    EXPECT_TRUE(t.exists("holder/other"));
    struct stat st;
    // fstat succeeds only while fd is still open, so deleteFolderTreeAt did not close the holder.
    EXPECT_EQ(::fstat(fd, &st), 0) << "the holder stays open";
    ::close(fd);
}

// Between the look at a folder and its opening, someone moves it away and another folder into its
// place: the other folder is never emptied, whether it is the folder asked for or one deep in it.
// The mount-point check runs in that gap, so it makes the swap.
TEST(FileOperationsDeleteFolder, AFolderSwappedBeforeItsOpeningIsNotEmptied) {
    // Swaps in turn at the folder asked for and at a folder inside it.
    for (const char* swapped : {"tree", "tree/sub"}) {
        SCOPED_TRACE(swapped);
        TempTree t;
        t.writeFile("holder/tree/a", 1);
        t.writeFile("holder/tree/sub/b", 1);
        t.writeFile("victim/precious", 7);
        t.writeFile("victim/deeper/more", 7);
        const std::string place = t.path("holder/" + std::string(swapped));
        const int fd = ::open(t.path("holder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string err;
        // The mount-point callback runs between the walk's look at a folder and its opening. For
        // place, it moves the real folder away and puts victim in its stead, then answers that it
        // is no mount point.
        const TreeDeletion result =
            deleteFolderTreeAt(fd, "tree", t.path("holder/tree"), err, {}, [&](const std::string& folder) {
                if (folder == place) {
                    std::rename(place.c_str(), t.path("moved-away").c_str());
                    std::rename(t.path("victim").c_str(), place.c_str());
                }
                return false;
            });
        ::close(fd);
        EXPECT_EQ(result, TreeDeletion::Stayed);
        // The walk must find that the opened folder is not the one it looked at and refuse it. The
        // check is on the error number in err.
        EXPECT_NE(err.find("#116 - "), std::string::npos) << err;
        EXPECT_EQ(t.read("holder/" + std::string(swapped) + "/precious"), std::string(7, 'x'));
        EXPECT_TRUE(t.exists("holder/" + std::string(swapped) + "/deeper/more"));
    }
}

// removeEmptyFolder gives nonzero on success. In a 0555 parent it opens the parent up for the
// rmdir and gives it its mode back. A folder that is not empty gives 0 and keeps its file.
TEST(FileOperationsDeleteFolder, RemoveDirectoryForce) {
    TempTree t;
    t.makeFolder("ro/empty");
    t.makeFolder("full");
    t.writeFile("full/f", 1);
    t.chmod("ro", 0555);
    EXPECT_NE(removeEmptyFolder(t.path("ro/empty")), 0);
    EXPECT_FALSE(t.exists("ro/empty"));
    EXPECT_EQ(modeOf(t.path("ro")), 0555u);
    EXPECT_EQ(removeEmptyFolder(t.path("full")), 0);
    EXPECT_TRUE(t.exists("full/f"));
}

TEST(FileOperationsSize, OwnSizeOfEntry) {
    EntryInfo e;
    e.size = 3LL * 2147483648LL; // 1.5 * 2^32
    // 3 × 2^31 is more than 32 bits can hold, so the size must be carried as a 64-bit value to
    // come back unchanged.
    EXPECT_EQ(entrySize(e), 6442450944LL);
}

} // namespace
