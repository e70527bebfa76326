#pragma once
// The single-instance rule's lock: one lock file per user and program file name, held with
// flock(2) for the life of the first instance. The kernel drops the lock when the process ends,
// also on a crash, so a lock that nobody holds means no instance is running. The running
// instance's socket sits beside the lock file.
#include "foundation/files/DataFolders.h"

#include <string>
#include <string_view>
#include <vector>

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens (creating, mode 0600) the lock file and tries to lock it without waiting. True when
    // this object holds the lock now; false when another holder has it or the file cannot be
    // opened. A symbolic link in the file's place is refused.
    bool tryAcquire(const std::string& lockPath);
    bool held() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

// The folder for the lock and the socket: $XDG_RUNTIME_DIR when it names a folder of this user;
// otherwise fallbackBase + "/quolmar-<uid>", created with mode 0700 when missing. An existing
// fallback folder must be a real folder (no link) owned by this user; wider rights are cut back
// to 0700. "" when no usable folder is found. The result has no "/" at the end.
std::string instanceFolder(const EnvLookup& env, const std::string& fallbackBase = "/tmp");
std::string instanceFolder();

// The lock file and the socket of a program file name in that folder. Copies of the program
// under other file names use other names, so they do not see each other.
std::string instanceLockPath(const std::string& folder, std::string_view programName);
std::string instanceSocketPath(const std::string& folder, std::string_view programName);

// True when the path fits a local socket address (sun_path, with its closing NUL).
bool socketPathFits(std::string_view path);

// The running program's file name (the last component of /proc/self/exe); "quolmar" when unknown.
std::string programFileName();

// True when one argument is exactly "-RESTART" (the restart after a language change).
bool hasRestartSwitch(const std::vector<std::string>& arguments);
