/*
 * Holds the single-instance lock as an open descriptor locked with flock, and works out the folder
 * and file paths that lock and socket use. The object owns at most one descriptor: moves hand it
 * over and leave -1 behind, so only one object ever closes it. instanceFolder tries
 * XDG_RUNTIME_DIR first and otherwise a per-user folder under fallbackBase. Both are checked with
 * lstat for being a directory of this user.
 */
#include "app/InstanceLock.h"

#include "foundation/errors/Logs.h"
#include "foundation/files/FileOperations.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

InstanceLock::~InstanceLock() {
    release();
}

// The source is set to -1 so its destructor's release does nothing and the lock stays with this
// object.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_fd(other.m_fd) {
    other.m_fd = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    // Without this guard a self-move would release and then copy back -1, losing the lock.
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool InstanceLock::tryAcquire(const std::string& lockPath) {
    // Releasing first means a second call drops this object's own lock before trying again,
    // instead of leaking the old descriptor.
    release();
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs started by exec.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        logDebugEntry("InstanceLock open", {lockPath, errno});
        return false;
    }
    int rc;
    // LOCK_NB makes a lock held elsewhere fail at once; only an interrupted call is retried.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // m_fd is still -1 from release, so on failure the object holds nothing.
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::release() {
    if (m_fd < 0) return;
    ::close(m_fd); // closing the only descriptor of the open file drops the lock
    m_fd = -1;
}

namespace {

// lstat does not follow a link, so a link to a directory fails S_ISDIR. st is filled for the
// caller's mode check.
bool isOwnFolder(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

std::string instanceFolder(const EnvLookup& env, const std::string& fallbackBase) {
    struct stat st {};
    if (const char* runtime = env("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::string folder = stripTrailingSlash(runtime);
        if (isOwnFolder(folder, st)) return folder;
        logDebugEntry("XDG_RUNTIME_DIR unusable", {folder});
    }

    const std::string folder = joinPath(fallbackBase, "quolmar-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        logDebugEntry("instanceFolder mkdir", {folder, errno});
        return {};
    }
    // Made by us just now or found: either way it must be ours and closed to others, since
    // whoever can write there could stand in for the running instance.
    if (!isOwnFolder(folder, st)) {
        logDebugEntry("instanceFolder not own folder", {folder});
        return {};
    }
    // Any group or other bit makes the mask nonzero: for example 0755 & 077 = 055, so it is cut to
    // 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        logDebugEntry("instanceFolder chmod", {folder, errno});
        return {};
    }
    return folder;
}

std::string instanceFolder() {
    return instanceFolder([](const char* name) { return std::getenv(name); });
}

std::string instanceLockPath(const std::string& folder, std::string_view programName) {
    return joinPath(folder, std::string(programName) + ".lock");
}

std::string instanceSocketPath(const std::string& folder, std::string_view programName) {
    return joinPath(folder, std::string(programName) + ".socket");
}

bool socketPathFits(std::string_view path) {
    // The strict < leaves a byte for the closing NUL. Linux's 108-byte sun_path takes a path of at
    // most 107 characters.
    return path.size() < sizeof(sockaddr_un::sun_path);
}

std::string programFileName() {
    char buf[PATH_MAX];
    // readlink writes no NUL. A result filling the whole buffer may be cut short, so it counts as
    // unknown.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return "quolmar";
    std::string path(buf, static_cast<size_t>(n));
    // A replaced executable reads as "path (deleted)".
    if (path.ends_with(" (deleted)")) path.resize(path.size() - 10);
    const std::string name(lastPathComponent(path));
    return name.empty() ? "quolmar" : name;
}

bool hasRestartSwitch(const std::vector<std::string>& arguments) {
    // Only an exact match counts, at any position among the arguments.
    for (const std::string& a : arguments)
        if (a == "-RESTART") return true;
    return false;
}
