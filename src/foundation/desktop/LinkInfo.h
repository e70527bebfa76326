#pragma once
// What the folder walk asks about single entries: where a symbolic link or a mount point leads,
// and how many hard links a file has, with the identity under which it is counted once.
#include "foundation/files/EntryInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The target of a folder link or mount point at path. For a symbolic link (any kind other than
// MountPoint) the readlink text as it stands (a relative target stays relative); for a mount point
// the mount's source from the mount table. "" on failure, with errorText "#code - text (readlink)"
// or "#code - text (mountinfo)"; errorText is "" on success.
std::string folderLinkTarget(const std::string& path, EntryKind kind, std::string& errorText);

// The low and high 32 bits of an inode number, each as a signed 32-bit decimal, joined by "-":
// 4294967295 gives "-1-0", 123456 + 7 * 2^32 gives "123456-7".
std::string hardlinkIdentity(std::uint64_t ino);

// The link count of a stat'ed entry with 1 reported as 0 (so > 0 means hard-linked). identity,
// when given, receives hardlinkIdentity(entry.ino), also for a single link.
int hardlinkCount(const EntryInfo& entry, std::string* identity = nullptr);

// The same for a path (the entry itself, a symbolic link is not followed, nothing is opened).
// When the entry cannot be read: 0, identity unchanged, errorText = text 4071 (not found / not
// reachable) or 4072 (no link count or inode number given back) with path and "#code - text".
int hardlinkCount(const std::string& path, std::string* identity, std::string& errorText);

// The key under which a hard-linked file is counted once: file system and inode, so equal inode
// numbers on two file systems never count as one file.
struct HardlinkKey {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    bool operator==(const HardlinkKey&) const = default;
};

inline HardlinkKey hardlinkKey(const EntryInfo& entry) {
    return {entry.dev, entry.ino};
}

namespace std {
template <> struct hash<HardlinkKey> {
    size_t operator()(const HardlinkKey& k) const noexcept {
        uint64_t h = k.ino * 0x9E3779B97F4A7C15ULL;
        h ^= k.dev + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};
} // namespace std
