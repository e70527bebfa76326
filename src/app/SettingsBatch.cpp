/*
 * Lets a settings file be rewritten through a temporary copy in the same folder, which is then
 * swapped in by rename. The constructor records the file's permission bits and copies the file to
 * a mkstemp file; on any failure it falls back to the file itself. commit() gives the copy the
 * right permissions and renames it over the file, and the destructor removes a copy that was never
 * committed.
 */
#include "app/SettingsBatch.h"

#include "foundation/Logs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies src into the open file fd; a missing src copies nothing.
bool copyInto(const std::string& src, int fd) {
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing source counts as success with an empty copy, so a batch can also create a new
    // settings file.
    if (in < 0) return errno == ENOENT;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAll(fd, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

} // namespace

SettingsBatch::SettingsBatch(std::string file) : m_file(std::move(file)) {
    struct stat st {};
    if (::stat(m_file.c_str(), &st) == 0) m_mode = static_cast<int>(st.st_mode & 07777);
    std::string pattern = m_file + ".batch-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        LogDebug("SettingsBatch: no copy, writing the file itself", {m_file, std::strerror(errno)});
        return;
    }
    // fsync before close puts the copied bytes on disk before a later rename makes them the file.
    const bool copied = copyInto(m_file, fd) && ::fsync(fd) == 0;
    ::close(fd);
    if (!copied) {
        LogDebug("SettingsBatch: copy failed, writing the file itself", {m_file});
        ::unlink(pattern.c_str());
        return;
    }
    m_copy = pattern;
}

SettingsBatch::~SettingsBatch() {
    if (!m_copy.empty()) ::unlink(m_copy.c_str());
}

bool SettingsBatch::commit() {
    if (m_copy.empty()) return true;
    if (m_mode >= 0) {
        ::chmod(m_copy.c_str(), static_cast<mode_t>(m_mode));
    } else {
        // A new file gets the permissions the user's umask allows, as any created file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(m_copy.c_str(), 0666 & ~mask);
    }
    if (::rename(m_copy.c_str(), m_file.c_str()) != 0) {
        LogDebug("SettingsBatch: rename failed", {m_copy, m_file, std::strerror(errno)});
        return false;
    }
    // Cleared so the destructor does not unlink the path that now names the file itself.
    m_copy.clear();
    return true;
}
