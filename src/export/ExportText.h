#pragma once
// What the tree export and the list export share: the result of an export, the file they write
// (through the atomic writer: a failed export leaves the old file, or none, behind), the delimiters,
// CSV quoting and how a text is shown in a file. UTF-8, lines end in CR LF, no byte-order mark.
#include "foundation/files/AtomicFileWriter.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class ExportStatus {
    Written,
    NoFileName,    // no file name given and none chosen
    NoRows,        // nothing to write: no rows, or no selected row to start from
    BadLevelCount, // the count box holds no number
    Failed,        // the file could not be created or written; the error tells why
};

struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    std::string error; // when not written: a one-line reason
    bool written() const { return status == ExportStatus::Written; }
};

// Writes fileName: lines(file) writes the text into the AtomicFileWriter (it may stop early when
// file.failed()); the file replaces the old one only when everything was written. A text that a
// trap left empty because memory ran out (memoryShortfalls) is not everything: then the old file
// stays.
ExportResult writeExportFile(const std::string& fileName,
                             const std::function<void(AtomicFileWriter&)>& lines);

// The text between fields: 0 ",", 1 ";", 2 Tab, 3 " "; any other index ",".
std::string delimiterText(int index);
// True when the name ends in ".txt" in any case.
bool isTxtExportName(std::string_view fileName);
// A text as an export shows it: bytes that are no part of a valid UTF-8 character become U+FFFD;
// for TXT also control characters are escaped ("\n", "\r", "\t", "\x1B", "\u0085") and "\" is
// written "\\", so every line is one row. The export shows names, not byte-exact paths.
std::string shownPath(std::string_view path, bool txt);
// Whether shownPath gives the path as it is (the usual case, which then needs no copy).
bool shownAsItIs(std::string_view path, bool txt);
// The text in double quotes, each double quote in it doubled.
std::string csvQuote(std::string_view text);
void appendCsvQuoted(std::string& out, std::string_view text); // the same, appended
