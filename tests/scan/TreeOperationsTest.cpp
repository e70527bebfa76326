#include "scan/TreeOperations.h"

#include "foundation/settings/Translation.h"
#include "grid/ListRows.h"
#include "lists/ListFind.h"
#include "scan/StopStatus.h"
#include "scan/TickPacer.h"
#include "scan/TreeTotals.h"
#include "support/ScanTestSupport.h"

#include <gtest/gtest.h>

namespace {

// r: alpha (gamma), beta, Dateien; second root s: delta
struct SmallTree {
    FolderTree tree;
    NodeId r, alpha, gamma, beta, files, s, delta;
    SmallTree() {
        r = tree.addRoot("/r");
        alpha = tree.addChild(r, "alpha");
        gamma = tree.addChild(alpha, "gamma");
        beta = tree.addChild(r, "beta");
        files = tree.addChild(r, "Dateien", FolderRowKind::OwnFiles);
        s = tree.addRoot("/s");
        delta = tree.addChild(s, "delta");
    }
};

class TreeOps : public ::testing::Test {
protected:
    void SetUp() override {
        unloadCatalogue();
        stopStatus() = StopNone;
    }
    void TearDown() override { stopStatus() = StopNone; }
};

TEST_F(TreeOps, SearchWrapsAroundAndListsTheFolderOfAnOwnFilesRow) {
    SmallTree t; // rows: 0 /r, 1 alpha, 2 gamma, 3 beta, 4 Dateien, 5 /s, 6 delta
    struct {
        long start;
        const char* text;
        long row;
        NodeId folder;
    } cases[] = {
        {1, "ALPHA", 1, t.alpha}, // only the current row matches: found again after the wrap
        {2, "alpha", 1, t.alpha}, // before the current row: wraps to row 0
        {-1, "beta", 3, t.beta},  // no current row
        {-1, "/", 5, t.s},        // no current row starts at row 1, as the lists do
        {-1, "/r", 0, t.r},       // and finds row 0 only after the wrap
        {6, "/r", 0, t.r},        // the last row current: starts at row 0
        {0, "datei", 4, t.r},     // an own-files row: its parent folder is listed
        {0, "zeta", -1, kNoNode}, // nowhere
        {0, "", -1, kNoNode},     // empty text
        {3, "a", 4, t.r},         // the next row after the start
    };
    for (const auto& c : cases) {
        TreeSearchHit hit = findNextTreeRow(t.tree, c.start, c.text);
        EXPECT_EQ(hit.row, c.row) << c.start << " " << c.text;
        EXPECT_EQ(hit.folder, c.folder) << c.start << " " << c.text;
    }
    EXPECT_EQ(findNextTreeRow(FolderTree{}, 0, "x").row, -1);
}

// The tree and the lists find the same rows from the same reference rows.
TEST_F(TreeOps, SearchStartsWhereTheListsStart) {
    const char* names[] = {"/apple", "/banana", "/apricot", "/cherry", "/date"};
    FolderTree tree;
    ListTable<FileRow> list;
    for (const char* n : names) {
        tree.addRoot(n);
        FileRow r;
        r.name = n;
        list.add(std::move(r));
    }
    for (const char* text : {"ap", "/", "apple", "date", "zzz"})
        for (long reference = -1; reference <= 5; ++reference)
            EXPECT_EQ(findNextTreeRow(tree, reference, text).row, findNextRow(list, reference, text))
                << text << " after " << reference;
}

TEST_F(TreeOps, FullPaths) {
    FolderTree tree;
    NodeId slash = tree.addRoot("/");
    NodeId data = tree.addChild(slash, "Data");
    NodeId sub = tree.addChild(data, "Sub");
    NodeId other = tree.addRoot("/home/u");
    NodeId docs = tree.addChild(other, "my docs ");
    EXPECT_EQ(tree.fullPath(sub), "/Data/Sub");
    EXPECT_EQ(tree.fullPath(data), "/Data");
    EXPECT_EQ(tree.fullPath(slash), "/");
    EXPECT_EQ(tree.fullPath(docs), "/home/u/my docs "); // the blank is part of the name
    EXPECT_EQ(tree.fullPath(kNoNode), "");

    // And back from a path to its folder row: exact names, never an own-files row.
    NodeId home = tree.addRoot("/home");
    tree.addChild(home, "u"); // also a root of its own: the first root that holds the path wins
    tree.addChild(sub, "Dateien", FolderRowKind::OwnFiles);
    const std::pair<const char*, NodeId> paths[] = {
        {"/", slash},        {"/Data/Sub", sub}, {"/home/u/my docs ", docs},     {"/home/u", other},
        {"/home", home},     {"/data", kNoNode}, {"/Data/Sub/Dateien", kNoNode}, {"/home/u/x", kNoNode},
        {"/Data/Sub/", sub}, {"", kNoNode}};
    for (auto [path, row] : paths)
        EXPECT_EQ(findFolderRow(tree, path), row) << path;
}

TEST_F(TreeOps, ExpandAndCollapseAllReportProgressAndStop) {
    SmallTree t;
    RecordingHost host;
    host.recordStatus = true;
    TickPacer pumpAlways([] {}, [](std::int64_t) { return true; });

    setAllRowsExpanded(t.tree, true, &host, &pumpAlways);
    for (std::size_t i = 0; i < t.tree.rowCount(); ++i)
        EXPECT_TRUE(t.tree.node(t.tree.rowAt(i)).expanded);
    std::vector<std::string> expected{"busy 1",      "status 0 %",  "status 16 %", "status 33 %",
                                      "status 50 %", "status 66 %", "status 83 %", "status 100 %",
                                      "busy 0",      "status OK."};
    EXPECT_EQ(host.calls, expected);

    host.calls.clear();
    setAllRowsExpanded(t.tree, false, &host, &pumpAlways);
    EXPECT_EQ(host.calls, expected) << "collapsing from the last row up still counts upwards";
    EXPECT_FALSE(t.tree.node(t.r).expanded);

    // A stop request after the third row leaves three rows expanded.
    int calls = 0;
    TickPacer stopper([] {},
                      [&](std::int64_t) {
                          if (++calls == 3) stopStatus() = StopRequested;
                          return false;
                      });
    setAllRowsExpanded(t.tree, true, &host, &stopper);
    EXPECT_TRUE(t.tree.node(t.tree.rowAt(2)).expanded);
    EXPECT_FALSE(t.tree.node(t.tree.rowAt(3)).expanded);
    EXPECT_EQ(stopStatus().load(), StopNone);
    EXPECT_EQ(host.lastStatus, "OK.");

    FolderTree single;
    NodeId only = single.addRoot("/x");
    setAllRowsExpanded(single, true, &host, nullptr);
    EXPECT_FALSE(single.node(only).expanded) << "fewer than 2 rows: nothing";
}

TEST_F(TreeOps, ExpandToALevelAndSubtrees) {
    SmallTree t;
    expandToLevel(t.tree, 0, nullptr, nullptr);
    EXPECT_TRUE(t.tree.node(t.r).expanded);
    EXPECT_TRUE(t.tree.node(t.s).expanded);
    EXPECT_FALSE(t.tree.node(t.alpha).expanded);
    expandToLevel(t.tree, 1, nullptr, nullptr);
    EXPECT_TRUE(t.tree.node(t.alpha).expanded);
    EXPECT_FALSE(t.tree.node(t.gamma).expanded);

    setBranchExpanded(t.tree, t.alpha, false);
    EXPECT_FALSE(t.tree.node(t.alpha).expanded);
    EXPECT_TRUE(t.tree.node(t.r).expanded) << "only the row and its descendants";
    setBranchExpanded(t.tree, t.r, true);
    EXPECT_TRUE(t.tree.node(t.gamma).expanded);
}

TEST_F(TreeOps, SortEveryLevelByItsDefinition) {
    SmallTree t;
    t.tree.setSizeAndFiles(t.alpha, 5, 1);
    t.tree.setSizeAndFiles(t.beta, 9, 1);
    t.tree.setSizeAndFiles(t.files, 7, 1);
    t.tree.setSizeAndFiles(t.s, 100, 1);
    LevelSortDefinitions sorts;
    sorts.set(0, {"", SortType::Text, 0}); // roots by name, ascending
    sortTreeLevels(t.tree, sorts);
    EXPECT_EQ(childTexts(t.tree, kNoNode), (std::vector<std::string>{"/r", "/s"}));
    EXPECT_EQ(childTexts(t.tree, t.r), (std::vector<std::string>{"beta", "Dateien", "alpha"}))
        << "default: size";
}

TEST_F(TreeOps, PercentagesOfChildren) {
    FolderTree tree;
    NodeId p = tree.addRoot("/p");
    NodeId a = tree.addChild(p, "a"), b = tree.addChild(p, "b"), c = tree.addChild(p, "c");
    setRowSizeAndFiles(tree, a, 1, 1);
    setRowSizeAndFiles(tree, b, 2, 1);
    setRowSizeAndFiles(tree, p, 3, 2);
    updateChildPercents(tree, p);
    EXPECT_EQ(tree.node(a).percent, 33.33);
    EXPECT_EQ(tree.node(b).percent, 66.67);
    EXPECT_EQ(tree.node(c).percent, 0);
    EXPECT_EQ(tree.node(p).percent, 0) << "the row's own percent stays";

    setRowSizeAndFiles(tree, p, 0, 0);
    updateChildPercents(tree, p);
    EXPECT_EQ(tree.node(a).percent, 0) << "a parent of size 0 gives 0 everywhere";
    EXPECT_EQ(tree.cell(a, "sizeK").number(), 0);
    setRowSizeAndFiles(tree, a, 1536, 1);
    EXPECT_EQ(tree.cell(a, "sizeK").number(), 1.5);
}

} // namespace
