#pragma once
// Reading a file's bytes: settings, catalogues, /proc entries whole; previews in bounded amounts.
#include "foundation/files/UniqueFd.h"

#include <cstdint>
#include <string>

struct stat;

// Opens the regular file at path for reading, following links. What stands there is first only
// looked at, not opened (O_PATH): a device, FIFO or socket is refused before anything of it is
// opened, so no open waits and no device sees one. Only a regular file is then opened, that same
// file (through /proc/self/fd), without waiting and never as a controlling terminal. Returns 0,
// or the errno of the failing step (EISDIR for a folder, EINVAL for any other non-regular file);
// st receives the file's status.
int openRegularFile(const std::string& path, UniqueFd& fd, struct stat& st);

// Reads the regular file at path into data. Returns 0, or the errno of the failing step, with the
// rules of openRegularFile. st, when given, receives the file's status as it was read.
int readRegularFile(const std::string& path, std::string& data, struct stat* st = nullptr);

// What readRegularFileHead does with a file larger than its limit.
enum class LargeFile {
    Cut,   // read the first maxBytes
    Refuse // read nothing and return EFBIG
};

// Reads at most maxBytes from the start of the regular file at path, with the rules and errors of
// readRegularFile. truncated, when given, tells whether bytes were left unread.
int readRegularFileHead(const std::string& path, std::int64_t maxBytes, LargeFile large, std::string& data,
                        bool* truncated = nullptr, struct stat* st = nullptr);
