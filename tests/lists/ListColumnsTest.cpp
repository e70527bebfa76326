#include "lists/ListColumns.h"

#include "grid/CellFormat.h"
#include "grid/ListRows.h"
#include "grid/ListTable.h"
#include "options/Options.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> keys(const ColumnSchema& s) {
    std::vector<std::string> out;
    for (int p = 1; p < s.count(); ++p)
        out.push_back(s.at(p).key);
    return out;
}

TEST(ListColumns, PositionsKeysAndTitles) {
    Options o;
    ColumnSchema files = makeFileListColumns(o.FileColumn, o.DateFormat);
    ColumnSchema top = makeTopListColumns(o.TopColumn, o.DateFormat);
    ColumnSchema links = makeHardlinkListColumns(o.HardlinkColumn, o.DateFormat);
    ColumnSchema junctions = makeJunctionListColumns();
    EXPECT_EQ(keys(files),
              (std::vector<std::string>{"", "size", "ext", "type", "attr", "date", "dateE", "dateZ"}));
    EXPECT_EQ(keys(top), (std::vector<std::string>{"", "size", "path", "ext", "type", "attr", "date", "dateE",
                                                   "dateZ"}));
    EXPECT_EQ(keys(links), (std::vector<std::string>{"", "id", "links", "path", "size", "ext", "type", "attr",
                                                     "date", "dateE", "dateZ"}));
    EXPECT_EQ(keys(junctions), (std::vector<std::string>{"", "target", "type"}));

    EXPECT_EQ(files.at(1).title, "Dateiname");
    EXPECT_EQ(top.at(3).titleNumber, 3728);
    EXPECT_EQ(links.at(4).titleNumber, 3746); // the path title has its own number in each list
    EXPECT_EQ(links.at(2).title, "ID");
    EXPECT_EQ(links.at(3).title, "Hardlinks");
    EXPECT_EQ(files.at(8).title, "Zugriffsdatum");
    EXPECT_EQ(junctions.at(1).title, "Link");
    EXPECT_EQ(junctions.at(2).title, "Zielordner");

    // Number columns are right-aligned; the name column has no left margin.
    for (const ColumnSchema* s : {&files, &top, &links, &junctions})
        for (int p = 1; p < s->count(); ++p) {
            const Column& c = s->at(p);
            bool number = c.key == "size" || c.key == "links";
            EXPECT_EQ(c.align, number ? ColumnAlign::Right : ColumnAlign::Left) << c.key;
            EXPECT_EQ(c.leftMargin, p == 1 ? 0 : 4);
            EXPECT_EQ(c.rightMargin, 4);
        }
}

TEST(ListColumns, FormatsShowSizesDatesAndJunctionTypes) {
    Options o;
    o.DateFormat = "yyyy-mm-dd hh:nn";
    ColumnSchema files = makeFileListColumns(o.FileColumn, o.DateFormat);
    EXPECT_EQ(files.at(2).format, "*###,###,##0*;;;");
    for (int p : {6, 7, 8})
        EXPECT_EQ(files.at(p).format, "*yyyy-mm-dd hh:nn *;;;");
    EXPECT_EQ(files.at(3).format, "");

    CellFormat size(files.at(2).format);
    EXPECT_EQ(size.format(CellValue(std::int64_t{0}), {",", "."}, {}), ""); // an empty file shows nothing
    EXPECT_EQ(size.format(CellValue(std::int64_t{1234}), {",", "."}, {}), "1,234");

    CellFormat type(makeJunctionListColumns().at(3).format);
    EXPECT_EQ(type.format(CellValue(1), {}, {}), "Einhängepunkt");
    EXPECT_EQ(type.format(CellValue(0), {}, {}), "Symbolischer Link");
    EXPECT_EQ(type.format(CellValue(-1), {}, {}), "Verknüpfung");
    EXPECT_EQ(type.format(CellValue(), {}, {}), "");

    // The options dialog changes the date columns of a built schema, nothing else.
    ColumnSchema links = makeHardlinkListColumns(o.HardlinkColumn, o.DateFormat);
    applyListDateFormat(links, "dd.MM.yyyy");
    for (int p : {9, 10, 11})
        EXPECT_EQ(links.at(p).format, "*dd.MM.yyyy *;;;");
    EXPECT_EQ(links.at(5).format, "*###,###,##0*;;;");
    ColumnSchema none;
    applyListDateFormat(none, "x");
    EXPECT_EQ(none.count(), 0);
}

