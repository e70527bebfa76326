#pragma once
// Fills an entry record from statx on the entry itself: a symbolic link is described as the link
// (only its kind looks at the target), a mount point as the mounted folder, and nothing is opened
// (opening a FIFO would block).
#include "foundation/files/EntryInfo.h"

#include <string>

struct statx;

// The folder a symbolic link leads to, as statEntry saw it when it looked through the link.
struct LinkTarget {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
};

// The entry `name` inside the folder open as dirfd (AT_FDCWD: the working folder). True on
// success; false with err = errno (out is then unspecified). linkTarget, when given, receives the
// identity of the folder a link to a folder leads to (the one look through the link gives it).
bool statEntry(int dirfd, const char* name, EntryInfo& out, int& err, LinkTarget* linkTarget = nullptr);
// The same, but out.name is left as it is: for a caller that keeps the names elsewhere.
bool statEntryFacts(int dirfd, const char* name, EntryInfo& out, int& err, LinkTarget* linkTarget = nullptr);

// The same for a whole path, of any length; a trailing "/" is ignored. out.name is the last
// component ("/" for the root).
bool statPath(const std::string& path, EntryInfo& out, int& err);

// The birth time of a statx record. None when the file system does not report one, and none when
// it reports the epoch itself: some file systems set the mask bit for inodes that keep no birth
// time and leave the field zero, which would show as 1 January 1970.
FileTime statxBirthTime(const struct statx& sx);
