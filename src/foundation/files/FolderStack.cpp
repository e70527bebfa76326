/*
 * Keeps the stack of folders a walk is inside. push lists a folder's entries once into a packed
 * string, next hands them out from the deepest level, and pop leaves that level, opening the level
 * above again through ".." when it had given up its descriptor. One read buffer serves every
 * listing, because each level copies out the names it keeps.
 */
#include "foundation/files/FolderStack.h"

#include "foundation/files/FolderNames.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t kBufferSize = 32 * 1024;

} // namespace

FolderStack::FolderStack() : m_buffer(kBufferSize) {}

int FolderStack::push(int fd, std::string name, dev_t dev, ino_t ino) {
    if (m_depth == m_levels.size()) m_levels.emplace_back();
    Level& level = m_levels[m_depth++];
    level.fd.reset(fd);
    level.name = std::move(name);
    level.dev = dev;
    level.ino = ino;
    level.next = 0;
    const int err = list(level);
    // Give up the shallowest descriptors; the deepest level always keeps its own.
    while (openDescriptors() > kMaxOpen) {
        // E.g. entering a 65th level with none given up yet: level 0 closes, m_firstOpen becomes
        // 1, and 64 stay open.
        m_levels[m_firstOpen].fd.reset();
        ++m_firstOpen;
    }
    return err;
}

int FolderStack::list(Level& level) {
    level.names.clear();
    for (;;) {
        const ssize_t n = ::getdents64(level.fd.get(), m_buffer.data(), m_buffer.size());
        if (n == 0) return 0;
        if (n < 0) {
            // A read cut short by a signal is simply repeated; any other error ends the listing
            // with the names packed so far.
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(m_buffer.data() + at);
            at += d->d_reclen;
            if (isDotOrDotDot(d->d_name)) continue;
            // Entry "ab" of type DT_DIR takes four bytes: the type, 'a', 'b' and a NUL.
            level.names += static_cast<char>(d->d_type);
            level.names.append(d->d_name);
            level.names += '\0';
        }
    }
}

const char* FolderStack::next(unsigned char& type) {
    Level& level = m_levels[m_depth - 1];
    if (level.next >= level.names.size()) return nullptr;
    type = static_cast<unsigned char>(level.names[level.next]);
    const char* name = level.names.data() + level.next + 1;
    // Skips the type byte, the name and its NUL: 2 + 2 for "ab".
    level.next += 2 + std::strlen(name);
    return name;
}

int FolderStack::pop() {
    if (m_depth == 0) return 0;
    int err = 0;
    // Only the level that becomes the deepest is opened again; shallower given-up levels wait
    // until the walk returns to them.
    if (m_depth >= 2 && !m_levels[m_depth - 2].fd.ok()) {
        Level& above = m_levels[m_depth - 2];
        UniqueFd fd(::openat(m_levels[m_depth - 1].fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!fd.ok()) {
            err = errno ? errno : EBADF;
        } else if (::fstat(fd.get(), &st) != 0) {
            err = errno;
        } else if (st.st_dev != above.dev || st.st_ino != above.ino) {
            err = ESTALE; // moved away meanwhile: its ".." leads elsewhere
        } else {
            above.fd = std::move(fd);
            // Before this, m_firstOpen was m_depth - 1; with the level above open again, the open
            // range starts there.
            m_firstOpen = m_depth - 2;
        }
    }
    Level& level = m_levels[--m_depth];
    level.fd.reset();
    level.names.clear();
    // Keeps m_firstOpen at most m_depth so openDescriptors cannot wrap, e.g. after a failed reopen
    // left the new deepest level without a descriptor.
    if (m_firstOpen > m_depth) m_firstOpen = m_depth;
    return err;
}

void FolderStack::clear() {
    while (m_depth > 0)
        m_levels[--m_depth].fd.reset();
    m_firstOpen = 0;
}
