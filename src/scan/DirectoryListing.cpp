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

// Names sorted by their first 12 bytes held beside their offsets (16 bytes a name): most
// comparisons then touch neither the names nor strcmp. A name shorter than that is padded with zero
// bytes, which sort before every byte a name can hold, as its end does in strcmp.
struct KeyedName {
    std::uint64_t high;
    std::uint32_t low;
    std::uint32_t offset;
};

constexpr std::size_t kKeyedSortFrom = 16; // fewer names: strcmp alone is as fast

KeyedName keyOf(const char* text, std::uint32_t offset) {
    const auto* name = reinterpret_cast<const unsigned char*>(text + offset);
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    std::size_t i = 0;
    for (; i < 8 && name[i]; ++i)
        high |= std::uint64_t{name[i]} << (8 * (7 - i));
    if (i == 8)
        for (; i < 12 && name[i]; ++i)
            low |= std::uint32_t{name[i]} << (8 * (11 - i));
    return {high, low, offset};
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
    std::vector<KeyedName> keyed;
    keyed.reserve(n);
    for (const std::uint32_t* o = begin; o != end; ++o)
        keyed.push_back(keyOf(text, *o));
    std::sort(keyed.begin(), keyed.end(), [text](const KeyedName& a, const KeyedName& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return std::strcmp(text + a.offset, text + b.offset) < 0;
    });
    for (std::size_t i = 0; i < n; ++i)
        begin[i] = keyed[i].offset;
}

} // namespace

int listFolderNames(int fd, std::vector<char>& buffer, std::vector<char>& names,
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
        for (ssize_t pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + pos);
            pos += d->d_reclen;
            if (isDotOrDotDot(d->d_name)) continue;
            const std::size_t length = std::strlen(d->d_name);
            names.push_back(static_cast<char>(d->d_type));
            order.push_back(static_cast<std::uint32_t>(names.size()));
            names.insert(names.end(), d->d_name, d->d_name + length + 1);
        }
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
