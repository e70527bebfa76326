#include "foundation/files/AtomicFileWriter.h"

#include "foundation/errors/ErrorText.h"
#include "foundation/files/PathAt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Written bytes the storage is told to start on at a time.
constexpr std::int64_t kWritebackStretch = 512 * 1024;
constexpr std::size_t kNameMax = 255;
// Room that "PID-N" takes at the end of a temporary name: two numbers of at most 10 digits.
constexpr std::size_t kSerialRoom = 21;
constexpr int kMaxLinkHops = 40;

// Temporary files that a terminating signal removes: the folder's descriptor and the name. A slot
// is free at -1 and being filled at -2. The handler reads them without a lock.
struct TempSlot {
    std::atomic<int> dirfd{-1};
    char name[kNameMax + 1] = {};
};
constexpr int kSlotCount = 16;

// The clean-up's state, one per program, constant-initialised so the signal handler finds it ready.
// Writers on any thread take and free slots; the handler only reads them.
struct CleanupState {
    TempSlot slots[kSlotCount];
    std::once_flag handlersInstalled;
};
constinit CleanupState g_cleanup;

void removeTemporariesAndEnd(int signal) {
    removeUnfinishedFiles();
    ::raise(signal); // the handler was reset to the default action, which ends the process
}

void installSignalHandlers() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0) continue;
        // Only where the signal would end the process anyway: an ignored one stays ignored, and a
        // handler of the program's own stays in charge.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(signal, &sa, nullptr);
    }
}

int registerTemporary(int dirfd, const std::string& name) {
    std::call_once(g_cleanup.handlersInstalled, installSignalHandlers);
    if (name.size() > kNameMax) return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        int expected = -1;
        if (g_cleanup.slots[i].dirfd.compare_exchange_strong(expected, -2)) {
            std::memcpy(g_cleanup.slots[i].name, name.c_str(), name.size() + 1);
            g_cleanup.slots[i].dirfd.store(dirfd);
            return i;
        }
    }
    return -1; // more writers at once than slots: that one is left to the next writer's clean-up
}

void unregisterTemporary(int& slot) {
    if (slot >= 0) g_cleanup.slots[slot].dirfd.store(-1);
    slot = -1;
}

// The process's file-mode creation mask, without changing it.
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The descriptor that "/dev/stdout", "/dev/stderr", "/dev/fd/N" or "/proc/self/fd/N" names; -1 for
// any other path.
int ownDescriptorOf(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(prefix)) continue;
        const std::string number = path.substr(std::strlen(prefix));
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(number);
    }
    return -1;
}

std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// "PID-N" with both numbers made of digits only; pid receives the first.
bool isSerialSuffix(std::string_view rest, long& pid) {
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 >= rest.size() || dash > 10) return false;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
    pid = std::stol(std::string(rest.substr(0, dash)));
    return true;
}

std::string folderText(const std::string& folder) {
    return folder == "." ? std::string("the working folder") : "the folder " + folder;
}

} // namespace

void removeUnfinishedFiles() noexcept {
    const int saved = errno;
    for (TempSlot& slot : g_cleanup.slots)
        if (const int fd = slot.dirfd.load(); fd >= 0) ::unlinkat(fd, slot.name, 0);
    errno = saved;
}

std::string AtomicFileWriter::temporaryPrefix(std::string_view name) {
    std::string prefix = "." + std::string(name) + ".tmp-";
    if (prefix.size() + kSerialRoom <= kNameMax) return prefix;
    char hash[16];
    std::snprintf(hash, sizeof hash, "~%08x", fnv1a(name));
    const std::size_t keep =
        kNameMax - kSerialRoom - std::strlen(".") - std::strlen(hash) - std::strlen(".tmp-");
    return "." + std::string(name.substr(0, keep)) + hash + ".tmp-";
}

AtomicFileWriter::AtomicFileWriter(std::string target) : m_target(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (!m_committed) discard();
    if (m_dirfd >= 0) ::close(m_dirfd);
}

void AtomicFileWriter::fail(int code, const std::string& path) {
    failWith(systemErrorText(true, code) + " (" + path + ")");
}

void AtomicFileWriter::failWith(std::string text) {
    if (m_error.empty()) m_error = std::move(text);
}

void AtomicFileWriter::discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_tempName.empty() && m_dirfd >= 0) ::unlinkat(m_dirfd, m_tempName.c_str(), 0);
    m_tempName.clear();
    unregisterTemporary(m_slot);
}

bool AtomicFileWriter::resolveTarget(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        PathAt at(path);
        struct stat st {};
        if (!at.ok() || ::fstatat(at.dirfd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode))
            return true; // not a link (or missing): openReplacement tells what is wrong
        std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlinkat(at.dirfd(), at.name(), text.data(), text.size());
        if (n <= 0) {
            fail(n < 0 ? errno : ENOENT, path);
            return false;
        }
        text.resize(static_cast<std::size_t>(n));
        path = text.starts_with("/") ? text : at.folder() + "/" + text;
    }
    fail(ELOOP, m_target);
    return false;
}

