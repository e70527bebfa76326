/*
 * Opens folders with O_PATH for the *at() calls. A path shorter than the chunk limit goes to one
 * openat; a longer one is opened chunk by chunk at slashes, each chunk relative to the descriptor
 * of the one before. PathAt splits a path into its holding folder and last component and opens
 * that folder.
 */
#include "foundation/files/PathAt.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// Longest chunk handed to one openat; leaves room for the terminating NUL.
constexpr size_t kChunk = PATH_MAX - 2;
} // namespace

int openFolderPath(const std::string& folder) {
    if (folder.empty()) {
        errno = EINVAL;
        return -1;
    }
    return openFolderPathAt(AT_FDCWD, folder);
}

int openFolderPathAt(int dirfd, const std::string& folder) {
    // A NUL would cut c_str() short and open a different path.
    if (folder.find('\0') != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    // The empty path becomes ".", dirfd's own folder.
    if (folder.size() < kChunk) return ::openat(dirfd, folder.empty() ? "." : folder.c_str(), kFolderFlags);

    // An absolute path starts again at "/", and dirfd is then not used.
    int cur = folder[0] == '/' ? ::open("/", kFolderFlags) : ::openat(dirfd, ".", kFolderFlags);
    if (cur < 0) return -1;
    size_t pos = 0;
    while (pos < folder.size() && folder[pos] == '/')
        ++pos;
    while (pos < folder.size()) {
        size_t end = folder.size();
        if (end - pos > kChunk) {
            // Ends the chunk at the last slash within kChunk bytes, so every chunk stays under
            // PATH_MAX (4094 bytes when PATH_MAX is 4096).
            end = folder.rfind('/', pos + kChunk);
            if (end == std::string::npos || end <= pos) { // one component longer than a path may be
                ::close(cur);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        std::string chunk = folder.substr(pos, end - pos);
        int next = ::openat(cur, chunk.c_str(), kFolderFlags);
        // errno is saved before close, which may overwrite it.
        int err = errno;
        ::close(cur);
        if (next < 0) {
            errno = err;
            return -1;
        }
        cur = next;
        pos = end;
        while (pos < folder.size() && folder[pos] == '/')
            ++pos;
    }
    return cur;
}

int changeModeOfFd(int fd, unsigned mode) {
    if (::fchmod(fd, mode) == 0) return 0;
    // Only EBADF, which O_PATH descriptors give, goes on to the /proc path; other errors are
    // returned at once.
    if (errno != EBADF) return -1;
    // O_PATH descriptors refuse fchmod; their /proc link reaches the same inode.
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::chmod(proc.c_str(), mode);
}

PathAt::PathAt(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        m_error = EINVAL;
        return;
    }
    size_t end = path.size();
    // Trailing slashes go, but one is kept: "///" becomes "/".
    while (end > 1 && path[end - 1] == '/')
        --end;
    std::string_view p(path.data(), end);
    if (p == "/") {
        m_folder = "/";
        m_name = ".";
    } else {
        size_t slash = p.rfind('/');
        if (slash == std::string_view::npos) {
            m_folder = ".";
            m_name = std::string(p);
        } else {
            m_name = std::string(p.substr(slash + 1));
            size_t folderEnd = slash;
            // Collapses repeated slashes: "a//b" gives folder "a" and name "b"; "/b" gives folder
            // "/".
            while (folderEnd > 0 && p[folderEnd - 1] == '/')
                --folderEnd;
            m_folder = folderEnd == 0 ? std::string("/") : std::string(p.substr(0, folderEnd));
        }
    }
    m_fd = openFolderPath(m_folder);
    // EIO is used when open failed but left errno 0, so ok() is false whenever m_fd is negative.
    if (m_fd < 0) m_error = errno ? errno : EIO;
}

PathAt::~PathAt() {
    if (m_fd >= 0) ::close(m_fd);
}
