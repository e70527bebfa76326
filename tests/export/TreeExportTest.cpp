/*
 * Checks the folder-tree export from end to end. Each test builds a FolderTree with the folder and
 * ownFiles helpers, runs saveTreeExport into a temporary folder through exportTree, and compares
 * the bytes written; other tests call the text helpers (formatCsvSize, formatTxtSize, shownPath,
 * exportedFolderName, csvQuote) directly. The levels and delimiter arguments of saveTreeExport act
 * like command-line values and replace the TreeExportChoices only when they are in range. TXT pads
 * each column to a width set by its title and the first data row, while CSV quotes its text
 * fields. The failure tests check that an error leaves any older file at the target unchanged and
 * no temporary file in the folder.
 */
#include "export/TreeExport.h"

#include "foundation/errors/Trap.h"
#include "support/TempTree.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// The grouping separator comes first and the decimal separator second. With kGerman, 1264200 bytes
// in KB reads "1.234,57".
const NumberSeparators kGerman{".", ","};
const NumberSeparators kEnglish{",", "."};

// Adds a root when parent is kNoNode, otherwise a child, and sets the totals that the export
// writes as its size, Dateien and Ordner columns. Rows start collapsed unless expanded is passed,
// which matters for the current-view level rule.
NodeId folder(FolderTree& t, NodeId parent, const std::string& name, std::int64_t size, std::int64_t files,
              std::int64_t folders, bool expanded = false) {
    NodeId n = parent == kNoNode ? t.addRoot(name) : t.addChild(parent, name);
    t.setSizeAndFiles(n, size, files);
    t.setFolders(n, folders);
    t.setExpanded(n, expanded);
    return n;
}

// Adds the row that holds a folder's own files. The export shows this row as [Dateien] under the
// parent's path, with 0 in the Ordner column.
NodeId ownFiles(FolderTree& t, NodeId parent, std::int64_t size, std::int64_t files) {
    NodeId n = t.addChild(parent, "Dateien", FolderRowKind::OwnFiles);
    t.setSizeAndFiles(n, size, files);
    t.setFolders(n, 5); // never written: an own-files row has no folders
    return n;
}

// Runs the export into a file of the temporary tree and returns its bytes.
struct Exported {
    TreeExportResult result;
    std::string bytes;
};

// Each call makes its own TempTree, and the bytes are read before dir goes out of scope. levels
// and delimiter reach saveTreeExport as the command-line values, and selectedOnly limits the
// export to the branch of the selected row.
Exported exportTree(const FolderTree& tree, const std::string& name, int levels, int delimiter,
                    TreeExportFormat format, NodeId selected = kNoNode, bool selectedOnly = false) {
    TempTree dir;
    std::string file = dir.path(name);
    TreeExportChoices choices;
    choices.selectedFolderOnly = selectedOnly;
    TreeExportSource source{
        .tree = tree, .selectedRow = selected, .format = format, .askFileName = {}, .pace = {}};
    Exported e;
    e.result = saveTreeExport(source, choices, file, levels, delimiter);
    e.bytes = dir.read(name);
    return e;
}

// The path column of every data line (CSV: the first quoted field, ";" delimiter).
std::vector<std::string> csvPaths(const std::string& bytes) {
    std::vector<std::string> out;
    // Skips the header line. Each data line must start with a quote, so its path is the text
    // between that quote and the first quote followed by a semicolon; for example, "/data";...
    // gives /data.
    std::size_t pos = bytes.find("\r\n") + 2; // after the header
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\";", pos + 1);
        out.push_back(bytes.substr(pos + 1, end - pos - 1));
        // The search for the line end starts at the field end, not at the line start, so a path
        // that holds a line break stays one entry.
        pos = bytes.find("\r\n", end) + 2;
    }
    return out;
}

class TreeExportTest : public ::testing::Test {
protected:
    TempTree m_data{TempTree::ProgramDataFolder}; // error reports of failing cases land here
};

