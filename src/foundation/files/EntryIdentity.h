#pragma once
// Who an entry is, beyond its place: the device, the inode and the moment it was made. File
// systems hand a freed inode number out again (ext4 does so at once), so a folder removed and made
// again at the same path usually gets the old number; its birth time tells the two apart on the
// file systems that keep one (ext4, xfs, btrfs, tmpfs). A birth time is set when the entry is made
// and nothing a user does changes it later; an entry made again within the same tick of the
// kernel's clock (a few milliseconds) would get the same.
#include "foundation/files/EntryInfo.h"

#include <cstdint>
#include <sys/stat.h>

struct statx;

struct EntryIdentity {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t born = 0; // birth time in nanoseconds since the epoch; 0: the file system keeps none

    bool known() const { return dev != 0 || ino != 0; }
    bool operator==(const EntryIdentity&) const = default;
};

// A file time as one number (nanoseconds since the epoch); 0 when the time is not known.
std::int64_t timeStamp(const FileTime& time);

// Whether `now` is the entry `was` describes: the same device and inode, and, when `was` knows
// its birth time, the same birth time.
bool isSameEntry(const EntryIdentity& was, const EntryIdentity& now);

// The identity a statx record gives (asked for with STATX_INO and STATX_BTIME).
EntryIdentity identityOf(const struct statx& sx);

// lstat of the entry name in dirfd (name "": dirfd itself) with its identity, birth time included,
// from one statx; no link is followed and nothing is mounted. 0, else the errno.
int lookAtEntry(int dirfd, const char* name, struct stat& st, EntryIdentity& identity);
