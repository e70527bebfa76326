/*
 * Tests moveToTrash and its helpers against real files. Each TrashFixture hands moveToTrash a
 * TrashSetup: its environment points the home trash into a temporary tree, its clock is fixed, and
 * its mount list and progress start empty. Tests replace now or progress to act at a chosen moment
 * of the move. Results are checked on disk: the entry under files/, its .trashinfo record under
 * info/, the directorysizes cache and the trash folder's mode. Tests that need a second file
 * system mount a tmpfs in a private mount namespace and skip where that is refused, and permission
 * tests drop root rights in a child process.
 */
#include "foundation/desktop/Trash.h"

#include "foundation/desktop/ShellExecute.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/MountTable.h"
#include "support/DeleteShownEntry.h"
#include "support/DescriptorLimit.h"
#include "support/ScopedEnvironment.h"
#include "support/TempTree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 2024-02-29 13:05:09 UTC.
constexpr std::time_t kDeletionTime = 1709211909;

// The trash set-up of a test: its own data folder for the home trash and a fixed time.
struct TrashFixture {
    TempTree tree;
    // Declaration order matters here: dataHome and homeTrash are built from tree, which is
    // declared first and therefore constructed first.
    std::string dataHome = tree.makeFolder("data");
    std::string homeTrash = dataHome + "/Trash";
    TrashSetup setup{
        .env = [this](const char* name) -> const char* {
            if (std::strcmp(name, "XDG_DATA_HOME") == 0) return dataHome.c_str();
            if (std::strcmp(name, "HOME") == 0) return "/nonexistent-home";
            return nullptr;
        },
        .mounts = {},
        .now = [] { return kDeletionTime; },
        .progress = {},
    };
};

// The record's fields by key, and its lines in order.
struct Record {
    std::vector<std::string> lines;
    std::map<std::string, std::string> fields;
};