TEST_F(TreeExportTest, TxtGermanKilobytesWithTabMatchesTheWidthRule) {
    // Root 1264200 bytes = "1.234,57" KB (8 characters); "Größe (KB)" has 10 characters but 12 bytes.
    FolderTree t;
    NodeId root = folder(t, kNoNode, "/data", 1264200, 12, 3, true);
    folder(t, root, "a", 1048576, 5, 1);
    ownFiles(t, root, 215624, 7);
    // A later row wider than the start row's column is written whole.
    folder(t, root, "big", 123456789012, 1234567, 0);

    // levels 0 writes every level and delimiter 2 is a Tab. sizeUnit 1 is KB, so 1048576 / 1024
    // gives 1.024,00 and 215624 / 1024 gives 210,57. The big row, 123456789012 / 1024 =
    // 120563270.52, is longer than the 10-character column and is written without padding or
    // cutting.
    auto e = exportTree(t, "out.txt", 0, 2, {.sizeUnit = 1, .decimals = true, .separators = kGerman});
    ASSERT_TRUE(e.result.written()) << e.result.error;
    EXPECT_EQ(e.bytes, "Größe (KB)\tDateien\tOrdner\tPfad\r\n"
                       "  1.234,57\t     12\t     3\t/data\r\n"
                       "  1.024,00\t      5\t     1\t/data/a\r\n"
                       "    210,57\t      7\t     0\t/data/[Dateien]\r\n"
                       "120.563.270,52\t1.234.567\t     0\t/data/big\r\n");
}

// The Dateien title has 7 characters but 1.234.567 has 9, so the title is padded to "Dateien  ".
// The size title and the size value both have 13 characters and meet exactly. The Ordner value 12
// is padded to its title's 6 characters. Delimiter 0 is a comma, and the upper-case .TXT still
// selects TXT.
TEST_F(TreeExportTest, TxtBytesTitleAndValueOfEqualWidthAreNotPadded) {
    FolderTree t;
    folder(t, kNoNode, "/", 1234567890, 1234567, 12);
    auto e = exportTree(t, "x.TXT", 0, 0, {.sizeUnit = 0, .decimals = true, .separators = kGerman});
    ASSERT_TRUE(e.result.written());
    EXPECT_EQ(e.bytes, "Größe (Bytes),Dateien  ,Ordner,Pfad\r\n"
                       "1.234.567.890,1.234.567,    12,/\r\n");
}

// "Größe (Bytes)" has 13 characters and the grouped 1234567 has 9, so four spaces come before it;
// counting bytes instead would give 13 and no padding. Delimiter 3 is a space, and with decimals
// off the byte values stay whole.
TEST_F(TreeExportTest, TxtPaddingCountsCharactersOfMultiByteSeparators) {
    // A grouping separator of three bytes (narrow no-break space) is one character.
    NumberSeparators nnbsp{"\xE2\x80\xAF", ","};
    FolderTree t;
    NodeId root = folder(t, kNoNode, "/d", 1234567, 1, 1, true);
    folder(t, root, "ü", 12, 1, 0);
    auto e = exportTree(t, "o.txt", 0, 3, {.sizeUnit = 0, .decimals = false, .separators = nnbsp});
    ASSERT_TRUE(e.result.written());
    EXPECT_EQ(e.bytes, "Größe (Bytes) Dateien Ordner Pfad\r\n"
                       "    1\xE2\x80\xAF"
                       "234\xE2\x80\xAF"
                       "567       1      1 /d\r\n"
                       "           12       1      0 /d/ü\r\n");
}

