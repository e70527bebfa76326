#pragma once
// Runs a piece of a test in a forked child, so that limits (setrlimit), a switched user, a crash or
// process-wide settings stay out of the test process. The child's stderr is captured.
#include <functional>
#include <string>
#include <sys/types.h>

struct ChildOutcome {
    int exitStatus = -1; // the child's exit status; -1 when it ended by a signal
    int signal = 0;      // the signal that ended it; 0 when it exited
    std::string stderrText;
};

// body's result is the child's exit status. An exception leaving body ends the child with 125.
ChildOutcome runInChild(const std::function<int()>& body);

// Switches the calling process to user and group nobody (65534); false when that is not allowed.
bool becomeNobody();

// For a child of runInChild: leaves the machine's mount namespace for a private one, so mounts made
// after it are seen by this child alone, and mounts a tmpfs of a few megabytes on folder (a
// file system that keeps any time, years before 1 and after 9999 too). "" when done, else why not
// (it needs root).
std::string mountPrivateTmpfs(const std::string& folder);