// A title click sorts by the column's key as a number when the column is numeric: dates by their
// time (on both sides of 2001-09-09, where the seconds gain a digit), identities by their leading
// number. Every list with these columns, both directions.
TEST(ListColumns, DatesAndIdentitiesSortAsNumbers) {
    // Seconds as text would give 1000000000, 1262304000, 1704067200, 788918400, 915148800, 999999999.
    const std::int64_t seconds[] = {1262304000, 999999999, 1704067200, 788918400, 1000000000, 915148800};
    const std::vector<std::int64_t> ascending = {788918400,  915148800,  999999999,
                                                 1000000000, 1262304000, 1704067200};
    // As text "12-0" and "100-3" would come before "9-0".
    const char* ids[] = {"12-0", "9-0", "100-3", "9-1", "-5-0", "3-7"};
    const std::vector<std::string> idsAscending = {"-5-0", "3-7", "9-0", "9-1", "12-0", "100-3"};

    ListTable<FileRow> rows;
    for (int i = 0; i < 6; ++i) {
        FileRow r;
        r.name = "f" + std::to_string(i);
        r.id = ids[i];
        for (FileTime* t : {&r.writeTime, &r.birthTime, &r.accessTime})
            *t = FileTime{seconds[i], 0, true};
        rows.add(std::move(r));
    }
    Options o;
    const struct {
        const char* list;
        ColumnSchema columns;
    } lists[] = {{"files", makeFileListColumns(o.FileColumn, o.DateFormat)},
                 {"largest", makeTopListColumns(o.TopColumn, o.DateFormat)},
                 {"hard links", makeHardlinkListColumns(o.HardlinkColumn, o.DateFormat)}};
    for (const auto& l : lists) {
        int checked = 0;
        for (int p = 1; p < l.columns.count(); ++p) {
            const Column& c = l.columns.at(p);
            const bool date = c.key == "date" || c.key == "dateE" || c.key == "dateZ";
            if (!date && c.key != "id") continue;
            ++checked;
            EXPECT_TRUE(c.numeric) << l.list << " " << c.key;
            for (int direction : {0, 1}) {
                rows.sortBy({c.key, c.numeric ? SortType::Numeric : SortType::Text, direction});
                std::vector<std::int64_t> times;
                std::vector<std::string> shown;
                for (const FileRow& r : rows.rows()) {
                    times.push_back(r.cell(c.key).isTime() ? r.cell(c.key).time().seconds : 0);
                    shown.push_back(r.id);
                }
                if (date) {
                    std::vector<std::int64_t> want = ascending;
                    if (direction == 1) std::reverse(want.begin(), want.end());
                    EXPECT_EQ(times, want) << l.list << " " << c.key << " direction " << direction;
                } else {
                    std::vector<std::string> want = idsAscending;
                    if (direction == 1) std::reverse(want.begin(), want.end());
                    EXPECT_EQ(shown, want) << l.list << " direction " << direction;
                }
            }
        }
        EXPECT_EQ(checked, l.columns.count() == 12 ? 4 : 3) << l.list;
    }
}

TEST(ListColumns, VisibilityFollowsTheOptionArrays) {
    Options o;
    o.FileColumn.fill(0);
    EXPECT_EQ(makeFileListColumns(o.FileColumn, o.DateFormat).visiblePositions(), (std::vector<int>{1}));
    o.HardlinkColumn[8] = 0;
    o.HardlinkColumn[9] = 0;
    o.TopColumn[1] = 0;
    EXPECT_EQ(makeHardlinkListColumns(o.HardlinkColumn, o.DateFormat).visiblePositions(),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(makeTopListColumns(o.TopColumn, o.DateFormat)
                     .at(3)
                     .visible); // entry 1 belongs to position 3 ("path")
    EXPECT_EQ(makeJunctionListColumns().visiblePositions(), (std::vector<int>{1, 2, 3}));
}

TEST(ListColumns, InitialSorts) {
    EXPECT_EQ(fileListInitialSort(), (SortDefinition{"size", SortType::Numeric, 1}));
    EXPECT_EQ(topListInitialSort(), (SortDefinition{"size", SortType::Numeric, 1}));
    EXPECT_EQ(hardlinkListInitialSort(), (SortDefinition{"id", SortType::Numeric, 0}));
    EXPECT_EQ(junctionListInitialSort(), (SortDefinition{"", SortType::Numeric, 1}));
}

} // namespace
