#include "foundation/files/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

int readRegularFile(const std::string& path, std::string& data, struct stat* st) {
    return readRegularFileHead(path, std::numeric_limits<std::int64_t>::max(), LargeFile::Cut, data, nullptr,
                               st);
}

int readRegularFileHead(const std::string& path, std::int64_t maxBytes, LargeFile large, std::string& data,
                        bool* truncated, struct stat* stOut) {
    data.clear();
    if (truncated) *truncated = false;
    if (maxBytes < 0) maxBytes = 0;
    // Non-blocking, so that opening a FIFO returns at once; only a regular file is then read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (large == LargeFile::Refuse && st.st_size > maxBytes)
        err = EFBIG;
    if (err == 0) {
        data.reserve(static_cast<size_t>(std::clamp<std::int64_t>(st.st_size, 0, maxBytes)));
        char buf[65536];
        // The size may change while it is read: the limit and the end of the file decide.
        for (;;) {
            const std::int64_t room = maxBytes - static_cast<std::int64_t>(data.size());
            if (room <= 0) {
                // One byte more tells whether anything was left out.
                char probe;
                ssize_t n;
                do
                    n = ::read(fd, &probe, 1);
                while (n < 0 && errno == EINTR);
                if (n > 0 && large == LargeFile::Refuse) err = EFBIG;
                if (n > 0 && truncated) *truncated = true;
                break;
            }
            ssize_t n = ::read(fd, buf, static_cast<size_t>(std::min<std::int64_t>(room, sizeof buf)));
            if (n < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            if (n == 0) break;
            data.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (err != 0) data.clear();
    if (err == 0 && stOut) *stOut = st;
    return err;
}
