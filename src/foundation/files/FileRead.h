#pragma once
// Reading a file's bytes: settings, catalogues, /proc entries whole; previews in bounded amounts.
#include <cstdint>
#include <string>

struct stat;

// Reads the regular file at path into data. Returns 0, or the errno of the failing step (EISDIR
// for a folder, EINVAL for any other non-regular file: a FIFO is never waited on). st, when given,
// receives the file's status as it was read.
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
