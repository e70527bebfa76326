/*
 * Maps the unit codes 0 to 3 to size keys, key endings, unit texts, titles and display masks. It
 * then applies them to built column schemas, leaving the row data untouched.
 */
#include "grid/SizeUnits.h"

#include "foundation/settings/Translation.h"
#include "grid/TreeColumns.h"

namespace {

bool knownUnit(int unit) {
    return unit >= 0 && unit <= 3;
}

const char* unitEnding(int unit) {
    static constexpr const char* endings[] = {"", "K", "M", "G"};
    // The range check guards the table index, so any other code gives an empty ending.
    return knownUnit(unit) ? endings[unit] : "";
}

} // namespace

std::string sizeKeyOfUnit(int unit) {
    return knownUnit(unit) ? std::string("size") + unitEnding(unit) : std::string();
}

// For example, base "Gsize" with unit 2 gives "GsizeM".
std::string driveSizeKeyOfUnit(const std::string& base, int unit) {
    return knownUnit(unit) ? base + unitEnding(unit) : std::string();
}

std::string sizeUnitText(int unit) {
    switch (unit) {
    case 0:
        return TL(3515, "Bytes");
    case 1:
        return TL(3516, "KB");
    case 2:
        return TL(3517, "MB");
    case 3:
        return TL(3518, "GB");
    }
    return {};
}

std::string sizeColumnTitle(int unit) {
    return TL(3519, "Größe (%1)", {sizeUnitText(unit)});
}

bool sizeShowsDecimals(int unit, bool decimals) {
    return decimals && unit != 0;
}

std::string sizeMask(int unit, bool decimals) {
    // Unit 0 never shows decimals, because sizeShowsDecimals is false for Bytes.
    return sizeShowsDecimals(unit, decimals) ? "*###,###,##0.00*;;;" : "*###,###,##0*;;;";
}

std::string percentMask(bool decimals) {
    return decimals ? "*##0.00*%" : "*##0*%";
}

std::string driveSizeMask(int unit, bool decimals) {
    std::string mask = sizeShowsDecimals(unit, decimals) ? "*###,###,##0.00*" : "*###,###,##0*";
    switch (unit) {
    case 1:
        return mask + " KB;;;";
    case 2:
        return mask + " MB;;;";
    case 3:
        return mask + " GB;;;";
    }
    return mask + ";;;";
}

void applyListSizeUnit(ColumnSchema& columns, int position, int unit, bool decimals) {
    // A position of -1, as positionOf gives for a missing key, or a position past the schema
    // leaves the columns unchanged.
    if (position <= 0 || position >= columns.count()) return;
    Column& c = columns.at(position);
    c.format = sizeMask(unit, decimals);
    // An unknown unit keeps the column's key but still sets the mask, and the title gets an empty
    // unit text.
    if (knownUnit(unit)) c.key = sizeKeyOfUnit(unit);
    c.title = sizeColumnTitle(unit);
}

void applyUnitToTree(ColumnSchema& columns, int unit, bool decimals) {
    applyListSizeUnit(columns, kTreePane.positionOf("size"), unit, decimals);
    constexpr int percent = kTreePane.positionOf("percent");
    if (percent < columns.count()) columns.at(percent).format = percentMask(decimals);
}