// CSV quotes the path and the size but writes the file and folder counts bare. A quote inside a
// name is doubled, and a comma or line break stays inside the quoted field. The KB value 1264200 /
// 1024 is written without grouping as 1234,57.
TEST_F(TreeExportTest, CsvQuotesPathAndSizeAndDoublesEmbeddedQuotes) {
    FolderTree t;
    NodeId root = folder(t, kNoNode, "/data", 1264200, 12, 3, true);
    folder(t, root, "say \"hi\", twice", 2048, 2, 0);
    folder(t, root, "line\nbreak", 0, 0, 0);
    ownFiles(t, root, 215624, 7);

    auto german = exportTree(t, "out.csv", 0, 1, {.sizeUnit = 1, .decimals = true, .separators = kGerman});
    ASSERT_TRUE(german.result.written());
    EXPECT_EQ(german.bytes, "\"Pfad\";\"Größe (KB)\";\"Dateien\";\"Ordner\"\r\n"
                            "\"/data\";\"1234,57\";12;3\r\n"
                            "\"/data/say \"\"hi\"\", twice\";\"2,00\";2;0\r\n"
                            "\"/data/line\nbreak\";\"0,00\";0;0\r\n"
                            "\"/data/[Dateien]\";\"210,57\";7;0\r\n");

    // Delimiter 0 gives commas. A size in bytes is written whole even with decimals on, and only
    // the header and the first data row are compared.
    auto bytes = exportTree(t, "out", 0, 0, {.sizeUnit = 0, .decimals = true, .separators = kEnglish});
    ASSERT_TRUE(bytes.result.written());
    EXPECT_EQ(bytes.bytes.substr(0, bytes.bytes.find("\r\n", bytes.bytes.find("\r\n") + 2) + 2),
              "\"Pfad\",\"Größe (Bytes)\",\"Dateien\",\"Ordner\"\r\n\"/data\",\"1264200\",12,3\r\n");
}

// Unit 0 is bytes, 1 is KB, 2 is MB, 3 is GB and 5 is TB; unit 4 falls back to bytes. CSV never
// groups digits and TXT does, so 1500 GB reads 1500,00 against 1.500,00. 1536 bytes is 1.5 KB:
// 1,50 with decimals and 2 when rounded without them.
TEST_F(TreeExportTest, SizeTextsPerUnit) {
    struct Case {
        int unit;
        bool decimals;
        std::int64_t bytes;
        const char* csv;
        const char* txt;
        const char* suffix;
    };
    const Case cases[] = {
        {0, true, 1234567, "1234567", "1.234.567", " (Bytes)"},
        {1, true, 1536, "1,50", "1,50", " (KB)"},
        {1, false, 1536, "2", "2", " (KB)"},
        {2, true, 5 * 1048576 + 1048576 / 2, "5,50", "5,50", " (MB)"},
        {3, true, 1073741824LL * 1500, "1500,00", "1.500,00", " (GB)"},
        {5, true, 1099511627776LL * 2, "2,00", "2,00", " (TB)"},
        {4, true, 1234, "1234", "1.234", " (Bytes)"}, // a hand-edited unit writes bytes
    };
    for (const auto& c : cases) {
        TreeExportFormat f{.sizeUnit = c.unit, .decimals = c.decimals, .separators = kGerman};
        EXPECT_EQ(formatCsvSize(c.bytes, f), c.csv) << c.unit;
        EXPECT_EQ(formatTxtSize(c.bytes, f), c.txt) << c.unit;
        EXPECT_EQ(sizeUnitSuffix(c.unit), c.suffix) << c.unit;
    }
}

// Root R (expanded): A (expanded) with A1 (collapsed, holding A1x) and own files; B (collapsed)
// with B1; own files of R.
struct LevelTree {
    FolderTree t;
    NodeId r, a, a1, b;
    LevelTree() {
        r = folder(t, kNoNode, "/r", 100, 10, 4, true);
        a = folder(t, r, "A", 50, 5, 2, true);
        a1 = folder(t, a, "A1", 30, 3, 1, false);
        folder(t, a1, "A1x", 30, 3, 0, false);
        ownFiles(t, a, 20, 2);
        b = folder(t, r, "B", 40, 4, 1, false);
        folder(t, b, "B1", 40, 4, 0, false);
        ownFiles(t, r, 10, 1);
    }
};

