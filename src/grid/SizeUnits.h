#pragma once
// Size units of the views: a view never recomputes its cells when the unit changes. Its rows carry
// the byte count and its three twins ("size", "sizeK", "sizeM", "sizeG"), and the unit only points
// the size column at the key of the unit, gives it a mask and a title.
//
// Unit codes: 0 Bytes, 1 KB, 2 MB, 3 GB. Other codes (only a hand-edited settings file gives them)
// choose no key and no unit text: the column keeps its key and the title gets an empty unit text.
#include "grid/ColumnSchema.h"

#include <string>

// "size", "sizeK", "sizeM", "sizeG"; "" for other codes.
std::string sizeKeyOfUnit(int unit);
// The drive table's keys: the base ("Gsize", "Fsize", "Bsize") with the unit's ending.
std::string driveSizeKeyOfUnit(const std::string& base, int unit);
// "Bytes", "KB", "MB", "GB" (texts 3515 to 3518); "" for other codes.
std::string sizeUnitText(int unit);
// "Größe (%1)" (text 3519) with the unit text.
std::string sizeColumnTitle(int unit);

// Decimals show only when the option is on and the unit is not Bytes.
bool sizeShowsDecimals(int unit, bool decimals);
// "*###,###,##0*;;;" or, with decimals shown, "*###,###,##0.00*;;;".
std::string sizeMask(int unit, bool decimals);
// The tree's percent column: "*##0*%", or "*##0.00*%" with the decimals option on (whatever unit).
std::string percentMask(bool decimals);
// The drive table: "*###,###,##0*" or "*###,###,##0.00*" followed by ";;;", " KB;;;", " MB;;;" or
// " GB;;;".
std::string driveSizeMask(int unit, bool decimals);

// Points the size column at `position` at the unit's key, and gives it the mask and the title.
void applyListSizeUnit(ColumnSchema& columns, int position, int unit, bool decimals);
// The folder tree: the size column as above and the percent column's mask.
void applyUnitToTree(ColumnSchema& columns, int unit, bool decimals);
