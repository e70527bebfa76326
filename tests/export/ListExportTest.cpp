/*
 * Tests the list export to TXT and CSV files. A fixture sets German number separators and builds
 * four row tables with column schemas, some of them with columns hidden. Each test writes through
 * writeListExport or saveListExport into a temporary folder and compares the file's exact bytes.
 * SetUp swaps the program-wide separators and TearDown restores them, so every expected text
 * assumes dots for grouping and commas for decimals. ListExportChoices is given as {TXT flag,
 * delimiter index}: the cases show 0 as comma, 1 as semicolon, 2 as Tab, 3 as blank, and 7 (out of
 * range) as comma.
 */
#include "export/ListExport.h"

#include "foundation/text/NumberFormat.h"
#include "grid/ListRows.h"
#include "lists/ListColumns.h"
#include "support/ShownColumnKeys.h"
#include "support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Expected texts such as 1.234.567 and 1.234,57 show the dot grouping thousands and the comma
// marking decimals.
const NumberSeparators kGerman{".", ","};
// None of the rows built below sets a date, so the shown date column only ever gives empty cells.
constexpr const char* kDates = "dd/MM/yyyy hh:nn:ss";

// Sets only name, size and type; every other row field keeps its default, so those cells come out
// empty.
FileRow file(std::string name, std::int64_t size, std::string type = {}) {
    FileRow r;
    r.name = std::move(name);
    r.size = size;
    r.type = std::move(type);
    return r;
}

// The four lists with a few rows each, and their schemas with some columns switched off.
class ListExportTest : public ::testing::Test {
protected:
    // The current separators are saved before the override so TearDown can put them back;
    // otherwise later tests in the same process would inherit the German ones.
    void SetUp() override {
        m_separators = programSeparators();
        setProgramSeparators(kGerman);

        // Files: size, type and the change date shown; extension, attributes and two dates hidden.
        m_fileColumns =
            makeColumns(kFileListPane, showingOnly(kFileListPane, {"size", "type", "date"}), kDates);
        m_files.add(file("a b.txt", 1234567, "Text"));
        m_files.add(file("say \"hi\", x", 0)); // size 0 and no type or date: empty cells

        // Largest files in KB with decimals: size and path shown.
        m_topColumns =
            makeColumns(kLargestFilesPane, showingOnly(kLargestFilesPane, {"size", "path"}), kDates);
        // With key sizeK the 1264200 bytes show as 1264200 / 1024 = 1234.5703…, and the format
        // with two decimals gives 1.234,57. That value's decimal comma is what the comma-delimiter
        // cases rely on.
        Column& size = m_topColumns.at(kLargestFilesPane.positionOf("size"));
        size.key = "sizeK";
        size.format = "*###,##0.00*;;;";
        size.title = "Größe (KB)";
        FileRow big = file("big.iso", 1264200);
        big.path = "/data/";
        m_top.add(big);

        // Hard links: id and link count only.
        m_hardlinkColumns = makeColumns(kHardlinkPane, showingOnly(kHardlinkPane, {"id", "links"}), kDates);
        FileRow linked = file("f1", 10);
        linked.id = "12345";
        linked.links = 2;
        m_hardlinks.add(linked);

        // Links and mount points: every column.
        m_junctionColumns = makeColumns(kJunctionListPane);
        // Type 1 is expected to print as Einhängepunkt and type 0 as Symbolischer Link.
        m_junctions.add({.path = "/mnt/x", .target = "server:/share", .type = 1});
        // The embedded Tab tests quoting in CSV and escaping in TXT.
        m_junctions.add({.path = "/home/u/l\tink", .target = "/srv", .type = 0});
    }
    void TearDown() override { setProgramSeparators(m_separators); }

    TempTree m_data{TempTree::ProgramDataFolder};
    NumberSeparators m_separators;
    ListTable<FileRow> m_files, m_top, m_hardlinks;
    ListTable<JunctionRow> m_junctions;
    ColumnSchema m_fileColumns, m_topColumns, m_hardlinkColumns, m_junctionColumns;
};

// Each call writes into its own fresh temporary folder, so cases can't see each other's files. On
// failure the export's error text is attached to the assertion message.
std::string written(const GridRows& rows, const ColumnSchema& columns, ListExportChoices choices,
                    const std::string& name = "out") {
    TempTree dir;
    const ExportResult r = writeListExport(rows, columns, choices, dir.path(name));
    EXPECT_TRUE(r.written()) << r.error;
    return dir.read(name);
}

