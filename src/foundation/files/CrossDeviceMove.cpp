#include "foundation/files/CrossDeviceMove.h"

#include "foundation/files/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes the folder's entries to the disk (a new name, a removed name).
int syncFolder(int dir) {
    UniqueFd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok()) return errno;
    return ::fsync(fd.get()) == 0 || errno == EINVAL ? 0 : errno;
}

// Copies every byte from in to out. 0 or errno.
int copyData(int in, int out) {
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernelCopy) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
                return errno;
            kernelCopy = false; // not across these file systems: read and write
            buffer.resize(1 << 20);
        }
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (int err = writeAll(out, std::string_view(buffer.data(), static_cast<size_t>(n)))) return err;
    }
}

// Mode, owner and times of the source on the copy. The owner only where this user may give it
// (root, or the same owner); everything else must succeed.
int copyAttributes(int out, const struct stat& st) {
    if (::fchown(out, st.st_uid, st.st_gid) != 0 && errno != EPERM) return errno;
    if (::fchmod(out, st.st_mode & 07777) != 0) return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) return errno;
    return 0;
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file without a name in toDir, or a hidden temporary one when the file system has none of that
// kind. tempName is "" for the nameless file.
int createCopy(int toDir, const char* toName, std::string& tempName) {
    int fd = ::openat(toDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)) {
        tempName.clear();
        return fd;
    }
    static std::atomic<unsigned> counter{0};
    std::string base = std::string(".") + toName;
    if (base.size() > 200) base.resize(200); // room for the suffix within NAME_MAX
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = base + ".move-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::openat(toDir, tempName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the finished copy its name; never replaces an existing entry.
int nameCopy(int fd, const std::string& tempName, int toDir, const char* toName) {
    if (tempName.empty()) {
        if (::linkat(AT_FDCWD, procPath(fd).c_str(), toDir, toName, AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != ENOENT) return errno;
        return ::linkat(fd, "", toDir, toName, AT_EMPTY_PATH) == 0 ? 0 : errno; // no /proc
    }
    if (::renameat2(toDir, tempName.c_str(), toDir, toName, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No exchange flags here: a second name, then the temporary one goes.
    if (::linkat(toDir, tempName.c_str(), toDir, toName, 0) != 0) return errno;
    ::unlinkat(toDir, tempName.c_str(), 0);
    return 0;
}

int copyRegularFile(int fromDir, const char* fromName, const struct stat& st, int toDir, const char* toName) {
    UniqueFd in(::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.ok()) return errno;
    std::string tempName;
    UniqueFd out(createCopy(toDir, toName, tempName));
    if (!out.ok()) return errno;
    int err = copyData(in.get(), out.get());
    if (err == 0) err = copyAttributes(out.get(), st);
    if (err == 0 && ::fsync(out.get()) != 0) err = errno;
    if (err == 0) err = nameCopy(out.get(), tempName, toDir, toName);
    if (err != 0 && !tempName.empty()) ::unlinkat(toDir, tempName.c_str(), 0);
    return err;
}

int copySymbolicLink(int fromDir, const char* fromName, const struct stat& st, int toDir,
                     const char* toName) {
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = ::readlinkat(fromDir, fromName, target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= target.size()) return ENAMETOOLONG; // it grew meanwhile
    target.resize(static_cast<size_t>(n));
    if (::symlinkat(target.c_str(), toDir, toName) != 0) return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(toDir, toName, times, AT_SYMLINK_NOFOLLOW); // the times of a link are a nicety
    return 0;
}

} // namespace

int moveAcrossFileSystems(int fromDir, const char* fromName, int toDir, const char* toName) {
    struct stat st {};
    if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    int err = S_ISREG(st.st_mode)   ? copyRegularFile(fromDir, fromName, st, toDir, toName)
              : S_ISLNK(st.st_mode) ? copySymbolicLink(fromDir, fromName, st, toDir, toName)
                                    : EXDEV;
    if (err != 0) return err;
    if (int syncErr = syncFolder(toDir)) {
        ::unlinkat(toDir, toName, 0);
        return syncErr;
    }
    // The copy is complete and on the disk: only now does the source go. If it cannot, the copy
    // goes instead, so the file exists once, where it was.
    if (::unlinkat(fromDir, fromName, 0) != 0) {
        err = errno;
        ::unlinkat(toDir, toName, 0);
        syncFolder(toDir);
        return err;
    }
    syncFolder(fromDir);
    return 0;
}
