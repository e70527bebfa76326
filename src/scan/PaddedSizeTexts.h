#pragma once
// Byte counts in the unit of one view, optionally with the unit and filled with blanks on the left
// to a fixed width per unit, so that such texts line up in a column:
//   unit 0: "###,###,##0" and " Bytes" (only with withUnit and withBytesUnit), width 15
//   unit 1, 2, 3: the count / 1024, 2^20, 2^30 with "###,##0.00" and " KB", " MB", " GB"
//                 (with withUnit), widths 17, 13, 9
//   any other unit: "".
// The width counts characters, not bytes; a longer text is never cut.
#include "foundation/text/NumberFormat.h"

#include <cstdint>
#include <string>

// For the file list's unit (FileSizeFormatFiles).
std::string paddedFileListSize(std::int64_t size, int unit, bool withUnit, bool padLeft, bool withBytesUnit,
                               const NumberSeparators& separators = programSeparators());
