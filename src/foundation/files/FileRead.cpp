#include "foundation/files/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int notRegularError(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

} // namespace

int openRegularFile(const std::string& path, UniqueFd& fd, struct stat& st) {
    fd.reset();
    const UniqueFd place(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!place.ok()) return errno;
    if (::fstat(place.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return notRegularError(st);
    // The file looked at, opened for reading; a link put in its place meanwhile changes nothing.
    UniqueFd opened(::open(("/proc/self/fd/" + std::to_string(place.get())).c_str(), kReadFlags));
    if (!opened.ok() && errno == ENOENT) // no /proc: by its name, and then it must be the same file
        opened.reset(::open(path.c_str(), kReadFlags));
    if (!opened.ok()) return errno;
    struct stat now {};
    if (::fstat(opened.get(), &now) != 0) return errno;
    if (!S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino) return EINVAL;
    st = now;
    fd = std::move(opened);
    return 0;
}

int readRegularFile(const std::string& path, std::string& data, struct stat* st) {
    return readRegularFileHead(path, std::numeric_limits<std::int64_t>::max(), LargeFile::Cut, data, nullptr,
                               st);
}

int readRegularFileHead(const std::string& path, std::int64_t maxBytes, LargeFile large, std::string& data,
                        bool* truncated, struct stat* stOut) {
    data.clear();
    if (truncated) *truncated = false;
    if (maxBytes < 0) maxBytes = 0;
    UniqueFd fd;
    struct stat st {};
    int err = openRegularFile(path, fd, st);
    if (err == 0 && large == LargeFile::Refuse && st.st_size > maxBytes) err = EFBIG;
    if (err == 0) {
        data.reserve(static_cast<size_t>(std::clamp<std::int64_t>(st.st_size, 0, maxBytes)));
        char buf[65536];
        // The size may change while it is read: the limit and the end of the file decide.
        for (;;) {
            const std::int64_t room = maxBytes - static_cast<std::int64_t>(data.size());
            if (room <= 0) {
                // One byte more tells whether anything was left out, when that is asked.
                if (!truncated && large == LargeFile::Cut) break;
                char probe;
                ssize_t n;
                do
                    n = ::read(fd.get(), &probe, 1);
                while (n < 0 && errno == EINTR);
                if (n > 0 && large == LargeFile::Refuse) err = EFBIG;
                if (n > 0 && truncated) *truncated = true;
                break;
            }
            ssize_t n = ::read(fd.get(), buf, static_cast<size_t>(std::min<std::int64_t>(room, sizeof buf)));
            if (n < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            if (n == 0) break;
            data.append(buf, static_cast<size_t>(n));
        }
    }
    if (err != 0) data.clear();
    if (err == 0 && stOut) *stOut = st;
    return err;
}
