/*
 * Checks a writer that replaces a file by writing a hidden temporary beside it and then
 * committing, always in the order open, write, commit, with error() holding the message. While
 * written, the temporary is named ".<name>.tmp-" and has mode 0600, and the target keeps its old
 * text until the commit. Links are followed to the final target, devices and FIFOs are written
 * straight through, and folders and sockets are refused. A full disk, very long names, leftovers
 * of ended processes and signals during a write must all leave the target intact and no stray
 * temporary behind.
 */
#include "foundation/files/AtomicFileWriter.h"

#include "support/ChildProcess.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Names in the folder that begin with prefix.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name).starts_with(prefix)) found.emplace_back(e->d_name);
        ::closedir(d);
    }
    return found;
}

bool writeAll(const std::string& target, const std::string& text, std::string* error = nullptr) {
    AtomicFileWriter w(target);
    // The comma expression runs write and lets commit's result decide, and commit is reached only
    // when open succeeded.
    const bool ok = w.open() && (w.write(text), w.commit());
    // The message is copied whichever step failed, so callers also see open's reason.
    if (error) *error = w.error();
    return ok;
}

mode_t modeOf(const std::string& path, bool follow = true) {
    struct stat st {};
    // Gives 0 when the path cannot be examined, so every S_IS check on the result is then false;
    // follow=false uses lstat to see a link itself.
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return 0;
    return st.st_mode;
}

// A process id that is certainly gone: a child that ended and was reaped.
pid_t deadProcessId() {
    const pid_t pid = ::fork();
    // The child ends at once; waitpid reaps it so no process with this id is left running.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(AtomicFileWriter, PrivateWhileWrittenThenTheTargetsModeAndNoTemporaryLeft) {
    TempTree t;
    const std::string target = t.writeText("secret.csv", "old");
    ::chmod(target.c_str(), 0640);
    AtomicFileWriter w(target);
    ASSERT_TRUE(w.open()) << w.error();
    w.write("new");
    // The temporary sits in the target's own folder, named "." plus the target's name plus
    // ".tmp-".
    const auto temps = namesStartingWith(t.root(), ".secret.csv.tmp-");
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_EQ(modeOf(t.path(temps[0])) & 07777, 0600u);
    EXPECT_EQ(t.read("secret.csv"), "old") << "the target is untouched until the commit";
    ASSERT_TRUE(w.commit()) << w.error();
    EXPECT_EQ(t.read("secret.csv"), "new");
    // The commit carries the old target's 0640 over instead of the temporary's 0600.
    EXPECT_EQ(modeOf(target) & 07777, 0640u);
    EXPECT_TRUE(namesStartingWith(t.root(), ".secret").empty());

    // A new file gets the mode a new file gets, not the temporary one's.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(writeAll(t.path("fresh.csv"), "x"));
    ::umask(mask);
    EXPECT_EQ(modeOf(t.path("fresh.csv")) & 07777, 0644u);
}