TEST_F(ListExportTest, EachListWritesItsShownColumnsWithDelimitersAndQuoting) {
    ListTableRows files(m_files), top(m_top), hardlinks(m_hardlinks);
    ListTableRows junctions(m_junctions);
    // References hold the fixture's tables and schemas, so cases share data without copying. The
    // CSV case turns say "hi", x into "say ""hi"", x" by doubling the quotes. In TXT, 1.234,57
    // splits into two fields at the comma.
    const struct {
        const char* what;
        const GridRows& rows;
        const ColumnSchema& columns;
        ListExportChoices choices;
        std::string expected;
    } cases[] = {
        {"files TXT Tab: four fields, no titles, empty cells as adjacent delimiters",
         files,
         m_fileColumns,
         {true, 2},
         "a b.txt\t1.234.567\tText\t\r\n"
         "say \"hi\", x\t\t\t\r\n"},
        {"files CSV semicolon: quoted titles and fields, quotes doubled",
         files,
         m_fileColumns,
         {false, 1},
         "\"Dateiname\";\"Größe (Bytes)\";\"Typ\";\"Änderungsdatum\"\r\n"
         "\"a b.txt\";\"1.234.567\";\"Text\";\"\"\r\n"
         "\"say \"\"hi\"\", x\";\"\";\"\";\"\"\r\n"},
        {"largest files CSV comma: a decimal comma stays inside its field",
         top,
         m_topColumns,
         {false, 0},
         "\"Dateiname\",\"Größe (KB)\",\"Pfad\"\r\n"
         "\"big.iso\",\"1.234,57\",\"/data/\"\r\n"},
        {"largest files TXT comma: the same comma splits the field",
         top,
         m_topColumns,
         {true, 0},
         "big.iso,1.234,57,/data/\r\n"},
        {"hard links TXT blank", hardlinks, m_hardlinkColumns, {true, 3}, "f1 12345 2\r\n"},
        {"hard links CSV out-of-range delimiter gives a comma",
         hardlinks,
         m_hardlinkColumns,
         {false, 7},
         "\"Dateiname\",\"ID\",\"Hardlinks\"\r\n\"f1\",\"12345\",\"2\"\r\n"},
        {"links CSV Tab: type texts; a Tab in a name stays inside its quotes",
         junctions,
         m_junctionColumns,
         {false, 2},
         "\"Link\"\t\"Zielordner\"\t\"Typ\"\r\n"
         "\"/mnt/x\"\t\"server:/share\"\t\"Einhängepunkt\"\r\n"
         "\"/home/u/l\tink\"\t\"/srv\"\t\"Symbolischer Link\"\r\n"},
        {"links TXT Tab: a Tab in a name is escaped so each line keeps its fields",
         junctions,
         m_junctionColumns,
         {true, 2},
         "/mnt/x\tserver:/share\tEinhängepunkt\r\n"
         "/home/u/l\\tink\t/srv\tSymbolischer Link\r\n"},
    };
    // Every case is checked even after one fails; the what text names the failing one.
    for (const auto& c : cases)
        EXPECT_EQ(written(c.rows, c.columns, c.choices), c.expected) << c.what;
}

TEST_F(ListExportTest, FormatIsTheChosenOneWhateverTheFileNameEndsIn) {
    ListTableRows hardlinks(m_hardlinks);
    EXPECT_EQ(written(hardlinks, m_hardlinkColumns, {false, 1}, "list.txt"),
              "\"Dateiname\";\"ID\";\"Hardlinks\"\r\n\"f1\";\"12345\";\"2\"\r\n");
    EXPECT_EQ(written(hardlinks, m_hardlinkColumns, {true, 1}, "list.csv"), "f1;12345;2\r\n");
}

TEST_F(ListExportTest, DialogExportAsksOnlyForRowsAndWritesNothingWhenCancelled) {
    TempTree dir;
    ListTableRows files(m_files);
    bool askedTxt = false;
    int asked = 0;
    // Builds a file-name callback that counts its calls and records the TXT flag it is given. An
    // empty answer is returned unchanged to act as a cancelled dialog.
    auto ask = [&](std::string answer) {
        return [&, answer](bool txt) {
            ++asked;
            askedTxt = txt;
            return answer.empty() ? answer : dir.path(answer);
        };
    };

    // A cancelled dialog gives NoFileName after exactly one question, and the CSV choice reaches
    // the callback as false.
    EXPECT_EQ(saveListExport(files, m_fileColumns, {false, 1}, ask("")).status, ExportStatus::NoFileName);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(askedTxt);

    const ExportResult r = saveListExport(files, m_fileColumns, {true, 2}, ask("files.txt"));
    EXPECT_TRUE(r.written()) << r.error;
    EXPECT_TRUE(askedTxt);
    EXPECT_EQ(dir.read("files.txt").substr(0, 8), "a b.txt\t");

    ListTable<FileRow> empty;
    ListTableRows none(empty);
    // With no rows the result is NoRows and the callback is not asked, so the count stays at 2.
    EXPECT_EQ(saveListExport(none, m_fileColumns, {}, ask("never")).status, ExportStatus::NoRows);
    EXPECT_EQ(asked, 2);
}

TEST_F(ListExportTest, FailureLeavesNothingBehind) {
    // Everything is written, then the rename onto a folder fails: no temporary file may stay.
    TempTree dir;
    // A folder under the target name lets writing succeed but makes the final rename fail.
    dir.makeFolder("taken.csv");
    ListTableRows files(m_files);
    const ExportResult r = writeListExport(files, m_fileColumns, {false, 1}, dir.path("taken.csv"));
    EXPECT_EQ(r.status, ExportStatus::Failed);
    EXPECT_FALSE(r.error.empty());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.root()))
        left.push_back(e.path().filename().string());
    // Only the pre-made folder may remain; any leftover temporary file would appear in this
    // listing.
    EXPECT_EQ(left, std::vector<std::string>{"taken.csv"});
}

} // namespace
