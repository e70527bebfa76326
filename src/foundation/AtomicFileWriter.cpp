/*
 * Replaces a file in one step. open creates a new temporary file in the target's folder, write
 * buffers bytes and flushes them in 64 KiB runs, and commit makes the result durable. commit
 * flushes the rest, carries over the old file's owner and permissions, syncs, closes and renames
 * the temporary file over the target. Only the first error is kept, and any later step does
 * nothing after a failure. A failed commit, or a writer destroyed without commit, removes the
 * temporary file, so the target is either untouched or fully replaced. The calls must come in that
 * order: open, any number of writes, then commit.
 */
#include "foundation/AtomicFileWriter.h"

#include "foundation/FileOperations.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bytes gathered before a write call; also the flush threshold.
constexpr std::size_t kBufferSize = 64 * 1024;
} // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : m_target(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (!m_committed) discard();
}

void AtomicFileWriter::fail(int code, const std::string& path) {
    // Keeps the first error; later failures are usually consequences of it.
    if (m_error.empty()) m_error = GetAPIErrorText(true, code) + " (" + path + ")";
}

void AtomicFileWriter::discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool AtomicFileWriter::open() {
    // Shared by every writer in the process, so concurrent writers to one target get different
    // names.
    static std::atomic<unsigned> counter{0};
    std::size_t slash = m_target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    struct stat st {};
    // An empty base name, as in a target ending in a slash, or an existing directory fails with
    // EISDIR.
    if (base.empty() || (::stat(m_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        fail(EISDIR, m_target);
        return false;
    }
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        // For example, target /a/b.txt in process 42 with counter 7 gives /a/.b.txt.tmp-42-7, a
        // hidden file in the same folder, so the rename stays within one file system.
        m_temp = folder + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL never reuses an existing file. EEXIST moves on to the next counter value, up to
        // 100 tries, and any other error stops at once.
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        int code = errno;
        m_temp.clear();
        fail(code, m_target);
        return false;
    }
    m_buffer.reserve(kBufferSize);
    return true;
}

bool AtomicFileWriter::flush() {
    const char* p = m_buffer.data();
    std::size_t left = m_buffer.size();
    // Partial writes advance through the buffer, and EINTR retries. A failure stops the loop.
    while (left > 0 && !failed()) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, m_target);
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Cleared even after a failure; the bytes are dropped and the error stays recorded.
    m_buffer.clear();
    return !failed();
}

void AtomicFileWriter::write(std::string_view bytes) {
    // Writes before a successful open or after a failure are dropped silently. The error surfaces
    // at commit.
    if (m_fd < 0 || failed()) return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBufferSize) flush();
}

bool AtomicFileWriter::commit() {
    if (m_fd < 0 || failed() || !flush()) {
        // Committing without an open file records EBADF, so the caller still gets an error text.
        if (m_fd < 0 && !failed()) fail(EBADF, m_target);
        discard();
        return false;
    }
    struct stat old {};
    if (::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Owner and group stay where we may set them (root, or our own group); failing that is
        // harmless. The permissions must stay: a private file must never come back readable.
        [[maybe_unused]] int ignored = ::fchown(m_fd, old.st_uid, old.st_gid);
        // Mode bits are masked to permissions, setuid, setgid and sticky.
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) fail(errno, m_target);
    }
    // EINVAL is ignored, since that error means the file does not support syncing.
    if (::fsync(m_fd) != 0 && errno != EINVAL) fail(errno, m_target);
    if (::close(m_fd) != 0 && !failed()) fail(errno, m_target);
    m_fd = -1;
    // The rename happens only when nothing failed, so a partly written file never replaces the
    // target.
    if (!failed() && ::rename(m_temp.c_str(), m_target.c_str()) != 0) fail(errno, m_target);
    if (failed()) {
        discard();
        return false;
    }
    // Cleared so the temporary name, which the target now holds, can never be unlinked by discard.
    m_temp.clear();
    m_committed = true;
    // Make the rename itself durable.
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash + 1);
    // The folder's sync result is ignored; the file itself is already in place, and commit reports
    // success.
    if (int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
