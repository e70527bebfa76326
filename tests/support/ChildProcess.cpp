#include "support/ChildProcess.h"

#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

ChildOutcome runInChild(const std::function<int()>& body) {
    ChildOutcome outcome;
    std::FILE* capture = std::tmpfile();
    if (!capture) return outcome;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::fclose(capture);
        return outcome;
    }
    if (pid == 0) {
        ::dup2(::fileno(capture), 2);
        int status = 125;
        try {
            status = body();
        } catch (...) {
        }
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
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}
