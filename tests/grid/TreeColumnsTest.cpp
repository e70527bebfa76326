#include "grid/TreeColumns.h"

#include "foundation/text/NumberFormat.h"
#include "grid/GridRows.h"
#include "grid/ShownColumns.h"
#include "grid/SizeUnits.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using TitledTexts = std::vector<std::pair<std::string, std::string>>;

// The rows of a folder tree in display order, as a grid reads them.
class TreeRows final : public GridRows {
public:
    explicit TreeRows(const FolderTree& tree) : m_tree(tree) {}
    std::size_t rowCount() const override { return m_tree.rowCount(); }
    const std::string& rowText(std::size_t row) const override { return m_tree.node(m_tree.rowAt(row)).text; }
    CellValue cell(std::size_t row, std::string_view key) const override {
        return m_tree.cell(m_tree.rowAt(row), key);
    }

private:
    const FolderTree& m_tree;
};

// Each shown column's title and its text for the tree's first row.
TitledTexts shownRow(const ColumnSchema& columns, const FolderTree& tree) {
    const TreeRows rows(tree);
    const ShownColumns shown(columns);
    TitledTexts out;
    for (std::size_t i = 0; i < shown.count(); ++i)
        out.emplace_back(shown.column(i).title, shown.text(rows, 0, i));
    return out;
}

class TreeColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_separators = programSeparators();
        setProgramSeparators({",", "."});
        m_row = m_tree.addRoot("/data");
        m_tree.setSizeAndFiles(m_row, 1234567, 1234);
        m_tree.setFolders(m_row, 12);
        m_tree.setPercent(m_row, 42);
    }
    void TearDown() override { setProgramSeparators(m_separators); }

    NumberSeparators m_separators;
    FolderTree m_tree;
    NodeId m_row = kNoNode;
};

// A folder as the tree shows it: every column under its title, through its mask; the option bytes
// hide the percent, files and folders columns, each only its own.
TEST_F(TreeColumnsTest, AFolderShowsUnderItsTitles) {
    const struct {
        std::vector<std::uint8_t> shown; // percent, files, folders
        TitledTexts want;
    } cases[] = {
        {{},
         {{"Name", "/data"},
          {"Größe (Bytes)", "1,234,567"},
          {"Prozent", "42%"},
          {"Dateien", "1,234"},
          {"Ordner", "12"}}},
        {{0, 1, 0}, {{"Name", "/data"}, {"Größe (Bytes)", "1,234,567"}, {"Dateien", "1,234"}}},
        {{1, 0, 1},
         {{"Name", "/data"}, {"Größe (Bytes)", "1,234,567"}, {"Prozent", "42%"}, {"Ordner", "12"}}},
        {{0, 0, 0}, {{"Name", "/data"}, {"Größe (Bytes)", "1,234,567"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownRow(makeColumns(kTreePane, c.shown), m_tree), c.want);

    // Empty counts show nothing; the size unit switch changes the size and percent columns only.
    m_tree.setSizeAndFiles(m_row, 1536, 0);
    m_tree.setFolders(m_row, 0);
    ColumnSchema columns = makeColumns(kTreePane);
    applyUnitToTree(columns, 1, true);
    EXPECT_EQ(shownRow(columns, m_tree), (TitledTexts{{"Name", "/data"},
                                                      {"Größe (KB)", "1.50"},
                                                      {"Prozent", "42.00%"},
                                                      {"Dateien", ""},
                                                      {"Ordner", ""}}));
    // Every number column stands right-aligned and sorts as a number.
    for (int p = 2; p < columns.count(); ++p) {
        EXPECT_EQ(columns.at(p).align, ColumnAlign::Right) << columns.at(p).title;
        EXPECT_TRUE(columns.at(p).numeric) << columns.at(p).title;
    }
    EXPECT_EQ(columns.at(1).leftMargin, 0);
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
