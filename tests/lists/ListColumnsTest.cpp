/*
 * Checks that the column schemas built by makeColumns show one row under the right titles. It
 * covers the file list, largest-files, hard-link and junction panes, and checks the masks, the
 * date format and the option bytes that switch columns on or off. shownRow puts the row into a
 * one-row ListTable and reads the title and text of every shown column through ListTableRows and
 * ShownColumns. The fixture sets the time zone to UTC and the separators to comma and period, so
 * the expected texts hold on any machine. Other tests cover applyDateFormat, numeric sorting of
 * dates and identities, and each list's starting sort.
 */
#include "lists/ListColumns.h"

#include "foundation/files/EntryInfo.h"
#include "foundation/text/NumberFormat.h"
#include "grid/CellFormat.h"
#include "grid/GridRows.h"
#include "grid/ListRows.h"
#include "grid/ListTable.h"
#include "grid/ShownColumns.h"
#include "options/Options.h"
#include "scan/ScanResults.h"
#include "support/ScopedEnvironment.h"
#include "support/ShownColumnKeys.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using TitledTexts = std::vector<std::pair<std::string, std::string>>;

// What a grid with these columns shows for the first row: each shown column's title and its text.
template <class Row> TitledTexts shownRow(const ColumnSchema& columns, const Row& row) {
    ListTable<Row> table;
    table.add(row);
    const ListTableRows<Row> rows(table);
    const ShownColumns shown(columns);
    TitledTexts out;
    // The index i counts shown columns, not pane positions, so columns that are switched off leave
    // no gap in the output. Row 0 is the only row added above.
    for (std::size_t i = 0; i < shown.count(); ++i)
        out.emplace_back(shown.column(i).title, shown.text(rows, 0, i));
    return out;
}

class ListColumnsTest : public ::testing::Test {
protected:
    // The program-wide separators are saved before they are replaced, and TearDown puts them back.
    // Without that, the comma-thousands setting would leak into later tests.
    void SetUp() override {
        m_separators = programSeparators();
        setProgramSeparators({",", "."});
    }
    void TearDown() override { setProgramSeparators(m_separators); }

    // The time zone stays UTC for the fixture's whole lifetime. This is what makes 1000000000
    // seconds render as 2001-09-09 01:46 in the expected texts.
    ScopedTimeZone m_utc{"UTC0"};
    NumberSeparators m_separators;
};

