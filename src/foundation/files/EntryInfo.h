#pragma once
// What the folder walk and the file list know of one directory entry, taken from statx on the
// entry itself (never following a symbolic link, never opening the entry).
#include <cstdint>
#include <string>

// Attribute bits in the classic attribute-word layout; made from Linux facts by statEntry.
enum FileAttribute : std::uint32_t {
    AttrReadOnly = 0x1,      // owner has no write permission
    AttrHidden = 0x2,        // name starts with "."
    AttrSystem = 0x4,        // never set here
    AttrDirectory = 0x10,    // a folder (also a symbolic link to a folder)
    AttrArchive = 0x20,      // never set here
    AttrNormal = 0x80,       // never set here
    AttrTemporary = 0x100,   // never set here
    AttrSparse = 0x200,      // fewer blocks than the size needs
    AttrReparse = 0x400,     // symbolic link or mount point
    AttrCompressed = 0x800,  // STATX_ATTR_COMPRESSED
    AttrOffline = 0x1000,    // never set here
    AttrNotIndexed = 0x2000, // never set here
    AttrEncrypted = 0x4000,  // STATX_ATTR_ENCRYPTED
};

// A point in time as the file system gives it: seconds since the epoch (UTC) and nanoseconds.
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool valid = false; // false: the file system does not keep this time (e.g. no birth time)
};

enum class EntryKind : std::uint8_t {
    File,       // anything that is not a folder: regular file, FIFO, socket, device, link to a non-folder
    Folder,     // a real folder
    FolderLink, // a symbolic link whose target is a folder
    MountPoint, // a folder that is the root of another mounted file system
};

struct EntryInfo {
    std::string name; // last path component, byte-exact
    EntryKind kind = EntryKind::File;
    std::int64_t size = 0; // the entry's own st_size (a link: the length of its target text)
    FileTime writeTime;
    FileTime birthTime;
    FileTime accessTime;
    std::uint32_t attributes = 0; // FileAttribute bits
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::uint32_t nlink = 0;
};
