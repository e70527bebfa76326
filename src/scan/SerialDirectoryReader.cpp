/*
 * Walks a folder tree on a stack of reusable Level records: openRoot or openRootAt pushes the
 * root, openChild pushes a child opened relative to its parent's descriptor, and close pops one.
 * Each level is listed once when it opens. entry, error and folderKey act on the innermost level
 * only, reopening its descriptor from m_path when limitOpenDescriptors closed it. m_openCount and
 * m_closedBelow track which levels hold descriptors, so every open and close updates both.
 */
#include "scan/SerialDirectoryReader.h"

#include "foundation/files/PathAt.h"
#include "scan/DirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

SerialDirectoryReader::SerialDirectoryReader() : m_direntBuffer(DirentBuffer::kThreadSize) {}

SerialDirectoryReader::~SerialDirectoryReader() {
    // close pops one level per call, so this loop releases every level's descriptor.
    while (m_depth > 0)
        close();
}

SerialDirectoryReader::Level& SerialDirectoryReader::push(const std::string& path) {
    // A Level is allocated once per depth and kept, so its buffers keep their capacity; the
    // unique_ptr keeps its address fixed when m_levels grows.
    if (m_depth == m_levels.size()) m_levels.push_back(std::make_unique<Level>());
    Level& level = *m_levels[m_depth++];
    level.fd = -1;
    level.opened = false;
    level.error = 0;
    // pathLength records this depth's prefix of m_path, so descriptorOf can cut the path back when
    // it reopens the level.
    m_path.assign(path);
    level.pathLength = path.size();
    level.names.clear();
    level.order.clear();
    return level;
}

void SerialDirectoryReader::openRoot(const std::string& path) {
    m_rootFolder.reset();
    openRootLevel(path, openFolderPath(path));
}

