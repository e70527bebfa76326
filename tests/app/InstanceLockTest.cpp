/*
 * Tests for the single-instance lock and its helpers. `tryAcquire` admits one holder of a lock
 * file at a time, even within one process, until the holder releases it, hands it on by move, or
 * dies. It refuses a symlink planted at the lock path. `instanceFolder` picks a usable
 * `XDG_RUNTIME_DIR` or else a private per-user fallback folder, and refuses a link or file in that
 * folder's place. The remaining checks cover the lock and socket names, the socket path length
 * limit and the restart switch.
 */
#include "app/InstanceLock.h"

#include "support/SettingsTestSupport.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using settings_test::readFile;
using settings_test::writeFile;

namespace {

// Uses `lstat`, so a symlink reports its own mode rather than its target's; the 07777 mask drops
// the file-type bits. On failure it records the error and returns 0 from the zeroed struct.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(InstanceLock, OneHolderAtATimeUntilReleasedOrMoved) {
    TempTree dir;
    const std::string path = dir.path("quolmar.lock");
    InstanceLock first, second;
    ASSERT_TRUE(first.tryAcquire(path));
    // The lock file is created readable and writable by its owner only.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_FALSE(second.tryAcquire(path)) << "a second holder in the same process must be refused too";
    EXPECT_FALSE(second.held());

    InstanceLock moved = std::move(first);
    // A moved-from lock reports nothing held, and the test expects no release from it either.
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(second.tryAcquire(path)) << "the move keeps the lock";
    moved.release();
    // Only after `release` on the moved-to object can the second instance take the lock.
    EXPECT_TRUE(second.tryAcquire(path));
}

TEST(InstanceLock, AHolderThatDiesWithoutCleaningUpFreesTheLock) {
    TempTree dir;
    const std::string path = dir.path("quolmar.lock");
    // One pipe each way: with a single pipe the child could read back its own "ready" byte.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    // The child takes an exclusive `flock` directly, not through `InstanceLock`, so the test shows
    // that the class honours another process's lock.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here; the child ends abruptly, as in a crash.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
        char c = 'x';
        (void)!::write(ready[1], &c, 1);
        char wait;
        (void)!::read(go[0], &wait, 1); // until the parent has looked
        ::abort();
    }
    char c;
    // Blocking on the child's byte guarantees the lock is held before the parent tries it.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    InstanceLock lock;
    EXPECT_FALSE(lock.tryAcquire(path));
    // The byte lets the child go on to `abort`, so it dies holding the lock and never unlocks.
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Ending by signal, rather than by `_exit(2)`, shows the child got the lock and crashed as
    // planned.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(lock.tryAcquire(path)) << "the kernel drops a dead holder's lock";
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

TEST(InstanceLock, RefusesALinkPlantedInPlaceOfTheLockFile) {
    TempTree dir;
    writeFile(dir.path("victim"), "keep");
    // The lock path is a symlink to an existing file with known contents.
    ASSERT_EQ(::symlink((dir.path("victim")).c_str(), (dir.path("quolmar.lock")).c_str()), 0);
    InstanceLock lock;
    EXPECT_FALSE(lock.tryAcquire(dir.path("quolmar.lock")));
    // The target's contents are unchanged, so the link was neither followed nor truncated.
    EXPECT_EQ(readFile(dir.path("victim")), "keep");
}

TEST(InstanceLock, RuntimeFolderOrAPrivateFallback) {
    TempTree dir;
    const std::string uid = std::to_string(::getuid());
    const std::string fallback = dir.path("quolmar-" + uid);
    std::map<std::string, std::string> env;
    // Behaves like `getenv`: an unset name gives `nullptr`.
    auto lookup = [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };

    ASSERT_EQ(::mkdir((dir.path("run")).c_str(), 0700), 0);
    env["XDG_RUNTIME_DIR"] = dir.path("run/");
    // The trailing slash in the variable does not appear in the result.
    EXPECT_EQ(instanceFolder(lookup, dir.folder()), dir.path("run"));

    writeFile(dir.path("file"), "");
    // A relative path, a regular file, a missing path and an empty value are each rejected in
    // favour of the fallback `<base>/quolmar-<uid>`, which is created with mode 0700.
    for (const std::string& bad :
         {std::string("relative/run"), dir.path("file"), dir.path("missing"), std::string()}) {
        env["XDG_RUNTIME_DIR"] = bad;
        EXPECT_EQ(instanceFolder(lookup, dir.folder()), fallback) << bad;
        EXPECT_EQ(modeOf(fallback), 0700u);
    }
    env.clear();

    // A fallback folder left open to others is closed again before use.
    ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
    EXPECT_EQ(instanceFolder(lookup, dir.folder()), fallback);
    EXPECT_EQ(modeOf(fallback), 0700u);

    // Someone else's link in its place is not followed.
    TempTree other;
    ASSERT_EQ(::rmdir(fallback.c_str()), 0);
    ASSERT_EQ(::symlink(other.folder().c_str(), fallback.c_str()), 0);
    EXPECT_EQ(instanceFolder(lookup, dir.folder()), "");
    ASSERT_EQ(::unlink(fallback.c_str()), 0);
    writeFile(fallback, "");
    EXPECT_EQ(instanceFolder(lookup, dir.folder()), "");
}

TEST(InstanceLock, NamesFollowTheProgramFileName) {
    EXPECT_EQ(instanceLockPath("/run/user/1000", "quolmar"), "/run/user/1000/quolmar.lock");
    EXPECT_EQ(instanceSocketPath("/run/user/1000", "quolmar"), "/run/user/1000/quolmar.socket");
    EXPECT_NE(instanceSocketPath("/r", "quolmar"), instanceSocketPath("/r", "quolmar-copy"));
    // 107 characters fit and 108 do not, matching the 108-byte `sun_path` of a Linux
    // `sockaddr_un`, which also needs the terminating NUL.
    EXPECT_TRUE(socketPathFits(std::string(107, 'a')));
    EXPECT_FALSE(socketPathFits(std::string(108, 'a')));
    EXPECT_FALSE(programFileName().empty());
}

TEST(InstanceLock, RestartSwitchIsAWholeArgument) {
    // The switch matches only as a whole argument in exact case; a path containing it or the
    // lowercase form does not count.
    EXPECT_TRUE(hasRestartSwitch({"-RESTART", "1234"}));
    EXPECT_FALSE(hasRestartSwitch({"/home/u/my-RESTART-folder"}));
    EXPECT_FALSE(hasRestartSwitch({"-restart"}));
    EXPECT_FALSE(hasRestartSwitch({}));
}

} // namespace