// One file as each list shows it: every column under its title, through its mask and the date
// format, and only the columns the option bytes leave on.
TEST_F(ListColumnsTest, EachListShowsAFileUnderItsTitles) {
    FileRow f;
    f.name = "notes.txt";
    f.path = "/data/docs/";
    f.size = 1234567;
    f.type = "Textdokument";
    f.attributes = AttrReadOnly;
    f.writeTime = {1000000000, 0, true}; // 2001-09-09 01:46:40 UTC
    f.birthTime = {946684800, 0, true};  // 2000-01-01 00:00:00
    f.accessTime = {};                   // not known: an empty cell
    f.links = 3;
    f.id = "12-7";
    // Every expected date text below ends in one trailing space after this format's minutes, and
    // the tests compare that space exactly.
    const char* dates = "yyyy-mm-dd hh:nn";

    // Each case pairs a pane with the option bytes from showingAllBut or showingOnly and the exact
    // title/text pairs expected. Dateiname shows even when every column is off, so the option
    // bytes never switch off the name column. An empty byte vector shows every column.
    const struct {
        const char* list;
        const PaneDescriptor& pane;
        std::vector<std::uint8_t> shown;
        TitledTexts want;
    } cases[] = {
        {"file list, every column",
         kFileListPane,
         showingAllBut(kFileListPane, {}),
         {{"Dateiname", "notes.txt"},
          {"Größe (Bytes)", "1,234,567"},
          {"Endung", "TXT"},
          {"Typ", "Textdokument"},
          {"Attribute", "R"},
          {"Änderungsdatum", "2001-09-09 01:46 "},
          {"Erstellungsdatum", "2000-01-01 00:00 "},
          {"Zugriffsdatum", ""}}},
        {"file list, size and access date off",
         kFileListPane,
         showingAllBut(kFileListPane, {"size", "dateZ"}),
         {{"Dateiname", "notes.txt"},
          {"Endung", "TXT"},
          {"Typ", "Textdokument"},
          {"Attribute", "R"},
          {"Änderungsdatum", "2001-09-09 01:46 "},
          {"Erstellungsdatum", "2000-01-01 00:00 "}}},
        {"largest files, the folder after the size",
         kLargestFilesPane,
         showingOnly(kLargestFilesPane, {"size", "path", "date"}),
         {{"Dateiname", "notes.txt"},
          {"Größe (Bytes)", "1,234,567"},
          {"Pfad", "/data/docs/"},
          {"Änderungsdatum", "2001-09-09 01:46 "}}},
        {"hard links, identity and link count first",
         kHardlinkPane,
         showingOnly(kHardlinkPane, {"id", "links", "path", "size"}),
         {{"Dateiname", "notes.txt"},
          {"ID", "12-7"},
          {"Hardlinks", "3"},
          {"Ordner", "/data/docs/"},
          {"Größe (Bytes)", "1,234,567"}}},
        {"hard links, only the dates",
         kHardlinkPane,
         showingOnly(kHardlinkPane, {"date", "dateE", "dateZ"}),
         {{"Dateiname", "notes.txt"},
          {"Änderungsdatum", "2001-09-09 01:46 "},
          {"Erstellungsdatum", "2000-01-01 00:00 "},
          {"Zugriffsdatum", ""}}},
        {"file list, every column off",
         kFileListPane,
         showingOnly(kFileListPane, {}),
         {{"Dateiname", "notes.txt"}}},
        {"missing option bytes show their columns",
         kLargestFilesPane,
         {},
         {{"Dateiname", "notes.txt"},
          {"Größe (Bytes)", "1,234,567"},
          {"Pfad", "/data/docs/"},
          {"Endung", "TXT"},
          {"Typ", "Textdokument"},
          {"Attribute", "R"},
          {"Änderungsdatum", "2001-09-09 01:46 "},
          {"Erstellungsdatum", "2000-01-01 00:00 "},
          {"Zugriffsdatum", ""}}},
    };
    // The list name is streamed into the failure message so that a mismatch names its case.
    for (const auto& c : cases)
        EXPECT_EQ(shownRow(makeColumns(c.pane, c.shown, dates), f), c.want) << c.list;

    // Numbers stand right-aligned, everything else left; the row text has no left margin.
    for (const PaneDescriptor* pane :
         {&kFileListPane, &kLargestFilesPane, &kHardlinkPane, &kJunctionListPane}) {
        const ColumnSchema columns = makeColumns(*pane, {}, dates);
        std::vector<std::string> right;
        // Positions 1 to count()-1 are read, the same range the margin checks below index into.
        // Titles are collected in position order, so the order inside want matters.
        for (int p = 1; p < columns.count(); ++p)
            if (columns.at(p).align == ColumnAlign::Right) right.push_back(columns.at(p).title);
        // The junction pane has no right-aligned column. The hard-link pane has two, with
        // Hardlinks before size because that is their position order. The file and largest-files
        // panes have only the size column.
        const std::vector<std::string> want = pane == &kJunctionListPane ? std::vector<std::string>{}
                                              : pane == &kHardlinkPane
                                                  ? std::vector<std::string>{"Hardlinks", "Größe (Bytes)"}
                                                  : std::vector<std::string>{"Größe (Bytes)"};
        EXPECT_EQ(right, want) << pane->gridName;
        // The first column has a left margin of 0 and the second a margin of 4. Both are checked
        // on every pane.
        EXPECT_EQ(columns.at(1).leftMargin, 0) << pane->gridName;
        EXPECT_EQ(columns.at(2).leftMargin, 4) << pane->gridName;
    }

    // An empty file shows no size.
    FileRow empty;
    empty.name = "empty";
    // A default FileRow has no size set, so the size cell, the second shown column of the file
    // list, must be empty rather than "0".
    const TitledTexts row = shownRow(makeColumns(kFileListPane, {}, dates), empty);
    EXPECT_EQ(row.at(1), (std::pair<std::string, std::string>{"Größe (Bytes)", ""}));
}

