/*
 * Derives size cells by key from one byte count.
 */
#include "grid/SizeCells.h"

#include "foundation/text/NumberFormat.h"

std::optional<CellValue> sizeCell(std::int64_t bytes, std::string_view key) {
    if (key == "size") return CellValue(bytes);
    double divisor = 0;
    if (key == "sizeK")
        divisor = 1024.0;
    else if (key == "sizeM")
        divisor = 1048576.0;
    else if (key == "sizeG")
        divisor = 1073741824.0;
    else
        return std::nullopt;
    // For example, 1536 bytes under "sizeK" give 1536 / 1024 = 1.5.
    return CellValue(roundHalfEven2(static_cast<double>(bytes) / divisor));
}
