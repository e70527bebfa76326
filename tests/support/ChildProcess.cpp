/*
 * Forks a child to run a test body, with the child's stderr sent to a temporary file that the
 * parent reads back after waiting for it. The other helpers are meant to run inside such a child,
 * changing its user or mounts.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

ChildOutcome runInChild(const std::function<int()>& body) {
    ChildOutcome outcome;
    std::FILE* capture = std::tmpfile();
    if (!capture) return outcome;
    // Flushing before fork keeps output still buffered from being written once by each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::fclose(capture);
        return outcome;
    }
    if (pid == 0) {
        ::dup2(::fileno(capture), 2);
        // Stays 125 when body throws.
        int status = 125;
        try {
            status = body();
        } catch (...) {
        }
        // _exit skips stdio's flush, so buffered output is flushed here first.
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    std::rewind(capture);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
        outcome.stderrText.append(buffer, n);
    std::fclose(capture);
    return outcome;
}

bool becomeNobody() {
    // Groups and gid must change first, because after setuid the process may no longer change
    // them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

std::string mountPrivateTmpfs(const std::string& folder) {
    // Making "/" private recursively keeps the tmpfs mount below from propagating back to the
    // shared namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("no private mount namespace: ") + std::strerror(errno);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0755") != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return {};
}