TEST_F(ListColumnsTest, LinksShowTheirTargetAndKind) {
    // With only the pane given, makeColumns uses its default shown columns and date format. Only
    // the junction columns are used here.
    const ColumnSchema columns = makeColumns(kJunctionListPane);
    const struct {
        JunctionRow row;
        TitledTexts want;
    } cases[] = {
        {{.path = "/mnt/usb", .target = "/dev/sdb1", .type = 1},
         {{"Link", "/mnt/usb"}, {"Zielordner", "/dev/sdb1"}, {"Typ", "Einhängepunkt"}}},
        {{.path = "/home/u/docs", .target = "../data", .type = 0},
         {{"Link", "/home/u/docs"}, {"Zielordner", "../data"}, {"Typ", "Symbolischer Link"}}},
        {{.path = "/srv/x", .target = "y", .type = -1},
         {{"Link", "/srv/x"}, {"Zielordner", "y"}, {"Typ", "Verknüpfung"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownRow(columns, c.row), c.want) << c.row.path;
    // The type column is found by key through positionOf, and its format string is fed to a
    // standalone CellFormat. Formatting a default CellValue through it yields empty text, while
    // types 1, 0 and -1 map to the three texts above.
    CellFormat type(columns.at(kJunctionListPane.positionOf("type")).format);
    EXPECT_EQ(type.format(CellValue(), {}, {}), ""); // an empty cell shows nothing
}

// The options dialog changes the date format of the lists' built columns: their dates show in the
// new format, nothing else changes.
TEST_F(ListColumnsTest, ANewDateFormatReachesOnlyTheDateColumns) {
    FileRow f;
    f.name = "a";
    f.size = 1234;
    f.writeTime = f.birthTime = f.accessTime = {1000000000, 0, true};
    // The schema is built with one date format and then switched. All three date columns must show
    // the second format, and the size column at shown index 4 must keep its text "1,234".
    ColumnSchema columns = makeColumns(kHardlinkPane, {}, "yyyy-mm-dd");
    applyDateFormat(columns, kHardlinkPane, "dd.mm.yyyy");
    const TitledTexts row = shownRow(columns, f);
    std::vector<std::string> dateTexts;
    for (const auto& [title, text] : row)
        if (title.ends_with("datum")) dateTexts.push_back(text);
    EXPECT_EQ(dateTexts, std::vector<std::string>(3, "09.09.2001 "));
    EXPECT_EQ(row.at(4), (std::pair<std::string, std::string>{"Größe (Bytes)", "1,234"}));
    // Applying a format to an empty schema adds no columns. Its count stays 0.
    ColumnSchema none;
    applyDateFormat(none, kHardlinkPane, "x");
    EXPECT_EQ(none.count(), 0);
}

// A title click sorts by the column's key as a number when the column is numeric: dates by their
// time (on both sides of 2001-09-09, where the seconds gain a digit), identities by their leading
// number. Every list with these columns, both directions.
TEST_F(ListColumnsTest, DatesAndIdentitiesSortAsNumbers) {
    // Seconds as text would give 1000000000, 1262304000, 1704067200, 788918400, 915148800, 999999999.
    const std::int64_t seconds[] = {1262304000, 999999999, 1704067200, 788918400, 1000000000, 915148800};
    // In true numeric order, 788918400 comes first and 1704067200 last, unlike the text order
    // given in the comment above.
    const std::vector<std::int64_t> ascending = {788918400,  915148800,  999999999,
                                                 1000000000, 1262304000, 1704067200};
    // As text "12-0" and "100-3" would come before "9-0".
    const char* ids[] = {"12-0", "9-0", "100-3", "9-1", "-5-0", "3-7"};
    // Identities order by their leading number, including the negative one: -5 < 3 < 9 < 12 < 100.
    // The two 9s are then ordered 9-0 before 9-1.
    const std::vector<std::string> idsAscending = {"-5-0", "3-7", "9-0", "9-1", "12-0", "100-3"};

    // All three date fields of a row get the same seconds, so sorting by any date key must give
    // the same order.
    ListTable<FileRow> rows;
    for (int i = 0; i < 6; ++i) {
        FileRow r;
        r.name = "f" + std::to_string(i);
        r.id = ids[i];
        for (FileTime* t : {&r.writeTime, &r.birthTime, &r.accessTime})
            *t = FileTime{seconds[i], 0, true};
        rows.add(std::move(r));
    }
    // A default Options supplies each pane's column bytes and the date format, so this test checks
    // the lists as they start out.
    Options o;
    const struct {
        const char* list;
        ColumnSchema columns;
        // The number of date and id columns the default options show in that list. Comparing
        // against it below keeps the test from passing when a column is missing.
        int datesAndIdentities;
    } lists[] = {{"files", makeColumns(kFileListPane, o.FileColumn, o.DateFormat), 3},
                 {"largest", makeColumns(kLargestFilesPane, o.TopColumn, o.DateFormat), 3},
                 {"hard links", makeColumns(kHardlinkPane, o.HardlinkColumn, o.DateFormat), 4}};
    for (const auto& l : lists) {
        int checked = 0;
        for (int p = 1; p < l.columns.count(); ++p) {
            const Column& c = l.columns.at(p);
            const bool date = c.key == "date" || c.key == "dateE" || c.key == "dateZ";
            if (!date && c.key != "id") continue;
            ++checked;
            EXPECT_TRUE(c.numeric) << l.list << " " << c.key;
            for (int direction : {0, 1}) {
                // Direction 0 is compared against ascending order and direction 1 against the
                // reversed order. The sort type follows the column's numeric flag, so a column
                // that is not numeric would fail here as well.
                rows.sortBy({c.key, c.numeric ? SortType::Numeric : SortType::Text, direction});
                std::vector<std::int64_t> times;
                std::vector<std::string> shown;
                for (const FileRow& r : rows.rows()) {
                    // A cell that is not a time is recorded as 0. That value matches no expected
                    // seconds, so it fails the comparison.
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
        // Counting guards against a vacuous pass: if no date or id column were shown, the inner
        // loop would check nothing.
        EXPECT_EQ(checked, l.datesAndIdentities) << l.list;
    }
}

// The order each list starts with, before any title click.
TEST_F(ListColumnsTest, InitialSorts) {
    // Sorts the table in place and returns the row names in their new order. The same table is
    // re-sorted for each list's starting sort.
    auto names = [](ListTable<FileRow>& rows, const SortDefinition& sort) {
        rows.sortBy(sort);
        std::vector<std::string> out;
        for (const FileRow& r : rows.rows())
            out.push_back(r.name);
        return out;
    };
    ListTable<FileRow> files;
    // Sizes 5, 3000 and 20 give size-descending order big, mid, small. The ids 12-0, 9-1 and 100-3
    // give identity order big (9), small (12), mid (100).
    for (auto [name, size, id] :
         {std::tuple{"small", 5, "12-0"}, {"big", 3000, "9-1"}, {"mid", 20, "100-3"}}) {
        FileRow r;
        r.name = name;
        r.size = size;
        r.id = id;
        files.add(std::move(r));
    }
    // The file list and the largest files: largest first; the hard links: by identity, ascending.
    EXPECT_EQ(names(files, fileListInitialSort()), (std::vector<std::string>{"big", "mid", "small"}));
    EXPECT_EQ(names(files, topListInitialSort()), (std::vector<std::string>{"big", "mid", "small"}));
    // The hard-link list sorts by identity as a number: 9-1, then 12-0, then 100-3. As text,
    // "100-3" would come first.
    EXPECT_EQ(names(files, hardlinkListInitialSort()), (std::vector<std::string>{"big", "small", "mid"}));
    // The links: by path, descending.
    ListTable<JunctionRow> links;
    for (const char* path : {"/b", "/c", "/a"})
        links.add({.path = path, .target = ""});
    links.sortBy(junctionListInitialSort());
    std::vector<std::string> paths;
    for (const JunctionRow& r : links.rows())
        paths.push_back(r.path);
    // A descending sort by path reverses alphabetical order: /c, /b, /a.
    EXPECT_EQ(paths, (std::vector<std::string>{"/c", "/b", "/a"}));
}

} // namespace