// Levels count from the root as level 0. A count of 1 adds the root's direct rows (A, B and the
// root's own files), and 2 adds A1, B1 and A's own files. A count deeper than the tree, such as
// 999, equals 0 (all levels). These counts ignore which rows are collapsed.
TEST_F(TreeExportTest, LevelRules) {
    LevelTree lt;
    TreeExportFormat f{.sizeUnit = 0, .decimals = true, .separators = kEnglish};
    struct Case {
        int levels;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        // 0 on the command line: all levels.
        {0, {"/r", "/r/A", "/r/A/A1", "/r/A/A1/A1x", "/r/A/[Dateien]", "/r/B", "/r/B/B1", "/r/[Dateien]"}},
        {1, {"/r", "/r/A", "/r/B", "/r/[Dateien]"}},
        {2, {"/r", "/r/A", "/r/A/A1", "/r/A/[Dateien]", "/r/B", "/r/B/B1", "/r/[Dateien]"}},
        {999, {"/r", "/r/A", "/r/A/A1", "/r/A/A1/A1x", "/r/A/[Dateien]", "/r/B", "/r/B/B1", "/r/[Dateien]"}},
    };
    for (const auto& c : cases) {
        auto e = exportTree(lt.t, "l.csv", c.levels, 1, f);
        ASSERT_TRUE(e.result.written());
        EXPECT_EQ(csvPaths(e.bytes), c.paths) << c.levels;
    }
}

