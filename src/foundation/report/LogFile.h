#pragma once
// Appending one entry to a log: the rule every log follows, the crash report's included. A symbolic
// link in the log's place is followed; what it leads to, like any entry in the log's place, must
// be a regular file. A FIFO or a device is never written: one that stat shows is not even opened,
// and the open itself never waits (O_NONBLOCK) nor takes a terminal (O_NOCTTY), so an entry swapped
// in after the stat is refused too. A missing log is made. Only stat, open, fstat, write and close
// are called, so a signal handler may append this way.
#include <cstddef>
#include <string_view>

// appendToLog's answer when the entry in the log's place is not a regular file, and how the logs
// say it.
inline constexpr int kLogNotARegularFile = -1;
inline constexpr std::string_view kNotARegularFileText = "not a regular file";

// Appends the bytes to the log at path (NUL-terminated). 0 when every byte was written; else the
// errno of the failing call, or kLogNotARegularFile.
int appendToLog(const char* path, std::string_view bytes) noexcept;