TEST(AtomicFileWriter, LinksAreFollowedSpecialFilesWrittenThroughOthersRefused) {
    TempTree t;
    t.writeText("real/data.csv", "old");
    t.symlink("real/data.csv", "link.csv");
    t.symlink("link.csv", "chain.csv");
    t.symlink("real/new.csv", "dangling.csv");
    // chain.csv leads to link.csv and then to real/data.csv, so the write must land in
    // real/data.csv and both links must stay links.
    ASSERT_TRUE(writeAll(t.path("chain.csv"), "via chain"));
    EXPECT_TRUE(S_ISLNK(modeOf(t.path("chain.csv"), false)));
    EXPECT_TRUE(S_ISLNK(modeOf(t.path("link.csv"), false)));
    EXPECT_EQ(t.read("real/data.csv"), "via chain");
    // A dangling link is followed too, and the missing file it names is created.
    ASSERT_TRUE(writeAll(t.path("dangling.csv"), "made"));
    EXPECT_TRUE(S_ISLNK(modeOf(t.path("dangling.csv"), false)));
    EXPECT_EQ(t.read("real/new.csv"), "made");
    // Temporaries are made in the final target's folder, so that is where none may remain.
    EXPECT_TRUE(namesStartingWith(t.path("real"), ".data").empty());
    EXPECT_TRUE(namesStartingWith(t.path("real"), ".new").empty());

    // /dev/null stays the device, also for root.
    {
        AtomicFileWriter w("/dev/null");
        ASSERT_TRUE(w.open()) << w.error();
        // straightThrough means the bytes go to the device itself, with no temporary and no rename
        // over it.
        EXPECT_TRUE(w.straightThrough());
        w.write("gone");
        EXPECT_TRUE(w.commit()) << w.error();
        EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
    }
    // A FIFO with a reader gets the bytes and stays a FIFO.
    const std::string fifo = t.path("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is opened non-blocking so this open does not wait for a writer, and it gives the
    // writer's open a reader to find.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writeAll(fifo, "through the pipe"));
    char got[64] = {};
    // 16 is the length of "through the pipe".
    EXPECT_EQ(::read(reader, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    ::close(reader);
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    EXPECT_TRUE(namesStartingWith(t.root(), ".pipe").empty());

    // Standard output as the shell set it up: a file opened for appending keeps what it had.
    const std::string log = t.writeText("stdout.log", "before\n");
    const ChildOutcome child = runInChild([&] {
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
        // Exit codes 3 and 4 tell a setup failure apart from a failed write.
        if (fd < 0 || ::dup2(fd, 1) < 0) return 3;
        // /dev/stdout resolves to the append-mode log, so the text must be appended rather than
        // replace "before\n".
        return writeAll("/dev/stdout", "after\n") ? 0 : 4;
    });
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    EXPECT_EQ(t.read("stdout.log"), "before\nafter\n");

    // A folder and a socket are refused with a message naming them.
    const std::string socketPath = t.path("sock");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", socketPath.c_str());
    // bind creates the socket file at socketPath.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    t.makeFolder("folder");
    // Since links are followed, a link to a folder is refused just as the folder is.
    t.symlink("folder", "folder-link");
    struct Refused {
        std::string target;
        const char* says;
    };
    for (const Refused& r : {Refused{socketPath, "is not a regular file (a socket)"},
                             Refused{t.path("folder"), "is a folder, not a file"},
                             Refused{t.path("folder-link"), "is a folder, not a file"}}) {
        std::string error;
        EXPECT_FALSE(writeAll(r.target, "x", &error)) << r.target;
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
    ::close(s);
    // The refused socket is still a socket afterwards.
    EXPECT_TRUE(S_ISSOCK(modeOf(socketPath)));
}

TEST(AtomicFileWriter, MessagesNameTheRealCause) {
    TempTree t;
    t.makeFolder("existing");
    t.writeText("plain", "a file where the target's folder should be");
    struct Case {
        std::string target;
        std::string says;
    };
    const Case cases[] = {
        {t.path("missing/out.csv"), "the folder " + t.path("missing") + " does not exist"},
        {t.path("missing/"), "the folder " + t.path("missing/") + " does not exist"},
        {t.path("existing/"), " is a folder, not a file"},
        {t.path("plain/out.csv"), t.path("plain") + " is not a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writeAll(c.target, "x", &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << c.target << ": " << error;
    }
    // An existing file in a folder we may not write to: the folder is the cause, not the file.
    const std::string locked = t.makeFolder("locked");
    t.writeText("locked/out.csv", "old");
    ::chmod(locked.c_str(), 0555);
    // Without search permission on the tree's root, nobody could not reach the locked folder at
    // all.
    t.chmod("", 0755); // user nobody must reach the folder
    const ChildOutcome child = runInChild([&] {
        // Code 2 means root could not drop to nobody, and the test is then skipped; a non-root
        // user is also refused writing by the 0555 mode.
        if (runningAsRoot() && !becomeNobody()) return 2;
        std::string error;
        if (writeAll(locked + "/out.csv", "new", &error)) return 1;
        std::fputs(error.c_str(), stderr);
        return 0;
    });
    ::chmod(locked.c_str(), 0755);
    if (child.exitStatus == 2) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(child.exitStatus, 0);
    EXPECT_NE(child.stderrText.find("the folder " + locked + " is not writable"), std::string::npos)
        << child.stderrText;
    // The refused write leaves the old text in place.
    EXPECT_EQ(t.read("locked/out.csv"), "old");
}

TEST(AtomicFileWriter, AFullDiskLeavesTheOldFileAndSaysWhy) {
    const std::string old = "[Optionen]\nGood=1\n";
    struct Case {
        const char* name;
        std::size_t inodes;  // 0: the default
        bool fill;           // no free byte left before the write
        std::size_t bytes;   // what is written
        const char* failsAt; // where the failure shows
    } cases[] = {
        {"a small text on a full disk", 0, true, 100, "commit (the buffer is written there)"},
        {"a text larger than the disk", 0, false, 200 * 1024, "write (the buffer overflows there)"},
        {"no file may be made", 3, false, 100, "open (the temporary cannot be made)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallTmpfs disk(64 * 1024, c.inodes);
        // why() gives the reason the small disk could not be mounted.
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        ASSERT_TRUE(disk.writeText("Quolmar.ini", old));
        if (c.inodes > 0) {
            ASSERT_TRUE(disk.writeText("other", "x")); // the last inode goes
        }
        if (c.fill) disk.fill();
        const std::vector<std::string> before = disk.names();

        AtomicFileWriter w(disk.path("Quolmar.ini"));
        const bool opened = w.open();
        if (opened) w.write(std::string(c.bytes, 'n'));
        // Passes whether open or commit failed; failsAt is printed only when both succeed.
        EXPECT_FALSE(opened && w.commit()) << c.failsAt;
        EXPECT_NE(w.error().find("#28 - No space left on device"), std::string::npos) << w.error();
        EXPECT_NE(w.error().find(disk.path("Quolmar.ini")), std::string::npos) << w.error();
        EXPECT_EQ(disk.read("Quolmar.ini"), old);
        // Comparing every name with the list before proves no temporary survived the failure.
        EXPECT_EQ(disk.names(), before) << "no temporary file is left";
    }
}

TEST(AtomicFileWriter, LongestNamesStillGetATemporaryName) {
    TempTree t;
    for (std::size_t length : {240u, 241u, 250u, 255u}) {
        const std::string name(length, 'n');
        const std::string prefix = AtomicFileWriter::temporaryPrefix(name);
        // The prefix must leave at least 21 characters within the 255-byte name limit for the rest
        // of the temporary's name.
        EXPECT_LE(prefix.size() + 21, 255u) << length;
        std::string error;
        EXPECT_TRUE(writeAll(t.path(name), "long", &error)) << length << ": " << error;
        EXPECT_EQ(t.read(name), "long") << length;
    }
    // Two long names that share their beginning get different temporary names.
    EXPECT_NE(AtomicFileWriter::temporaryPrefix(std::string(250, 'a') + "x"),
              AtomicFileWriter::temporaryPrefix(std::string(250, 'a') + "y"));
}

TEST(AtomicFileWriter, TemporariesOfGoneProcessesAreRemovedAndASignalRemovesItsOwn) {
    TempTree t;
    const std::string target = t.writeText("out.csv", "old");
    const std::string dead = ".out.csv.tmp-" + std::to_string(deadProcessId()) + "-7";
    // The parent of the test process is surely running, so its temporary has to survive.
    const std::string alive = ".out.csv.tmp-" + std::to_string(::getppid()) + "-7";
    // A name without a process id after ".tmp-" is never taken as a leftover.
    const std::string foreign = ".out.csv.tmp-notours";
    for (const std::string& name : {dead, alive, foreign})
        t.writeText(name, "left over");
    // Opening removes leftovers whose process is gone and keeps the rest.
    ASSERT_TRUE(writeAll(target, "new"));
    EXPECT_FALSE(t.exists(dead));
    EXPECT_TRUE(t.exists(alive)) << "its process may still be writing";
    EXPECT_TRUE(t.exists(foreign));

    for (int signal : {SIGTERM, SIGINT}) {
        const ChildOutcome child = runInChild([&] {
            AtomicFileWriter w(target);
            if (!w.open()) return 1;
            w.write("half");
            ::kill(::getpid(), signal);
            return 0;
        });
        // The child still dies of the signal, so cleaning up its own temporary does not swallow
        // the signal.
        EXPECT_EQ(child.signal, signal);
        // Only the living process's and the foreign leftover remain; the killed child's temporary
        // is gone.
        EXPECT_EQ(namesStartingWith(t.root(), ".out.csv.tmp-").size(), 2u) << "only the two left before";
        EXPECT_EQ(t.read("out.csv"), "new");
    }
}

} // namespace
