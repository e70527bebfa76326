/*
 * Appends one entry to a log, refusing anything but a regular file both before and after the open.
 */
#include "foundation/report/LogFile.h"

#include "foundation/files/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int appendToLog(const char* path, std::string_view bytes) noexcept {
    struct stat st {};
    // A missing path passes this check and is created by the open.
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return kLogNotARegularFile;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return errno;
    // fstat checks the file that was actually opened.
    int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? kLogNotARegularFile : 0;
    if (error == 0) error = writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}