TEST_F(TreeExportTest, CurrentViewWritesCollapsedRowsButNotTheirChildren) {
    LevelTree lt;
    TempTree dir;
    TreeExportSource source{
        .tree = lt.t, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    TreeExportChoices choices; // as the dialog opens: the current view
    std::string file = dir.path("v.csv");
    // levels -1 keeps the dialog's level choice, which opens as the current view. Only children of
    // expanded rows are written, so the collapsed rows A1 and B appear but A1x and B1 do not.
    ASSERT_TRUE(saveTreeExport(source, choices, file, -1, 1).written());
    EXPECT_EQ(csvPaths(dir.read("v.csv")),
              (std::vector<std::string>{"/r", "/r/A", "/r/A/A1", "/r/A/[Dateien]", "/r/B", "/r/[Dateien]"}));

    // A count of 0 typed into the count box is the current view too; a collapsed root writes its line only.
    lt.t.setExpanded(lt.r, false);
    // Reset because saveTreeExport can write the options it applied back into choices.
    choices = {};
    choices.levelOption = LevelsCount;
    choices.levelText = "0";
    ASSERT_TRUE(saveTreeExport(source, choices, file, -1, 1).written());
    EXPECT_EQ(csvPaths(dir.read("v.csv")), (std::vector<std::string>{"/r"}));
}

// A1 is at level 2 counted from the root, so a count of 1 reaches no deeper than A1 and only its
// own line is written. Paths begin at the selected row's name, not at /r.
TEST_F(TreeExportTest, SelectedFolderStartsAtItsNameAndCountsLevelsFromTheRoots) {
    LevelTree lt;
    TreeExportFormat f{};
    // Level 2 row with a count of 1: only its own line.
    auto shallow = exportTree(lt.t, "s.csv", 1, 1, f, lt.a1, true);
    ASSERT_TRUE(shallow.result.written());
    EXPECT_EQ(csvPaths(shallow.bytes), (std::vector<std::string>{"A1"}));

    auto all = exportTree(lt.t, "s.csv", 0, 1, f, lt.a1, true);
    EXPECT_EQ(csvPaths(all.bytes), (std::vector<std::string>{"A1", "A1/A1x"}));

    // With selected-only on and no selected row there is nothing to write: the status is NoRows
    // and the file is empty.
    auto none = exportTree(lt.t, "s.csv", 0, 1, f, kNoNode, true);
    EXPECT_EQ(none.result.status, TreeExportStatus::NoRows);
    EXPECT_EQ(none.bytes, "");
}

// 1005 nested folders under /deep give 1006 rows, plus /second. The rows are collapsed, yet all
// levels are written however deep they go. paths[1005] is the deepest row: /deep followed by 1005
// times /d, which is 5 + 2 × 1005 characters.
TEST_F(TreeExportTest, AllFoldersWritesEveryRootAndEveryLevelHoweverDeep) {
    FolderTree t;
    NodeId n = folder(t, kNoNode, "/deep", 1, 1, 1);
    for (int i = 0; i < 1005; ++i)
        n = folder(t, n, "d", 1, 1, 1);
    folder(t, kNoNode, "/second", 2, 2, 0);
    auto e = exportTree(t, "d.csv", 0, 1, {});
    ASSERT_TRUE(e.result.written());
    auto paths = csvPaths(e.bytes);
    ASSERT_EQ(paths.size(), 1007u);
    EXPECT_EQ(paths[1005].size(), std::string("/deep").size() + 2 * 1005);
    EXPECT_EQ(paths.back(), "/second");
}

// Children of the root / get a single slash, which gives /usr, and the own-files row becomes
// /[Dateien].
TEST_F(TreeExportTest, JoinsUnderTheFileSystemRootWithoutDoubleSlash) {
    FolderTree t;
    NodeId root = folder(t, kNoNode, "/", 10, 1, 1, true);
    folder(t, root, "usr", 5, 1, 0);
    ownFiles(t, root, 5, 1);
    auto e = exportTree(t, "r.csv", 0, 1, {});
    EXPECT_EQ(csvPaths(e.bytes), (std::vector<std::string>{"/", "/usr", "/[Dateien]"}));
}

// levels -1 and any delimiter outside 0 to 3 keep the dialog's values (current view and Tab).
// Levels 0 selects all levels and a positive count selects LevelsCount. Delimiters 0 to 3 map to
// comma, semicolon, Tab and space. Byte 6 is just after the quoted "Pfad" title, where the first
// delimiter is written.
TEST_F(TreeExportTest, ArgumentsReplaceTheDialogChoicesOnlyWhenInRange) {
    LevelTree lt;
    TempTree dir;
    TreeExportSource source{
        .tree = lt.t, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    struct Case {
        int levels, delimiter;
        int wantOption;
        std::string wantDelimiter;
    };
    const Case cases[] = {
        {-1, -1, LevelsCurrentView, "\t"}, {0, 0, LevelsAll, ","},
        {2, 1, LevelsCount, ";"},          {0, 3, LevelsAll, " "},
        {0, 7, LevelsAll, "\t"}, // 4-9 keep the dialog's Tab
    };
    for (const auto& c : cases) {
        TreeExportChoices choices;
        std::string file = dir.path("a.csv");
        ASSERT_TRUE(saveTreeExport(source, choices, file, c.levels, c.delimiter).written());
        EXPECT_EQ(choices.levelOption, c.wantOption);
        std::string bytes = dir.read("a.csv");
        EXPECT_EQ(bytes.substr(6, c.wantDelimiter.size()), c.wantDelimiter) << c.delimiter;
    }
    // A count option with an empty count text fails before anything is written: the status is
    // BadLevelCount and no file is created.
    TreeExportChoices bad;
    bad.levelOption = LevelsCount;
    bad.levelText = "";
    std::string file = dir.path("b.csv");
    EXPECT_EQ(saveTreeExport(source, bad, file, -1, -1).status, TreeExportStatus::BadLevelCount);
    EXPECT_FALSE(dir.exists("b.csv"));
}

TEST_F(TreeExportTest, FormatFollowsTheFileName) {
    // Only a name ending in .txt, in any letter case, is TXT. ".txt" on its own counts, but a bare
    // "txt" or ".txt.bak" does not.
    const std::pair<const char*, bool> cases[] = {{"a.txt", true}, {"A.TxT", true},      {"a.csv", false},
                                                  {"a", false},    {"a.txt.bak", false}, {"txt", false},
                                                  {".txt", true}};
    for (auto [name, txt] : cases)
        EXPECT_EQ(isTxtExportName(name), txt) << name;
}

TEST_F(TreeExportTest, NoNameAsksOnceAndWithoutDialogWritesNothing) {
    FolderTree t;
    folder(t, kNoNode, "/x", 1, 1, 0);
    TempTree dir;
    TreeExportChoices choices;
    std::string name;
    TreeExportSource headless{.tree = t, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    // With an empty name and no askFileName, the export stops with NoFileName.
    EXPECT_EQ(saveTreeExport(headless, choices, name, 0, 0).status, TreeExportStatus::NoFileName);

    int asked = 0;
    TreeExportSource window{.tree = t,
                            .selectedRow = kNoNode,
                            .format = {},
                            .askFileName =
                                [&](bool txt) {
                                    ++asked;
                                    EXPECT_TRUE(txt);
                                    return dir.path("chosen.csv");
                                },
                            .pace = {}};
    // With askFileName the export asks once, and the callback receives true here. The returned
    // name is written back into name and used, even though it ends in .csv.
    EXPECT_TRUE(saveTreeExport(window, choices, name, 0, 0).written());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(name, dir.path("chosen.csv"));
    EXPECT_TRUE(dir.exists("chosen.csv"));

    FolderTree empty;
    TreeExportSource none{.tree = empty, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    name = dir.path("e.csv");
    // An empty tree gives NoRows and creates no file, even when a name is given.
    EXPECT_EQ(saveTreeExport(none, choices, name, 0, 0).status, TreeExportStatus::NoRows);
    EXPECT_FALSE(dir.exists("e.csv"));
}

TEST_F(TreeExportTest, FailureReportsAndLeavesNoPartialFile) {
    FolderTree t;
    folder(t, kNoNode, "/x", 1, 1, 0);
    TempTree dir;
    TreeExportSource source{.tree = t, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    TreeExportChoices choices;

    std::string missing = dir.path("no/such/folder/out.csv");
    auto r = saveTreeExport(source, choices, missing, 0, 0);
    EXPECT_EQ(r.status, TreeExportStatus::Failed);
    // A target folder that does not exist fails with an error that names it.
    EXPECT_NE(r.error.find("no/such/folder does not exist"), std::string::npos) << r.error;

    // The rename fails onto a folder: everything was written, yet nothing may stay behind.
    dir.makeFolder("taken.csv");
    std::string taken = dir.path("taken.csv");
    r = saveTreeExport(source, choices, taken, 0, 0);
    EXPECT_EQ(r.status, TreeExportStatus::Failed);
    EXPECT_FALSE(r.error.empty());
    // Only the folder that blocked the rename is left; the temporary file written before the
    // rename has been removed.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.root()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"taken.csv"});
    EXPECT_TRUE(std::filesystem::is_directory(taken));
}

TEST_F(TreeExportTest, WriteErrorKeepsTheOldFileAndRemovesTheTemporaryOne) {
    FolderTree t;
    NodeId root = folder(t, kNoNode, "/x", 1, 1, 0, true);
    // 2000 rows make the file far larger than the 1000-byte limit set below.
    for (int i = 0; i < 2000; ++i)
        folder(t, root, "folder number " + std::to_string(i), 1, 1, 0);
    TempTree dir;
    dir.writeText("keep.csv", "old");
    TreeExportSource source{.tree = t, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    TreeExportChoices choices;
    std::string file = dir.path("keep.csv");

    // Files of this process may not grow beyond 1000 bytes: the write fails with EFBIG.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that going over the limit makes the write fail instead of ending the
    // process. The limit and the handler are restored right after the call, before any assertion
    // can return early.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    TreeExportResult r = saveTreeExport(source, choices, file, 0, 1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.status, TreeExportStatus::Failed);
    EXPECT_NE(r.error.find("#27 - "), std::string::npos) << r.error;
    // The old content survives because the failed write went to a temporary file that was removed
    // afterwards.
    EXPECT_EQ(dir.read("keep.csv"), "old");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.root()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"keep.csv"});
}

// A step that ran out of memory while the file was written left its text out (its trap reported
// it): such a file is not the export, and the old one stays.
TEST_F(TreeExportTest, MemoryRunningOutWhileWritingKeepsTheOldFile) {
    FolderTree t;
    NodeId root = folder(t, kNoNode, "/x", 1, 1, 0, true);
    for (int i = 0; i < 20; ++i) // the export paces at each folder it goes into
        folder(t, folder(t, root, "f" + std::to_string(i), 1, 1, 1), "g", 1, 1, 0);
    TempTree dir;
    dir.writeText("keep.csv", "old");
    int paced = 0;
    // On the fifth pace call, trap runs a step that throws bad_alloc; trap reports the throw and
    // the step's text is lost. The export must treat such a file as a failure.
    TreeExportSource source{.tree = t, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = [&] {
                                if (++paced == 5)
                                    trap({.routine = "Paced", .module = "z_Test"},
                                         [] { throw std::bad_alloc(); });
                            }};
    TreeExportChoices choices;
    std::string file = dir.path("keep.csv");
    const TreeExportResult r = saveTreeExport(source, choices, file, 0, 1);
    ASSERT_GE(paced, 5);
    EXPECT_EQ(r.status, TreeExportStatus::Failed);
    // The error gives the system message followed by the target file in parentheses.
    EXPECT_EQ(r.error, "#12 - Cannot allocate memory (" + file + ")");
    EXPECT_EQ(dir.read("keep.csv"), "old");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.root()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"keep.csv"});
}

TEST_F(TreeExportTest, ReplacesAnOldFileWholeAndKeepsItWhenTheFolderIsReadOnly) {
    FolderTree t;
    folder(t, kNoNode, "/x", 1, 1, 0);
    TempTree dir;
    dir.writeText("old.csv", std::string(10000, 'z'));
    TreeExportSource source{.tree = t, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    TreeExportChoices choices;
    std::string file = dir.path("old.csv");
    ASSERT_TRUE(saveTreeExport(source, choices, file, 0, 1).written());
    // 10000 bytes of z are replaced by a few dozen, so the new file fully replaces the old one and
    // leaves no tail of it.
    EXPECT_EQ(dir.read("old.csv"),
              "\"Pfad\";\"Größe (Bytes)\";\"Dateien\";\"Ordner\"\r\n\"/x\";\"1\";1;0\r\n");

    // Folder permissions do not stop root, so the read-only case would not fail when running as
    // root.
    if (runningAsRoot()) GTEST_SKIP() << "permissions do not apply to root";
    dir.writeText("ro/keep.csv", "old");
    // 0555 removes write permission on the folder, so the save fails and the old file stays. The
    // mode is set back afterwards.
    dir.chmod("ro", 0555);
    file = dir.path("ro/keep.csv");
    EXPECT_EQ(saveTreeExport(source, choices, file, 0, 1).status, TreeExportStatus::Failed);
    EXPECT_EQ(dir.read("ro/keep.csv"), "old");
    dir.chmod("ro", 0755);
}

TEST_F(TreeExportTest, QuotingAndDelimiters) {
    EXPECT_EQ(csvQuote("a\"b"), "\"a\"\"b\"");
    // delimiterText maps 9, which is outside 0 to 3, to a comma.
    EXPECT_EQ(delimiterText(9), ",");
}

// Names as the exports show them: every line one row, every byte sequence valid UTF-8.
TEST_F(TreeExportTest, NamesAreShownAsValidTextAndTxtEscapesControlCharacters) {
    // U+FFFD is written once for each byte that cannot start or continue valid UTF-8. That gives
    // one for each lone Latin-1 é, two for the overlong pair and for the cut sequence, three for
    // the encoded surrogate, and four for the sequence past U+10FFFF.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string name, txt, csv;
    };
    const Case cases[] = {
        {"plain é€😀", "plain é€😀", "plain é€😀"},
        {"line\nbreak\rand\ttab", "line\\nbreak\\rand\\ttab", "line\nbreak\rand\ttab"},
        {"esc\x1B del\x7F", "esc\\x1B del\\x7F", "esc\x1B del\x7F"},
        {"next line \xC2\x85 nbsp \xC2\xA0", "next line \\u0085 nbsp \xC2\xA0",
         "next line \xC2\x85 nbsp \xC2\xA0"},
        {"back\\slash", "back\\\\slash", "back\\slash"},
        {"latin1 \xE9t\xE9", "latin1 " + fffd + "t" + fffd, "latin1 " + fffd + "t" + fffd},
        {"overlong \xC0\xAF", "overlong " + fffd + fffd, "overlong " + fffd + fffd},
        {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd, "surrogate " + fffd + fffd + fffd},
        {"cut \xE2\x82", "cut " + fffd + fffd, "cut " + fffd + fffd},
        {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF " + fffd + fffd + fffd + fffd,
         "past U+10FFFF " + fffd + fffd + fffd + fffd},
    };
    FolderTree t;
    const NodeId root = folder(t, kNoNode, "/r", 1, 1, static_cast<std::int64_t>(std::size(cases)), true);
    for (const Case& c : cases) {
        EXPECT_EQ(shownPath(c.name, true), c.txt) << c.name;
        EXPECT_EQ(shownPath(c.name, false), c.csv) << c.name;
        folder(t, root, c.name, 1, 1, 0);
    }
    // In TXT every row is one line.
    const Exported txt = exportTree(t, "out.txt", 0, 2, {});
    ASSERT_TRUE(txt.result.written());
    // Counts line feeds: one for the header, one for /r and one for each case. Any extra line
    // break in a name would raise the count.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = txt.bytes.find('\n', at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, std::size(cases) + 2) << "header, root and one line a folder";
    // The first carriage return found belongs to a line end, so no raw carriage return from a name
    // comes before it.
    EXPECT_EQ(txt.bytes.find('\r'), txt.bytes.find("\r\n"));
}

// A real folder named like an own-files row: in the export exactly one "[" marks an own-files row,
// a folder's name that looks like one gets one "[" more.
TEST_F(TreeExportTest, FolderNamedLikeTheOwnFilesRowStaysDistinguishable) {
    // Only a name made of the own-files label in brackets, with any number of leading "[", gets
    // one more "[". Names with a suffix, a prefix, a missing bracket or another label are kept as
    // they are.
    EXPECT_EQ(exportedFolderName("[Dateien]", "Dateien"), "[[Dateien]");
    EXPECT_EQ(exportedFolderName("[[Dateien]", "Dateien"), "[[[Dateien]");
    for (const char* kept :
         {"Dateien", "[Dateien", "Dateien]", "[Dateien]x", "[Backup]", "[[Files]", "x[Dateien]"})
        EXPECT_EQ(exportedFolderName(kept, "Dateien"), kept);

    FolderTree t;
    const NodeId root = folder(t, kNoNode, "/r", 30, 3, 2, true);
    const NodeId fake = folder(t, root, "[Dateien]", 10, 1, 1);
    folder(t, fake, "[[Dateien]", 4, 1, 0);
    ownFiles(t, fake, 6, 1);
    ownFiles(t, root, 20, 2);
    // Rows follow insertion order: the fake folder, its child and its own files, then the root's
    // own files. Only the real own-files rows show a single "[".
    const Exported csv = exportTree(t, "out.csv", 0, 1, {});
    ASSERT_TRUE(csv.result.written());
    EXPECT_EQ(csvPaths(csv.bytes),
              (std::vector<std::string>{"/r", "/r/[[Dateien]", "/r/[[Dateien]/[[[Dateien]",
                                        "/r/[[Dateien]/[Dateien]", "/r/[Dateien]"}));
}

} // namespace
