/*
 * Checks FolderTree, which keeps folders as nodes addressed by NodeId handles and lists them as
 * rows in depth-first order, with a level for each node. Recorder turns each observer notification
 * into a short code so a test can compare the exact sequence: '+?' and '+' around inserts, '-?'
 * and '-' around removals, 'L?' and 'L' around a relayout, 'c' plus the id for a changed row, and
 * 'R?' and 'R' around a reset.
 */
#include "grid/FolderTree.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Records the notifications so that tests can check what a view would be told.
struct Recorder : FolderTreeObserver {
    std::vector<std::string> log;
    void rowsAboutToBeInserted(NodeId p, int f, int l) override { log.push_back("+?" + str(p, f, l)); }
    void rowsInserted(NodeId p, int f, int l) override { log.push_back("+" + str(p, f, l)); }
    void rowsAboutToBeRemoved(NodeId p, int f, int l) override { log.push_back("-?" + str(p, f, l)); }
    void rowsRemoved(NodeId p, int f, int l) override { log.push_back("-" + str(p, f, l)); }
    void layoutAboutToChange() override { log.push_back("L?"); }
    void layoutChanged() override { log.push_back("L"); }
    void rowChanged(NodeId n) override { log.push_back("c" + std::to_string(n)); }
    void aboutToReset() override { log.push_back("R?"); }
    void resetDone() override { log.push_back("R"); }
    // Writes a row range as parent:first-last, with the top level written as 'top', so a first
    // root logs as top:0-0.
    static std::string str(NodeId p, int f, int l) {
        return (p == kNoNode ? std::string("top") : std::to_string(p)) + ":" + std::to_string(f) + "-" +
               std::to_string(l);
    }
};

std::vector<std::string> texts(const FolderTree& t, const std::vector<NodeId>& ids) {
    std::vector<std::string> out;
    for (NodeId id : ids)
        out.push_back(t.node(id).text);
    return out;
}

TEST(FolderTree, DepthFirstOrderLevelsAndFullPaths) {
    FolderTree t;
    NodeId root = t.addRoot("/");
    NodeId usr = t.addChild(root, "usr");
    NodeId share = t.addChild(usr, "share");
    NodeId files = t.addChild(usr, "Dateien", FolderRowKind::OwnFiles);
    NodeId home = t.addRoot("/home/u");
    NodeId docs = t.addChild(home, "my docs");

    // Six rows, because each root is followed by its whole subtree before the next root comes.
    ASSERT_EQ(t.rowCount(), 6u);
    std::vector<NodeId> order;
    for (size_t i = 0; i < t.rowCount(); ++i)
        order.push_back(t.rowAt(i));
    EXPECT_EQ(texts(t, order),
              (std::vector<std::string>{"/", "usr", "share", "Dateien", "/home/u", "my docs"}));
    EXPECT_EQ(t.indexOf(docs), 5);
    EXPECT_EQ(t.rowAt(6), kNoNode);
    EXPECT_EQ(t.node(share).level, 2u);
    // Both share and Dateien sit at level 2, the root being level 0.
    EXPECT_EQ(t.deepestLevel(), 2u);

    EXPECT_EQ(t.fullPath(root), "/");
    EXPECT_EQ(t.fullPath(share), "/usr/share");
    EXPECT_EQ(t.fullPath(usr), "/usr") << "a folder's path has no \"/\" at its end";
    EXPECT_EQ(t.fullPath(docs), "/home/u/my docs");
    EXPECT_EQ(t.cell(files, "IsFolder"), CellValue(0));
    EXPECT_EQ(t.cell(usr, "IsFolder"), CellValue(1));
}