bool AtomicFileWriter::open() {
    if (const int own = ownDescriptorOf(m_target); own >= 0) {
        m_straight = true;
        m_fd = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0) fail(errno, m_target);
        return m_fd >= 0;
    }
    if (m_target.empty()) {
        fail(ENOENT, m_target);
        return false;
    }
    if (m_target.back() == '/') { // names a folder, never a file
        struct stat st {};
        if (::stat(m_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            failWith(m_target + " is a folder, not a file");
        else if (errno == ENOENT)
            failWith("the folder " + m_target + " does not exist");
        else
            fail(errno, m_target);
        return false;
    }
    std::string path = m_target;
    if (!resolveTarget(path)) return false;
    m_folder.clear();
    {
        PathAt at(path);
        if (!at.ok()) {
            const std::size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
            if (at.error() == ENOENT)
                failWith(folderText(folder) + " does not exist");
            else if (at.error() == ENOTDIR)
                failWith(folder + " is not a folder");
            else
                fail(at.error(), folder);
            return false;
        }
        m_dirfd = ::fcntl(at.dirfd(), F_DUPFD_CLOEXEC, 0);
        if (m_dirfd < 0) {
            fail(errno, m_target);
            return false;
        }
        m_folder = at.folder();
        m_name = at.nameText();
    }

    struct stat st {};
    if (::fstatat(m_dirfd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            m_straight = true;
            m_fd = ::openat(m_dirfd, m_name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (m_fd < 0) fail(errno, m_target);
            return m_fd >= 0;
        }
        if (S_ISDIR(st.st_mode))
            failWith(path + " is a folder, not a file");
        else
            failWith(path + " is not a regular file (" +
                     (S_ISBLK(st.st_mode) ? "a block device" : "a socket") + "); nothing was written to it");
        return false;
    }
    return openReplacement();
}

void AtomicFileWriter::removeStaleTemporaries(const std::string& prefix) {
    const int fd = ::openat(m_dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const pid_t self = ::getpid();
    const uid_t me = ::geteuid();
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name(d->d_name);
        long pid = 0;
        if (!name.starts_with(prefix) || !isSerialSuffix(name.substr(prefix.size()), pid)) continue;
        if (pid == self || pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(m_dirfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == me)
            ::unlinkat(m_dirfd, d->d_name, 0);
    }
    ::closedir(dir);
}

bool AtomicFileWriter::openReplacement() {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = temporaryPrefix(m_name);
    removeStaleTemporaries(prefix);
    int err = 0;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_tempName = prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // Private until it is complete: the target's own mode is given just before the rename.
        m_fd = ::openat(m_dirfd, m_tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        err = errno;
        if (m_fd < 0 && err != EEXIST) break;
    }
    if (m_fd < 0) {
        m_tempName.clear();
        if (err == EACCES || err == EPERM || err == EROFS)
            failWith(folderText(m_folder) + " is not writable (" + systemErrorText(false, err) + "), so " +
                     m_target + " cannot be replaced");
        else if (err == ENOENT)
            failWith(folderText(m_folder) + " does not exist");
        else
            fail(err, m_target);
        return false;
    }
    m_slot = registerTemporary(m_dirfd, m_tempName);
    m_buffer.reserve(kBufferSize);
    return true;
}

bool AtomicFileWriter::flush() {
    const char* p = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0 && !failed()) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { // nothing taken without an error would loop for ever: a full disk by another name
            fail(n < 0 ? errno : ENOSPC, m_target);
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        m_written += n;
    }
    m_buffer.clear();
    // The storage starts on what is written while the rest is still being made, so that the sync
    // of commit() waits for little more than the last stretch (a hint: the sync reports any error).
    if (!failed() && !m_straight && m_written - m_writebackFrom >= kWritebackStretch) {
        ::sync_file_range(m_fd, m_writebackFrom, m_written - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
        m_writebackFrom = m_written;
    }
    return !failed();
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (m_fd < 0 || failed()) return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBufferSize) flush();
}

bool AtomicFileWriter::commit() {
    if (m_fd < 0 || failed() || !flush()) {
        if (m_fd < 0 && !failed()) fail(EBADF, m_target);
        discard();
        return false;
    }
    if (m_straight) {
        if (::close(m_fd) != 0 && errno != EINTR) fail(errno, m_target);
        m_fd = -1;
        m_committed = !failed();
        return m_committed;
    }
    struct stat old {};
    if (::fstatat(m_dirfd, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        // Owner and group stay where we may set them (root, or our own group); failing that is
        // harmless. The permissions must stay: a private file must never come back readable.
        [[maybe_unused]] int ignored = ::fchown(m_fd, old.st_uid, old.st_gid);
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) fail(errno, m_target);
    } else if (::fchmod(m_fd, 0666 & ~processUmask()) != 0) {
        fail(errno, m_target);
    }
    if (::fsync(m_fd) != 0 && errno != EINVAL) fail(errno, m_target);
    if (::close(m_fd) != 0 && !failed()) fail(errno, m_target);
    m_fd = -1;
    if (!failed() && ::renameat(m_dirfd, m_tempName.c_str(), m_dirfd, m_name.c_str()) != 0)
        fail(errno, m_target);
    if (failed()) {
        discard();
        return false;
    }
    m_tempName.clear();
    unregisterTemporary(m_slot);
    m_committed = true;
    // Make the rename itself durable.
    if (int dfd = ::openat(m_dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
