#include "grid/TreeColumns.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeColumns, StartStateOfTheTree) {
    ColumnSchema s = makeTreeColumns();
    ASSERT_EQ(s.count(), 6);
    struct Want {
        const char* key;
        const char* title;
        const char* format;
        ColumnAlign align;
    };
    const Want want[] = {
        {"", "Name", "", ColumnAlign::Left},
        {"size", "Größe (Bytes)", "*###,###,##0*;;;", ColumnAlign::Right},
        {"percent", "Prozent", "*##0*%", ColumnAlign::Right},
        {"files", "Dateien", "*###,##0*;;;", ColumnAlign::Right},
        {"folders", "Ordner", "*###,##0*;;;", ColumnAlign::Right},
    };
    for (int p = 1; p < 6; ++p) {
        const Column& c = s.at(p);
        const Want& w = want[p - 1];
        EXPECT_EQ(c.key, w.key) << p;
        EXPECT_EQ(c.title, w.title) << p;
        EXPECT_EQ(c.format, w.format) << p;
        EXPECT_EQ(c.align, w.align) << p;
        EXPECT_TRUE(c.visible) << p;
        EXPECT_EQ(c.leftMargin, p == 1 ? 0 : 4) << p;
    }
    EXPECT_EQ(s.at(0).title, "");
    EXPECT_EQ(s.positionOfKey("folders"), 5);
}

TEST(TreeColumns, OptionsHideOnlyTheirColumn) {
    EXPECT_EQ(makeTreeColumns({false, false, false}).visiblePositions(), (std::vector<int>{1, 2}));
    EXPECT_EQ(makeTreeColumns({false, true, false}).visiblePositions(), (std::vector<int>{1, 2, 4}));
}

TEST(TreeColumns, EveryLevelSortsBySizeLargestFirstAtAnyDepth) {
    LevelSortDefinitions defs = makeTreeLevelSorts();
    SortDefinition want{"size", SortType::Numeric, 1};
    EXPECT_EQ(defs.at(0), want);
    EXPECT_EQ(defs.at(255), want);
    EXPECT_EQ(defs.at(256), want);
    EXPECT_EQ(defs.at(100000), want);
}

} // namespace
