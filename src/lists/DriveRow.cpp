#include "lists/DriveRow.h"

#include "foundation/desktop/Drives.h"
#include "foundation/formats/SizeTexts.h"
#include "grid/SizeCells.h"

#include <cmath>

namespace {

// The free share in whole per cent: divided first, halves to the even neighbour.
std::int64_t freePercent(std::int64_t free, std::int64_t total) {
    return static_cast<std::int64_t>(
        std::nearbyint(static_cast<double>(free) / static_cast<double>(total) * 100.0));
}

} // namespace

void DriveRow::setSpace(const std::optional<DriveSpace>& space) {
    total = space ? space->total : 0;
    free = space ? space->freeForUser : 0;
    cluster = space ? space->cluster : 0;
}

CellValue DriveRow::cell(std::string_view key) const {
    if (key.empty()) return CellValue(path);
    if (key == "label") return CellValue(label);
    if (key == "fs") return CellValue(fileSystem);
    if (key == "type") return CellValue(driveTypeText(driveType));
    if (key == "cluster") return cluster != 0 ? CellValue(FormatSizeAuto(cluster, true)) : CellValue();
    if (key.size() < 5 || key.substr(1, 4) != "size") return {};
    std::int64_t bytes = 0;
    switch (key[0]) {
    case 'G':
        bytes = total;
        break;
    case 'F':
        bytes = free;
        break;
    case 'B':
        bytes = total - free;
        break;
    default:
        return {};
    }
    if (total == 0) return {};
    if (key.substr(5) == "P") {
        if (key[0] == 'G') return {};
        const std::int64_t freeShare = freePercent(free, total);
        return CellValue(key[0] == 'F' ? freeShare : 100 - freeShare);
    }
    // "Gsize" ... "BsizeG": the byte count and its twins as every view keeps them.
    if (auto twin = sizeCell(bytes, key.substr(1))) return std::move(*twin);
    return {};
}

int DriveRow::picture() const {
    switch (driveType) {
    case kDriveTypeRemovable:
        return 6;
    case kDriveTypeFixed:
        return 3;
    case kDriveTypeNetwork:
        return 5;
    case kDriveTypeOptical:
        return 4;
    default:
        return 7;
    }
}