TEST(FolderTree, RemoveKeepsHandlesOfOthersAndReusesSlots) {
    FolderTree t;
    NodeId a = t.addRoot("/a");
    NodeId a1 = t.addChild(a, "x");
    NodeId a2 = t.addChild(a, "y");
    NodeId a3 = t.addChild(a, "z");
    t.addChild(a2, "deep");
    // Removing y also takes its child 'deep', so five rows drop to three; z moves from child index
    // 2 to 1 while a1 still resolves to 'x'.
    t.remove(a2);
    EXPECT_FALSE(t.isValid(a2));
    EXPECT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(texts(t, t.children(a)), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(t.childIndex(a3), 1);
    EXPECT_EQ(t.node(a1).text, "x");
    NodeId again = t.addChild(a, "new");
    EXPECT_TRUE(t.isValid(again));
    // The new child goes after z, so its depth-first row is 3 (a, x, z, new).
    EXPECT_EQ(t.indexOf(again), 3);
}

TEST(FolderTree, SizeCellsRoundHalfToEven) {
    FolderTree t;
    NodeId r = t.addRoot("/r");
    // 1.125 KiB: the twin keeps two decimals, the half going to the even neighbour.
    t.setSizeAndFiles(r, 1152, 3);
    // 1152/1024 = 1.125 becomes 1.12, while 1536/1024 = 1.5 needs no rounding.
    EXPECT_DOUBLE_EQ(t.cell(r, "sizeK").number(), 1.12);
    t.setSizeAndFiles(r, 1536, 3);
    EXPECT_DOUBLE_EQ(t.cell(r, "sizeK").number(), 1.5);
    EXPECT_EQ(t.cell(r, "size"), CellValue(std::int64_t{1536}));
    EXPECT_EQ(t.cell(r, "files"), CellValue(std::int64_t{3}));
    EXPECT_TRUE(t.cell(r, "nosuchkey").isEmpty());
}

TEST(FolderTree, SortIsStablePerLevelAndBeyondAnyFixedDepth) {
    FolderTree t;
    NodeId r = t.addRoot("/r");
    NodeId a = t.addChild(r, "a");
    NodeId b = t.addChild(r, "b");
    NodeId c = t.addChild(r, "c");
    t.setSizeAndFiles(a, 10, 1);
    t.setSizeAndFiles(b, 30, 1);
    t.setSizeAndFiles(c, 10, 1);
    // A chain deeper than 256 levels with two children at the bottom.
    NodeId deep = c;
    // The chain puts small and big at level 302 (r 0, c 1, d0 2 … d299 301), past 256 levels.
    for (int i = 0; i < 300; ++i)
        deep = t.addChild(deep, "d" + std::to_string(i));
    NodeId small = t.addChild(deep, "small");
    NodeId big = t.addChild(deep, "big");
    t.setSizeAndFiles(small, 1, 1);
    t.setSizeAndFiles(big, 2, 1);

    LevelSortDefinitions defs;
    Recorder rec;
    t.setObserver(&rec);
    // The default definitions sort every level by size, largest first, as defs.at(5000) confirms
    // below: b (30) leads, and a and c (10 each) keep their insertion order.
    t.sortAllLevels(defs);
    // A view is told once, not once per level: it lays its open rows out again for every telling.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"L?", "L"}));
    EXPECT_EQ(texts(t, t.children(r)),
              (std::vector<std::string>{"b", "a", "c"})); // equal sizes keep their order
    EXPECT_EQ(texts(t, t.children(deep)), (std::vector<std::string>{"big", "small"}));

    // Level 1, the children of r, switches to ascending name order, and every other level keeps
    // the size default.
    defs.set(1, {"", SortType::Text, 0});
    t.sortAllLevels(defs);
    EXPECT_EQ(texts(t, t.children(r)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.childIndex(c), 2);
    EXPECT_EQ(defs.at(5000), (SortDefinition{"size", SortType::Numeric, 1}));
}

TEST(FolderTree, FindSearchesDepthFirstRangeIgnoringCase) {
    FolderTree t;
    NodeId r = t.addRoot("/r");
    t.addChild(r, "Alpha");
    t.addChild(r, "beta");
    t.addChild(r, "alphabet");
    // Matching ignores case and starts at the given row: from row 2 the first match is 'alphabet'
    // at row 3, and 'Alpha' at row 1 is skipped; an empty search text finds nothing.
    EXPECT_EQ(t.find("ALPHA", 0, 99), 1);
    EXPECT_EQ(t.find("alpha", 2, 99), 3);
    EXPECT_EQ(t.find("gamma", 0, 99), -1);
    EXPECT_EQ(t.find("", 0, 99), -1);
}

TEST(FolderTree, TellsTheObserver) {
    FolderTree t;
    Recorder rec;
    t.setObserver(&rec);
    NodeId r = t.addRoot("/r");
    NodeId a = t.addChild(r, "a");
    t.setPercent(a, 50);
    t.sortAllLevels({});
    t.remove(a);
    t.clear();
    // Reads as: the root inserted at top row 0, the child inserted under node 0, setPercent on
    // node 1 told as a changed row, one relayout for the sort, the child removed from under node
    // 0, then a reset for clear.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"+?top:0-0", "+top:0-0", "+?0:0-0", "+0:0-0", "c1", "L?",
                                                 "L", "-?0:0-0", "-0:0-0", "R?", "R"}));
}

} // namespace
