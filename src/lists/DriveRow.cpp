#include "lists/DriveRow.h"

#include "foundation/desktop/Drives.h"
#include "foundation/formats/SizeTexts.h"

#include <cmath>

namespace {

// The used share in whole per cent as df gives it: of the space the user could fill (what is
// used and what is still free for the user; blocks kept for root count in neither), rounded up.
// nullopt when there is no such space (all of it kept for root), where df shows "-".
std::optional<std::int64_t> usedPercent(std::int64_t used, std::int64_t free) {
    const double room = static_cast<double>(used) + static_cast<double>(free);
    if (room <= 0) return std::nullopt;
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(used) * 100.0 / room));
}

} // namespace

void DriveRow::setSpace(const std::optional<DriveSpace>& space) {
    total = space ? space->total : 0;
    free = space ? space->freeForUser : 0;
    used = space ? space->used : 0;
    cluster = space ? space->cluster : 0;
}

CellValue DriveRow::cell(std::string_view key) const {
    if (key.empty()) return CellValue(path);
    if (key == "label") return CellValue(label);
    if (key == "fs") return CellValue(fileSystem);
    if (key == "type") return CellValue(driveTypeText(driveType));
    if (key == "cluster") return cluster != 0 ? CellValue(formatSizeAuto(cluster, true)) : CellValue();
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
        bytes = used;
        break;
    default:
        return {};
    }
    if (total == 0) return {};
    const std::string_view unit = key.substr(5);
    if (unit == "P") {
        const std::optional<std::int64_t> usedShare = usedPercent(used, free);
        if (key[0] == 'G' || !usedShare) return {};
        return CellValue(key[0] == 'B' ? *usedShare : 100 - *usedShare);
    }
    if (unit.empty()) return CellValue(bytes);
    const int shift = unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : 0;
    if (shift == 0) return {};
    return CellValue(std::ldexp(static_cast<double>(bytes), -shift));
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
