#pragma once
// The two steps of reading a folder that every directory reader shares, so that readers differ only
// in when and on which thread they run: listing the names of an open folder in byte order, and
// describing one entry the way the walk sees it.
#include "foundation/files/MappedPages.h"
#include "scan/DirectoryReader.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Room for getdents64 to write a folder's records into, in pages of its own: only what the calls
// write is ever touched, so a thread's room for a large batch costs memory only once a large folder
// fills it.
class DirentBuffer {
public:
    // The room of a reading thread. Room of this size is kept for the next threads when one ends:
    // a scan's readers end all at once, and each unmap would stop every processor the program runs on.
    static constexpr std::size_t kThreadSize = 64 * 1024;

    DirentBuffer() = default;
    explicit DirentBuffer(std::size_t size) { allocate(size); }
    ~DirentBuffer() { release(); }
    DirentBuffer(const DirentBuffer&) = delete;
    DirentBuffer& operator=(const DirentBuffer&) = delete;
    // Throws std::bad_alloc when memory runs out (the room is then as it was).
    void allocate(std::size_t size);
    char* data() const { return m_pages.data(); }
    std::size_t size() const { return m_pages.size(); }

private:
    void release();
    MappedPages m_pages;
};

// Reads every name of the folder open as fd with getdents64 ("." and ".." left out) into names
// (NUL-terminated, appended) and their offsets into order (appended, then sorted by name bytes).
// The byte before each name is its d_type as getdents64 gave it (entryTypeAt). buffer is scratch
// space for getdents64 and must not be empty. Returns 0, or the errno that ended the listing early
// (the names read until then are kept).
int listFolderNames(int fd, const DirentBuffer& buffer, std::vector<char>& names,
                    std::vector<std::uint32_t>& order);

// The d_type (DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN, ...) of the name at this offset of names.
inline unsigned char entryTypeAt(const std::vector<char>& names, std::uint32_t offset) {
    return static_cast<unsigned char>(names[offset - 1]);
}

// Describes the entry `name` of the folder open as dirfd into out, reusing out's buffers: statEntry
// (which gives a folder link's (dev, ino) of the folder it leads to), then for a folder link its
// link text. False with
// err = errno when the entry could not be described (ENOENT: it vanished since the listing).
bool describeEntry(int dirfd, const char* name, ListedEntry& out, int& err);
// The same, but out.info.name is left as it is: for a reader that keeps the names of a folder in
// one buffer, so that an entry holds no name of its own to allocate and free.
bool describeEntryFacts(int dirfd, const char* name, ListedEntry& out, int& err);
