#include "scan/DirectoryListing.h"

#include "foundation/files/EntryStat.h"
#include "foundation/files/FolderNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

// The link text of `name` in dirfd into out, reusing its capacity. False (out empty) on failure.
bool readLinkInto(int dirfd, const char* name, std::string& out) {
    std::size_t room = std::max<std::size_t>(out.capacity(), 256);
    for (;;) {
        out.resize(room);
        ssize_t n = ::readlinkat(dirfd, name, out.data(), room);
        if (n < 0) {
            out.clear();
            return false;
        }
        if (static_cast<std::size_t>(n) < room) {
            out.resize(static_cast<std::size_t>(n));
            return true;
        }
        room *= 2; // may have been cut: read again with more room
    }
}

// Names sorted by 12 of their bytes at a time, held beside their offsets (16 bytes a name): most
// comparisons then touch neither the names nor strcmp, also where many names share a long start
// (the pages of one program in a manual section). A name shorter than that is padded with zero
// bytes, which sort before every byte a name can hold, as its end does in strcmp.
struct KeyedName {
    std::uint64_t high;
    std::uint32_t low;
    std::uint32_t offset;
};

constexpr std::size_t kKeyBytes = 12;
constexpr std::size_t kKeyedSortFrom = 16; // fewer names: strcmp alone is as fast

// The key of the name's bytes from `from` on; the name holds at least that many bytes.
void keyAt(const char* text, std::size_t from, KeyedName& k) {
    const auto* name = reinterpret_cast<const unsigned char*>(text + k.offset + from);
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    std::size_t i = 0;
    for (; i < 8 && name[i]; ++i)
        high |= std::uint64_t{name[i]} << (8 * (7 - i));
    if (i == 8)
        for (; i < kKeyBytes && name[i]; ++i)
            low |= std::uint32_t{name[i]} << (8 * (11 - i));
    k.high = high;
    k.low = low;
}

// Sorts names that share their first `from` bytes by the rest: by the key of the next 12 bytes,
// then each run of names with the same key by the bytes after it. A key whose last byte is zero
// ends its names, so a run of it holds one name (a folder lists a name once).
void sortKeyed(const char* text, KeyedName* begin, KeyedName* end, std::size_t from) {
    if (end - begin < static_cast<std::ptrdiff_t>(kKeyedSortFrom)) {
        std::sort(begin, end, [text, from](const KeyedName& a, const KeyedName& b) {
            return std::strcmp(text + a.offset + from, text + b.offset + from) < 0;
        });
        return;
    }
    for (KeyedName* k = begin; k != end; ++k)
        keyAt(text, from, *k);
    std::sort(begin, end, [](const KeyedName& a, const KeyedName& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    });
    for (KeyedName* run = begin; run != end;) {
        KeyedName* next = run + 1;
        while (next != end && next->high == run->high && next->low == run->low)
            ++next;
        if (next - run > 1 && (run->low & 0xFF) != 0) sortKeyed(text, run, next, from + kKeyBytes);
        run = next;
    }
}

// Sorts the offsets [begin, end) into names by the bytes of the names (strcmp's order).
void sortByName(const char* text, std::uint32_t* begin, std::uint32_t* end) {
    const auto n = static_cast<std::size_t>(end - begin);
    if (n < kKeyedSortFrom) {
        std::sort(begin, end, [text](std::uint32_t a, std::uint32_t b) {
            return std::strcmp(text + a, text + b) < 0; // strcmp compares bytes as unsigned
        });
        return;
    }
    std::vector<KeyedName> keyed(n);
    for (std::size_t i = 0; i < n; ++i)
        keyed[i].offset = begin[i];
    sortKeyed(text, keyed.data(), keyed.data() + n, 0);
    for (std::size_t i = 0; i < n; ++i)
        begin[i] = keyed[i].offset;
}

// Room for `more` elements after those v holds, growing as push_back would.
template <class T> void growFor(std::vector<T>& v, std::size_t more) {
    if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

// Calls f(record, length of its name) for every record of a getdents64 batch of n bytes but "."
// and "..".
template <class F> void forEachName(const char* batch, ssize_t n, F f) {
    for (ssize_t pos = 0; pos < n;) {
        const auto* d = reinterpret_cast<const struct dirent64*>(batch + pos);
        pos += d->d_reclen;
        if (!isDotOrDotDot(d->d_name)) f(d, std::strlen(d->d_name));
    }
}

// Rooms of reading threads kept for the next ones: the walk's and its workers', and a few more.
constexpr std::size_t kKeptThreadRooms = 24;

MappedPagesPool& threadRooms() {
    // Never destroyed: a thread may still give its room back while the statics are destroyed.
    static auto* const pool = new MappedPagesPool(DirentBuffer::kThreadSize, 0, kKeptThreadRooms);
    return *pool;
}

} // namespace

void DirentBuffer::allocate(std::size_t size) {
    MappedPages pages = size == kThreadSize ? threadRooms().take() : MappedPages(size);
    if (!pages.ok()) throw std::bad_alloc();
    release();
    m_pages = std::move(pages);
}

void DirentBuffer::release() {
    threadRooms().giveBack(std::move(m_pages)); // room of any other size is unmapped
}

int listFolderNames(int fd, const DirentBuffer& buffer, std::vector<char>& names,
                    std::vector<std::uint32_t>& order) {
    const std::size_t first = order.size();
    int error = 0;
    for (;;) {
        ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        // Room for every name of the batch at once, as much as they take: a listing read ahead
        // keeps its room while it waits for the walk, and records are twice as long as most names.
        std::size_t count = 0;
        std::size_t bytes = 0;
        forEachName(buffer.data(), n, [&](const struct dirent64*, std::size_t length) {
            ++count;
            bytes += length + 2; // the type before it and the NUL after it
        });
        growFor(names, bytes);
        growFor(order, count);
        forEachName(buffer.data(), n, [&](const struct dirent64* d, std::size_t length) {
            names.push_back(static_cast<char>(d->d_type));
            order.push_back(static_cast<std::uint32_t>(names.size()));
            names.insert(names.end(), d->d_name, d->d_name + length + 1);
        });
    }
    sortByName(names.data(), order.data() + first, order.data() + order.size());
    return error;
}

bool describeEntry(int dirfd, const char* name, ListedEntry& out, int& err) {
    if (!describeEntryFacts(dirfd, name, out, err)) return false;
    out.info.name.assign(name); // the buffer is reused: no allocation per entry
    return true;
}

bool describeEntryFacts(int dirfd, const char* name, ListedEntry& out, int& err) {
    LinkTarget target;
    if (!statEntryFacts(dirfd, name, out.info, err, &target)) return false;
    switch (out.info.kind) {
    case EntryKind::FolderLink:
        readLinkInto(dirfd, name, out.target);
        out.folderKey = {target.dev, target.ino};
        break;
    case EntryKind::Folder:
    case EntryKind::MountPoint:
        out.target.clear();
        out.folderKey = {out.info.dev, out.info.ino};
        break;
    case EntryKind::File:
        out.target.clear();
        out.folderKey = {};
        break;
    }
    return true;
}