void SerialDirectoryReader::openRootAt(int folderFd, const std::string& path) {
    // The O_PATH copy in m_rootFolder is where reopening by path starts. The second openat gives
    // openRootLevel a descriptor of its own, which it closes.
    m_rootFolder.reset(::openat(folderFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    openRootLevel(
        path, m_rootFolder.ok() ? ::openat(m_rootFolder.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
}

// pathFd: the root folder (O_PATH), closed here; -1 with errno set when it could not be opened.
void SerialDirectoryReader::openRootLevel(const std::string& path, int pathFd) {
    // errno is saved before push runs any other code.
    const int openErr = errno;
    Level& level = push(path);
    if (pathFd < 0) {
        // A failed open that left errno at 0 still records an error (EIO), so the level never
        // reads as fine.
        level.error = openErr ? openErr : EIO;
        return;
    }
    int fd = ::openat(pathFd, ".", kListFlags); // the permission to read is checked here
    int err = errno;
    ::close(pathFd);
    adopt(level, fd, err);
}

void SerialDirectoryReader::openChild(std::size_t index, const ListedEntry& entry, const std::string& path) {
    Level& parent = *m_levels[m_depth - 1];
    int parentFd = descriptorOf(parent);
    int parentErr = errno;
    // The name comes from the parent's sorted listing when index lies within it; otherwise the
    // caller's entry supplies it.
    const char* name =
        index < parent.order.size() ? parent.names.data() + parent.order[index] : entry.info.name.c_str();
    Level& level = push(path); // Level objects never move: parent stays valid
    if (parentFd < 0) {
        level.error = parentErr ? parentErr : EIO;
        return;
    }
    // O_NOFOLLOW makes the open fail on a symbolic link unless the entry was listed as a folder
    // link. A name replaced by a link after the listing then fails instead of leading elsewhere.
    const int flags = kListFlags | (entry.info.kind == EntryKind::FolderLink ? 0 : O_NOFOLLOW);
    int fd = ::openat(parentFd, name, flags);
    adopt(level, fd, errno);
}

void SerialDirectoryReader::adopt(Level& level, int fd, int err) {
    if (fd < 0) {
        level.error = err ? err : EIO;
        return;
    }
    level.fd = fd;
    level.opened = true;
    ++m_openCount;
    list(level);
    // Counted first, then limited: with 64 descriptors open, a 65th closes the shallowest open
    // level.
    limitOpenDescriptors();
}

void SerialDirectoryReader::close() {
    if (m_depth == 0) return;
    Level& level = *m_levels[--m_depth];
    if (level.fd >= 0) {
        ::close(level.fd);
        --m_openCount;
    }
    level.fd = -1;
    // Clamping keeps m_closedBelow within the stack, so a level pushed again at this depth, which
    // holds a descriptor, does not count as closed.
    m_closedBelow = std::min(m_closedBelow, m_depth);
    if (m_depth == 0) m_rootFolder.reset();
}

void SerialDirectoryReader::list(Level& level) {
    const int error = listFolderNames(level.fd, m_direntBuffer, level.names, level.order);
    if (error != 0 && level.error == 0) level.error = error;
}

int SerialDirectoryReader::descriptorOf(Level& level) {
    if (level.fd >= 0) return level.fd;
    if (!level.opened) {
        errno = level.error ? level.error : EBADF;
        return -1;
    }
    // Closed to save descriptors: open it again by path (only for lookups of its entries). Only the
    // innermost level is ever asked for. Below a root opened from a descriptor, from that folder.
    const std::size_t rootLength = m_depth > 0 ? m_levels[0]->pathLength : 0;
    int fd = m_rootFolder.ok() ? openFolderPathAt(m_rootFolder.get(),
                                                  m_path.substr(rootLength, level.pathLength - rootLength))
                               : openFolderPath(m_path.substr(0, level.pathLength));
    if (fd < 0) return -1;
    level.fd = fd;
    ++m_openCount;
    // The reopened level lies at m_depth - 1, so the "no descriptor below" index cannot stay above
    // it.
    m_closedBelow = std::min(m_closedBelow, m_depth - 1);
    limitOpenDescriptors();
    return level.fd;
}

void SerialDirectoryReader::limitOpenDescriptors() {
    // Closes the shallowest open levels first; the innermost level always stays open.
    std::size_t i = m_closedBelow;
    // i + 1 < m_depth keeps the innermost level open; the loop stops once the count is back at the
    // limit.
    for (; m_openCount > kMaxOpenFolders && i + 1 < m_depth; ++i) {
        Level& level = *m_levels[i];
        if (level.fd >= 0) {
            ::close(level.fd);
            level.fd = -1;
            --m_openCount;
        }
    }
    m_closedBelow = i;
}

std::size_t SerialDirectoryReader::entryCount() const {
    return m_depth ? m_levels[m_depth - 1]->order.size() : 0;
}

const ListedEntry* SerialDirectoryReader::entry(std::size_t index) {
    if (m_depth == 0) return nullptr;
    Level& level = *m_levels[m_depth - 1];
    if (index >= level.order.size()) return nullptr;
    int fd = descriptorOf(level);
    if (fd < 0) {
        // A failed reopen becomes the level's error unless an earlier one is already kept.
        if (level.error == 0) level.error = errno ? errno : EBADF;
        return nullptr;
    }
    const char* name = level.names.data() + level.order[index];
    int err = 0;
    // level.current is reused, so the returned pointer's entry is overwritten by the next entry
    // call at this depth.
    if (!describeEntry(fd, name, level.current, err)) {
        if (err != ENOENT && level.error == 0) level.error = err; // ENOENT: gone since the listing
        return nullptr;
    }
    return &level.current;
}

int SerialDirectoryReader::error() const {
    return m_depth ? m_levels[m_depth - 1]->error : 0;
}

HardlinkKey SerialDirectoryReader::folderKey() {
    if (m_depth == 0) return {};
    int fd = descriptorOf(*m_levels[m_depth - 1]);
    struct stat st;
    // Without a level, or when fstat fails, an empty key is returned.
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}
