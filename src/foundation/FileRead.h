#pragma once
// Reading a small file whole: settings, catalogues, /proc entries.
#include <string>

struct stat;

// Reads the regular file at path into data. Returns 0, or the errno of the failing step (EISDIR
// for a folder, EINVAL for any other non-regular file: a FIFO is never waited on). st, when given,
// receives the file's status as it was read.
int readRegularFile(const std::string& path, std::string& data, struct stat* st = nullptr);
