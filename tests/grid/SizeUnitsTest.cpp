// The size-unit switch of the views: keys, masks and titles of the size column, and what the
// column then shows through the cell formatter without touching the rows.
#include "grid/SizeUnits.h"

#include "grid/CellFormat.h"
#include "grid/ListRows.h"
#include "grid/TreeColumns.h"
#include "lists/ListColumns.h"
#include "options/Options.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeUnits, MasksFollowTheDecimalsRule) {
    struct Case {
        int unit;
        bool decimals;
        const char* mask;
        const char* drive;
    };
    const Case cases[] = {
        {0, true, "*###,###,##0*;;;", "*###,###,##0*;;;"}, // Bytes never show decimals
        {1, false, "*###,###,##0*;;;", "*###,###,##0* KB;;;"},
        {2, true, "*###,###,##0.00*;;;", "*###,###,##0.00* MB;;;"},
        {3, true, "*###,###,##0.00*;;;", "*###,###,##0.00* GB;;;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sizeMask(c.unit, c.decimals), c.mask) << c.unit;
        EXPECT_EQ(driveSizeMask(c.unit, c.decimals), c.drive) << c.unit;
    }
    EXPECT_EQ(driveSizeKeyOfUnit("Fsize", 2), "FsizeM");
}

TEST(SizeUnits, FileListColumnFollowsTheUnit) {
    Options o;
    ColumnSchema columns = makeColumns(kFileListPane, o.FileColumn, o.DateFormat);
    FileRow row;
    row.size = 1536;
    const int size = kFileListPane.positionOf("size");
    auto shown = [&] {
        const Column& c = columns.at(size);
        return CellFormat(c.format).format(row.cell(c.key), NumberSeparators{}, DateSeparators{});
    };

    applyListSizeUnit(columns, size, 1, true);
    EXPECT_EQ(columns.at(size).key, "sizeK");
    EXPECT_EQ(columns.at(size).title, "Größe (KB)");
    EXPECT_EQ(shown(), "1.50");

    applyListSizeUnit(columns, size, 1, false);
    EXPECT_EQ(shown(), "2"); // shown masks round half away from zero

    applyListSizeUnit(columns, size, 0, true);
    EXPECT_EQ(columns.at(size).key, "size");
    EXPECT_EQ(columns.at(size).title, "Größe (Bytes)");
    EXPECT_EQ(shown(), "1,536");

    // A unit from a hand-edited settings file keeps the key and gets no unit text.
    applyListSizeUnit(columns, size, 7, true);
    EXPECT_EQ(columns.at(size).key, "size");
    EXPECT_EQ(columns.at(size).title, "Größe ()");
}

TEST(SizeUnits, TreePercentMaskIgnoresTheUnit) {
    ColumnSchema columns = makeColumns(kTreePane);
    const int size = kTreePane.positionOf("size"), percent = kTreePane.positionOf("percent");
    applyUnitToTree(columns, 0, true);
    EXPECT_EQ(columns.at(size).format, "*###,###,##0*;;;");
    EXPECT_EQ(columns.at(percent).format, "*##0.00*%");
    applyUnitToTree(columns, 3, false);
    EXPECT_EQ(columns.at(size).key, "sizeG");
    EXPECT_EQ(columns.at(percent).format, "*##0*%");
    EXPECT_EQ(columns.at(percent).key, "percent");
}

} // namespace
