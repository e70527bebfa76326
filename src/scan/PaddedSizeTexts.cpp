/*
 * Formats a byte count for the file list with FormatSize and pads it on the left to a per-unit
 * column width. The work runs inside trap with an empty string as its fallback value.
 */
#include "scan/PaddedSizeTexts.h"

#include "foundation/errors/Trap.h"
#include "foundation/formats/SizeTexts.h"
#include "foundation/text/Utf8Text.h"

std::string paddedFileListSize(std::int64_t size, int unit, bool withUnit, bool padLeft, bool withBytesUnit,
                               const NumberSeparators& separators) {
    return trap({.routine = "List_Files_FormatSize", .module = "frmMain"}, std::string(), [&] {
        static constexpr std::size_t kWidths[] = {15, 17, 13, 9};
        if (unit < SizeBytes || unit > SizeGB) return std::string();
        // For bytes, the unit shows only with both flags set.
        const bool suffix = unit == SizeBytes ? withUnit && withBytesUnit : withUnit;
        std::string text = FormatSize(unit, size, suffix, false, separators);
        const std::size_t width = kWidths[unit];
        // Characters rather than bytes are counted, so multi-byte separators do not shrink the
        // padding. For example, a 7-character text in MB (width 13) gets 6 blanks.
        const std::size_t length = utf8Length(text);
        if (padLeft && length < width) text.insert(0, width - length, ' ');
        return text;
    });
}
