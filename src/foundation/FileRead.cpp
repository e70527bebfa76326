/*
 * Reads a regular file whole through one descriptor, so the type check and the read refer to the
 * same file, and refuses folders and other non-regular files before reading anything.
 */
#include "foundation/FileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int readRegularFile(const std::string& path, std::string& data, struct stat* stOut) {
    data.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err == 0) {
        // The size is only a reservation hint. The loop reads until read returns 0, so a file that
        // reports size 0, such as a /proc entry, is still read whole.
        data.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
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
    if (err == 0 && stOut) *stOut = st;
    return err;
}