// Reads the whole file, and a file that cannot be opened gives an empty record. Each line is kept
// and, where it holds '=', is split at the first one, so a value may itself contain '='.
Record readRecord(const std::string& path) {
    Record r;
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        r.lines.push_back(line);
        size_t eq = line.find('=');
        if (eq != std::string::npos) r.fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return r;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A failed lstat leaves st zeroed, so a missing path reads as mode 0 and fails every type test.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

TEST(Trash, ItemsGoToTheHomeTrashWithTheirRecord) {
    struct Case {
        const char* name;
        const char* encodedName; // as the record's Path ends
        bool folder;
    };
    // The encoded names show which bytes get escaped: blanks, commas, '%', '#', '?' and every byte
    // of a multi-byte UTF-8 letter. Letters, digits and '.' stay as they are.
    const Case cases[] = {
        {"plain.txt", "plain.txt", false},
        {"with blanks and, comma", "with%20blanks%20and%2C%20comma", false},
        {"Grüße – 日本", "Gr%C3%BC%C3%9Fe%20%E2%80%93%20%E6%97%A5%E6%9C%AC", false},
        {"100% sure #1?.txt", "100%25%20sure%20%231%3F.txt", false},
        {"a folder", "a%20folder", true},
    };
    // A zone one hour east of UTC, so the local time in the record is one hour ahead of the fixed
    // UTC time.
    ScopedTimeZone zone("CET-1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashFixture f;
        const std::string item = c.folder ? f.tree.makeFolder(std::string("in/") + c.name)
                                          : f.tree.writeText(std::string("in/") + c.name, "content");
        if (c.folder) f.tree.writeText(std::string("in/") + c.name + "/inner.txt", "inner");

        TrashResult r = moveToTrash(item, f.setup);
        ASSERT_TRUE(r) << r.errorText;
        EXPECT_EQ(r.errorText, "");
        EXPECT_EQ(r.trashFolder, f.homeTrash);
        // With no clash, the name in the trash is the item's own name.
        EXPECT_EQ(r.trashName, c.name);
        EXPECT_FALSE(exists(item));
        const std::string moved = f.homeTrash + "/files/" + c.name;
        if (c.folder)
            EXPECT_EQ(f.tree.read("data/Trash/files/" + std::string(c.name) + "/inner.txt"), "inner");
        else
            EXPECT_EQ(f.tree.read("data/Trash/files/" + std::string(c.name)), "content");
        EXPECT_TRUE(S_ISDIR(modeOf(f.homeTrash + "/info")));
        // The trash folder is made accessible to its owner only.
        EXPECT_EQ(modeOf(f.homeTrash) & 0777, 0700u);

        Record rec = readRecord(f.homeTrash + "/info/" + c.name + ".trashinfo");
        // The record has exactly three lines: the header, Path and DeletionDate.
        ASSERT_EQ(rec.lines.size(), 3u);
        EXPECT_EQ(rec.lines[0], "[Trash Info]");
        // Path is the absolute original location, percent-encoded; decoding it gives back the
        // item's path.
        EXPECT_EQ(rec.lines[1], "Path=" + percentEncodePath(f.tree.root()) + "/in/" + c.encodedName);
        EXPECT_EQ(percentDecode(rec.fields["Path"]), item);
        EXPECT_EQ(rec.lines[2], "DeletionDate=2024-02-29T14:05:09"); // local time, no zone
    }
}

// Between the look at the item and its move by name, someone swaps the folder for a link to
// another place or for another folder. What landed in the trash is checked: the swapped-in entry
// goes back where it stood, no record is left, and the request is refused.
TEST(Trash, AnEntrySwappedInBeforeTheMoveGoesBack) {
    for (bool toLink : {true, false}) {
        SCOPED_TRACE(toLink ? "a link" : "another folder");
        TrashFixture f;
        f.tree.writeText("in/folder/own.txt", "own");
        const std::string folder = f.tree.path("in/folder");
        f.tree.writeText("victim/precious.txt", "precious");
        // The deletion time is read between the look and the move.
        f.setup.now = [&] {
            std::rename(folder.c_str(), f.tree.path("moved-away").c_str());
            if (toLink)
                f.tree.symlink(f.tree.path("victim"), "in/folder");
            else
                std::rename(f.tree.path("victim").c_str(), folder.c_str());
            return kDeletionTime;
        };
        const TrashResult r = moveToTrash(folder, f.setup);
        // ESTALE marks the refusal, and the text carries the message that the entry no longer
        // matches what the line shows.
        EXPECT_EQ(r.error, ESTALE);
        EXPECT_NE(r.errorText.find("nicht mehr, was die Zeile zeigt"), std::string::npos) << r.errorText;
        EXPECT_EQ(S_ISLNK(modeOf(folder)), toLink) << "the swapped-in entry is back in its place";
        // victim's content is reachable again under in/folder, either through the link or as the
        // folder itself, while the original folder stays untouched where the lambda put it.
        EXPECT_EQ(f.tree.read("in/folder/precious.txt"), "precious");
        EXPECT_EQ(f.tree.read("moved-away/own.txt"), "own");
        EXPECT_FALSE(exists(f.homeTrash + "/files/folder"));
        EXPECT_FALSE(exists(f.homeTrash + "/info/folder.trashinfo"));
    }
}

TEST(Trash, ASymbolicLinkGoesItselfAndItsTargetStays) {
    TrashFixture f;
    f.tree.writeText("target/keep.txt", "keep");
    const std::string link = f.tree.symlink(f.tree.path("target"), "link");
    TrashResult r = moveToTrash(link, f.setup);
    ASSERT_TRUE(r) << r.errorText;
    EXPECT_FALSE(exists(link));
    // The trash holds the link itself, as lstat shows.
    EXPECT_TRUE(S_ISLNK(modeOf(f.homeTrash + "/files/link")));
    EXPECT_EQ(f.tree.read("target/keep.txt"), "keep");
}

TEST(Trash, ANameTakenInTheTrashGetsTheNextFreeOne) {
    TrashFixture f;
    ASSERT_TRUE(moveToTrash(f.tree.writeText("a.txt", "first"), f.setup));
    // A leftover without its record holds the second name.
    f.tree.writeText("data/Trash/files/a.txt.2", "leftover");

    // The plain name is taken by the first move and a.txt.2 exists in files/ without a record, so
    // the next free name is a.txt.3.
    TrashResult r = moveToTrash(f.tree.writeText("a.txt", "second"), f.setup);
    ASSERT_TRUE(r) << r.errorText;
    EXPECT_EQ(r.trashName, "a.txt.3");
    EXPECT_EQ(f.tree.read("data/Trash/files/a.txt"), "first");
    EXPECT_EQ(f.tree.read("data/Trash/files/a.txt.2"), "leftover");
    EXPECT_EQ(f.tree.read("data/Trash/files/a.txt.3"), "second");
    EXPECT_FALSE(exists(f.homeTrash + "/info/a.txt.2.trashinfo")); // the failed try left no record
    EXPECT_EQ(percentDecode(readRecord(f.homeTrash + "/info/a.txt.3.trashinfo").fields["Path"]),
              f.tree.path("a.txt"));
}

TEST(Trash, ALongNameIsShortenedWithoutCuttingALetter) {
    TrashFixture f;
    std::string name;
    // 125 two-byte letters make 250 bytes, and with the 10 bytes of ".trashinfo" that is 260, more
    // than 255.
    while (name.size() < 250)
        name += "ä"; // two bytes each
    TrashResult r = moveToTrash(f.tree.writeText(name, "x"), f.setup);
    ASSERT_TRUE(r) << r.errorText;
    // An even length shows no two-byte letter was cut in half, and the trash name must be a prefix
    // of the original name.
    EXPECT_LE(r.trashName.size() + 10, 255u);
    EXPECT_EQ(r.trashName.size() % 2, 0u);
    EXPECT_EQ(name.rfind(r.trashName, 0), 0u);
    EXPECT_TRUE(exists(f.homeTrash + "/info/" + r.trashName + ".trashinfo"));
}

TEST(Trash, FolderSizesCacheGetsALineForEachTrashedFolder) {
    TrashFixture f;
    f.tree.writeFile("big/one.bin", 10000);
    f.tree.writeFile("big/sub/two.bin", 5000);
    f.tree.hardlink("big/one.bin", "big/sub/one-again.bin"); // counted once, as du does
    f.tree.makeFolder("data/Trash/files");
    // A line of a folder that is no longer in the trash goes; a line of one still there stays.
    f.tree.makeFolder("data/Trash/files/still here");
    // Each cache line holds a size in bytes, a time and the percent-encoded folder name.
    f.tree.writeText("data/Trash/directorysizes", "4096 1 gone%20away\n8192 2 still%20here\n");

    auto blocks = [](const std::string& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return static_cast<long long>(st.st_blocks) * 512;
    };
    // The expected size sums st_blocks * 512 of both folders and the two distinct files.
    // one-again.bin shares one.bin's inode, so it is left out.
    const long long expected = blocks(f.tree.path("big")) + blocks(f.tree.path("big/sub")) +
                               blocks(f.tree.path("big/one.bin")) + blocks(f.tree.path("big/sub/two.bin"));

    ASSERT_TRUE(moveToTrash(f.tree.path("big"), f.setup));
    ASSERT_TRUE(moveToTrash(f.tree.writeText("file.txt", "x"), f.setup)); // files get no line

    struct stat info {};
    ASSERT_EQ(::stat((f.homeTrash + "/info/big.trashinfo").c_str(), &info), 0);
    // The line for the folder that is gone is dropped and the other is kept. The new line for big
    // uses the mtime of big's record file as its time.
    EXPECT_EQ(f.tree.read("data/Trash/directorysizes"), "8192 2 still%20here\n" + std::to_string(expected) +
                                                            " " + std::to_string(info.st_mtime) + " big\n");
}

TEST(Trash, ADeepFolderIsCountedForTheCacheAndAStopOnlyLeavesItsLineOut) {
    // Far deeper than the descriptors a walk may keep open (the limit is lowered meanwhile).
    TrashFixture f;
    constexpr int kLevels = 3000;
    f.tree.makeChain("deep", kLevels, 5000);
    long long expected = 0;
    {
        int fd = ::open(f.tree.path("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 1; fd >= 0; ++level) {
            struct stat st {};
            ::fstat(fd, &st);
            expected += static_cast<long long>(st.st_blocks) * 512;
            const char* next = level < kLevels ? "d" : "leaf";
            ASSERT_EQ(::fstatat(fd, next, &st, AT_SYMLINK_NOFOLLOW), 0);
            const int child = level < kLevels ? ::openat(fd, next, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            if (level == kLevels) expected += static_cast<long long>(st.st_blocks) * 512;
            ::close(fd);
            fd = child;
        }
    }
    std::int64_t counted = 0;
    std::string shown;
    // Keeps the last count and path reported, so the final total and the path shown can be
    // checked.
    f.setup.progress.step = [&](std::int64_t n, const std::string& path) {
        counted = n;
        shown = path;
    };
    {
        // 256 descriptors against 3000 levels: the walk cannot keep one descriptor open per level.
        DescriptorLimit limit(256);
        ASSERT_TRUE(moveToTrash(f.tree.path("deep"), f.setup));
    }
    EXPECT_EQ(counted, kLevels); // every folder below the top, and the file
    EXPECT_EQ(shown, f.tree.path("deep")) << "the progress names the item where it was";
    struct stat info {};
    ASSERT_EQ(::stat((f.homeTrash + "/info/deep.trashinfo").c_str(), &info), 0);
    EXPECT_EQ(f.tree.read("data/Trash/directorysizes"),
              std::to_string(expected) + " " + std::to_string(info.st_mtime) + " deep\n");

    // Stopped while counting: in the trash all the same, without a line.
    f.tree.writeFile("stopped/a/f", 10);
    f.tree.writeFile("stopped/b/f", 10);
    // Stops once the count reaches 2, partway through the four entries below stopped/.
    f.setup.progress.stopWanted = [&] { return counted == 2; };
    TrashResult r = moveToTrash(f.tree.path("stopped"), f.setup);
    EXPECT_TRUE(r) << r.errorText;
    EXPECT_FALSE(exists(f.tree.path("stopped")));
    EXPECT_TRUE(exists(f.homeTrash + "/files/stopped/a/f"));
    // The cache still holds only the line for deep.
    EXPECT_EQ(f.tree.read("data/Trash/directorysizes"),
              std::to_string(expected) + " " + std::to_string(info.st_mtime) + " deep\n");

    // The chain is too deep for the fixture's own clean-up.
    std::string err;
    EXPECT_EQ(deleteFolderTree(f.homeTrash + "/files/deep", err), TreeDeletion::Removed) << err;
}

// Runs check as an ordinary user (nobody) when the tests run as root, where permission bits would
// not stop anything; the fixture is handed to that user first. True when check returned true.
bool runWithoutRootRights(const std::string& root, const std::function<bool()>& check) {
    // When not root, the check runs in this process.
    if (!runningAsRoot()) return check();
    constexpr uid_t kNobody = 65534;
    // The whole tree is handed to nobody first, so the child can write wherever the modes allow.
    std::string command = "chown -R 65534:65534 '" + root + "'";
    if (std::system(command.c_str()) != 0) return false;
    pid_t pid = ::fork();
    if (pid == 0) {
        // Supplementary groups are cleared before the group is set, and the group before the user,
        // since after setuid the process could no longer change them; any failed step counts as a
        // failed check.
        bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with status 0 counts as success.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Trash, AnUnwritableTrashLeavesTheItemWhereItIsAndSaysWhy) {
    for (const char* part : {"info", "files"}) {
        SCOPED_TRACE(part);
        TrashFixture f;
        const std::string item = f.tree.writeText("keep me.txt", "precious");
        f.tree.makeFolder("data/Trash/files");
        f.tree.makeFolder("data/Trash/info");
        // Takes write permission away from one of the two trash subfolders at a time.
        f.tree.chmod(std::string("data/Trash/") + part, 0500);

        bool ok = runWithoutRootRights(f.tree.root(), [&] {
            TrashResult r = moveToTrash(item, f.setup);
            bool infoEmpty = !exists(f.homeTrash + "/info/keep me.txt.trashinfo");
            // Expects EACCES, the item still in place, no record left behind, and a text that
            // names the item in quotes and gives the system error.
            return !r && r.error == EACCES && exists(item) && infoEmpty &&
                   r.errorText.find("'" + item + "'") != std::string::npos &&
                   r.errorText.find("#13 - Permission denied") != std::string::npos;
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(f.tree.read("keep me.txt"), "precious");
    }
}

TEST(Trash, AMissingItemIsAnErrorAndNothingIsMade) {
    TrashFixture f;
    TrashResult r = moveToTrash(f.tree.path("not there"), f.setup);
    EXPECT_EQ(r.error, ENOENT);
    // The text is the errno text followed by the path in parentheses, and a failed request creates
    // no home trash.
    EXPECT_EQ(r.errorText, "#2 - No such file or directory (" + f.tree.path("not there") + ")");
    EXPECT_FALSE(exists(f.homeTrash));
}

// A tmpfs mounted for the test in a mount namespace of its own, so nothing is seen outside and the
// mount goes with the process. ok() is false where that is not allowed (then why() says why).
class PrivateTmpfs {
public:
    // Returns early with m_why set at whichever step fails; only full success sets m_ok, which
    // also makes the destructor unmount.
    explicit PrivateTmpfs(const std::string& where) : m_where(where) {
        if (::geteuid() != 0) {
            m_why = "needs root rights to mount a tmpfs";
            return;
        }
        // Mounts below "/" are made private recursively, so the tmpfs mount does not reach the
        // parent namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_why = std::string("no mount namespace of our own: ") + std::strerror(errno);
            return;
        }
        if (::mount("quolmartest", where.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
            m_why = std::string("tmpfs mount failed: ") + std::strerror(errno);
            return;
        }
        m_ok = true;
    }
    ~PrivateTmpfs() {
        // MNT_DETACH unmounts at once even if something below is still in use.
        if (m_ok) ::umount2(m_where.c_str(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    const std::string& why() const { return m_why; }
    // Remounts the tmpfs read-only in place; returns false if the kernel refuses.
    bool makeReadOnly() {
        return ::mount(nullptr, m_where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_where;
    std::string m_why;
    bool m_ok = false;
};

TEST(Trash, AnItemOnAnotherFileSystemGoesToThatFileSystemsTrash) {
    enum class Shared { None, Sticky, NotSticky, LinkToSticky };
    struct Case {
        const char* label;
        Shared shared;
        const char* expectedTrash; // below the mount point
    };
    const std::string uid = std::to_string(::geteuid());
    const std::string perUser = ".Trash/" + uid;
    const std::string own = ".Trash-" + uid;
    // Only a real .Trash folder with the sticky bit gets a per-user subfolder. No .Trash, one
    // without the sticky bit, or one that is a link all lead to a trash of its own at the top of
    // the file system, named with the uid.
    const Case cases[] = {
        {"no .Trash", Shared::None, own.c_str()},
        {"sticky .Trash", Shared::Sticky, perUser.c_str()},
        {".Trash without sticky bit", Shared::NotSticky, own.c_str()},
        {".Trash as a link to a sticky folder", Shared::LinkToSticky, own.c_str()},
    };
    ScopedTimeZone zone("UTC0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrashFixture f;
        const std::string top = f.tree.makeFolder("mnt");
        PrivateTmpfs tmpfs(top);
        // GTEST_SKIP leaves the whole test body, so the remaining cases are skipped too.
        if (!tmpfs.ok()) GTEST_SKIP() << "second file system not tested: " << tmpfs.why();

        if (c.shared == Shared::Sticky || c.shared == Shared::NotSticky) {
            ASSERT_EQ(::mkdir((top + "/.Trash").c_str(), 0777), 0);
            ASSERT_EQ(::chmod((top + "/.Trash").c_str(), c.shared == Shared::Sticky ? 01777 : 0777), 0);
        }
        if (c.shared == Shared::LinkToSticky) {
            ASSERT_EQ(::mkdir((top + "/elsewhere").c_str(), 0777), 0);
            ASSERT_EQ(::chmod((top + "/elsewhere").c_str(), 01777), 0);
            ASSERT_EQ(::symlink("elsewhere", (top + "/.Trash").c_str()), 0);
        }
        const std::string item = f.tree.writeText("mnt/sub dir/x 1%.txt", "on tmpfs");

        TrashResult r = moveToTrash(item, f.setup);
        ASSERT_TRUE(r) << r.errorText;
        const std::string trash = top + "/" + c.expectedTrash;
        EXPECT_EQ(r.trashFolder, trash);
        EXPECT_FALSE(exists(item));
        EXPECT_EQ(f.tree.read("mnt/" + std::string(c.expectedTrash) + "/files/x 1%.txt"), "on tmpfs");
        // Either kind of trash folder ends up with mode 0700 and no special bits.
        EXPECT_EQ(modeOf(trash) & 07777, 0700u);
        EXPECT_FALSE(exists(f.homeTrash)); // the home trash is on another file system
        if (c.shared == Shared::LinkToSticky) {
            // A .Trash that is a link is not followed: nothing is created in the folder it points
            // to.
            EXPECT_FALSE(exists(top + "/elsewhere/" + uid));
        }

        Record rec = readRecord(trash + "/info/x 1%.txt.trashinfo");
        ASSERT_EQ(rec.lines.size(), 3u);
        EXPECT_EQ(rec.lines[1], "Path=sub%20dir/x%201%25.txt"); // relative to the mount point
        EXPECT_EQ(rec.lines[2], "DeletionDate=2024-02-29T13:05:09");
    }
}

TEST(Trash, AReadOnlyFileSystemKeepsTheItemAndSaysWhy) {
    TrashFixture f;
    const std::string top = f.tree.makeFolder("mnt");
    PrivateTmpfs tmpfs(top);
    if (!tmpfs.ok()) GTEST_SKIP() << "second file system not tested: " << tmpfs.why();
    const std::string item = f.tree.writeText("mnt/stays.txt", "here");
    // The file system is made read-only only after the item has been written.
    ASSERT_TRUE(tmpfs.makeReadOnly());

    std::string text;
    int code = deleteShownEntry(item, ShownEntry::NotFolder, true, &text);
    EXPECT_EQ(code, -EROFS);
    EXPECT_EQ(f.tree.read("mnt/stays.txt"), "here");
    // The trash text gives the errno and the trash folder it tried to create at the top of the
    // mounted tree, named .Trash- followed by the uid.
    EXPECT_NE(text.find("#30 - Read-only file system (" + top + "/.Trash-"), std::string::npos) << text;
    EXPECT_EQ(resultCodeText(code, true), "#30 - Read-only file system");

    // Deleting for good fails the same way and says so.
    EXPECT_EQ(deleteShownEntry(item, ShownEntry::NotFolder, false, &text), -EROFS);
    EXPECT_EQ(text, "#30 - Read-only file system (" + item + ")");
    EXPECT_EQ(f.tree.read("mnt/stays.txt"), "here");
}

// A year is printed padded to four digits. Years outside four digits, and time values with no
// local time, give an empty string.
TEST(Trash, DeletionDateHasFourDigitYearsOrNone) {
    ScopedTimeZone zone("UTC0");
    const struct {
        std::time_t when;
        const char* date; // "" : no date
    } cases[] = {
        {kDeletionTime, "2024-02-29T13:05:09"},
        {-30610224001, "0999-12-31T23:59:59"},
        {-62135596800, "0001-01-01T00:00:00"},
        {253402300799, "9999-12-31T23:59:59"},
        {253402300800, ""},                            // year 10000
        {-62167219201, ""},                            // the year before year 0
        {std::numeric_limits<std::time_t>::max(), ""}, // no local time at all
        {std::numeric_limits<std::time_t>::min(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trashDeletionDate(c.when), c.date) << c.when;

    // Without a date for its record the item is not trashed.
    for (std::time_t when : {std::numeric_limits<std::time_t>::max(), std::time_t{253402300800}}) {
        TrashFixture f;
        f.setup.now = [when] { return when; };
        const std::string item = f.tree.writeText("in/a.txt", "stays");
        const TrashResult r = moveToTrash(item, f.setup);
        EXPECT_EQ(r.error, EOVERFLOW) << when;
        EXPECT_NE(r.errorText, "") << when;
        EXPECT_EQ(f.tree.read("in/a.txt"), "stays") << when;
        EXPECT_FALSE(exists(f.homeTrash + "/info/a.txt.trashinfo")) << when;
    }
}

TEST(Trash, PercentEncodingRoundTrips) {
    // Every byte value from 1 to 255; the zero byte is left out because it cannot occur in a path.
    const std::string all = [] {
        std::string s;
        for (int c = 1; c < 256; ++c)
            s += static_cast<char>(c);
        return s;
    }();
    const std::string encoded = percentEncodePath(all);
    // Only unreserved characters, '/' and '%' may appear in the encoded text.
    EXPECT_EQ(
        encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/%"),
        std::string::npos);
    EXPECT_EQ(percentDecode(encoded), all);
    // Malformed escapes, such as a trailing '%' or one followed by non-hex or too few digits, are
    // kept as they stand.
    EXPECT_EQ(percentDecode("50%"), "50%");
    EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
}

} // namespace
