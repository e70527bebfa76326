/*
 * Checks how TreePrintRows picks the rows of a print from a FolderTree. It is built from the tree,
 * a branch (kNoNode for every root) and a level count; collect walks the tree, and then rowCount,
 * level, rowText, node, opened, cell and expansions read the chosen rows. kPrintAsShown follows
 * each row's expanded flag. A count instead opens rows down to that level below the branch without
 * changing the tree, and each opening is counted. A step callback given to collect sees the
 * running count and can stop the walk.
 */
#include "export/TreePrintRows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// /r (open)
//   a (open)
//     a1
//       a1x
//     [Dateien]
//   b
//     b1
// /s
//   s1
struct SmallTree {
    FolderTree t;
    NodeId r, a, a1, a1x, own, b, b1, s, s1;
    SmallTree() {
        r = t.addRoot("/r");
        a = t.addChild(r, "a");
        a1 = t.addChild(a, "a1");
        a1x = t.addChild(a1, "a1x");
        own = t.addChild(a, "Dateien", FolderRowKind::OwnFiles);
        b = t.addChild(r, "b");
        b1 = t.addChild(b, "b1");
        s = t.addRoot("/s");
        s1 = t.addChild(s, "s1");
        t.setExpanded(r, true);
        t.setExpanded(a, true);
    }
};

struct Printed {
    std::vector<std::string> rows; // text, with one blank per level in front
    int expansions;
};

// Puts one leading space per level in front of each row's text, so the compared strings show
// levels relative to the branch. collect is expected to run to the end without being stopped.
Printed print(const FolderTree& tree, NodeId branch, int levels) {
    TreePrintRows rows(tree, branch, levels);
    EXPECT_TRUE(rows.collect());
    Printed p{{}, rows.expansions()};
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        p.rows.push_back(std::string(static_cast<std::size_t>(rows.level(i)), ' ') + rows.rowText(i));
    return p;
}

TEST(TreePrintRowsTest, AllBranchLevelsAndAsShown) {
    SmallTree st;
    using V = std::vector<std::string>;
    // Expansions count the rows that the print opened. Level 1 over all roots opens /r and /s,
    // giving 2. A count of 999 opens /r, a, a1, b and /s, giving 5; a1x and the own-files row have
    // no children. The branch is level 0, so a count of 1 from a opens a alone, even though a is
    // already open in the tree.
    const struct {
        const char* what;
        NodeId branch;
        int levels;
        V rows;
        int expansions;
    } cases[] = {
        {"all as shown: open rows' children only, nothing opened", kNoNode, kPrintAsShown,
         V{"/r", " a", "  a1", "  Dateien", " b", "/s"}, 0},
        {"all, level 0: the roots", kNoNode, 0, V{"/r", "/s"}, 0},
        {"all, level 1: each root opened", kNoNode, 1, V{"/r", " a", " b", "/s", " s1"}, 2},
        {"all levels: every row opened that has children", kNoNode, 999,
         V{"/r", " a", "  a1", "   a1x", "  Dateien", " b", "  b1", "/s", " s1"}, 5},
        {"branch as shown: the branch is level 0, its closed rows stay closed", st.a, kPrintAsShown,
         V{"a", " a1", " Dateien"}, 0},
        {"branch, level 1 counts from the branch", st.a, 1, V{"a", " a1", " Dateien"}, 1},
        {"closed branch as shown: only its own row", st.b, kPrintAsShown, V{"b"}, 0},
        {"closed branch opened down to 2 levels", st.b, 2, V{"b", " b1"}, 1},
        {"a branch without children", st.a1x, 3, V{"a1x"}, 0},
    };
    for (const auto& c : cases) {
        const Printed p = print(st.t, c.branch, c.levels);
        EXPECT_EQ(p.rows, c.rows) << c.what;
        EXPECT_EQ(p.expansions, c.expansions) << c.what;
    }
}

TEST(TreePrintRowsTest, ReadsTheTreeWithoutChangingItAndGivesItsCells) {
    SmallTree st;
    st.t.setSizeAndFiles(st.b, 4096, 3);
    TreePrintRows rows(st.t, kNoNode, 999);
    ASSERT_TRUE(rows.collect());
    EXPECT_FALSE(st.t.node(st.b).expanded); // opened in the print, not in the tree
    // Row 5 is b, after /r, a, a1, a1x and Dateien. The print opened it while the tree still shows
    // it closed.
    ASSERT_EQ(rows.node(5), st.b);
    EXPECT_TRUE(rows.opened(5));
    EXPECT_FALSE(rows.opened(3)); // a1x has no children
    // Cells are read by column key from the row's node, giving the size and file count set on b
    // above.
    EXPECT_EQ(rows.cell(5, "size"), CellValue(std::int64_t{4096}));
    EXPECT_EQ(rows.cell(5, "files"), CellValue(std::int64_t{3}));
}

TEST(TreePrintRowsTest, StepSeesTheExpansionsAndCanStop) {
    SmallTree st;
    TreePrintRows rows(st.t, kNoNode, 999);
    std::vector<int> seen;
    // The step runs once for each collected row and gets the expansions so far: /r opens (1), a
    // opens (2), a1 opens (3), and a1x opens nothing (3). Returning false on the fourth call stops
    // the walk, and collect then returns false.
    EXPECT_FALSE(rows.collect([&](int expansions) {
        seen.push_back(expansions);
        return seen.size() < 4;
    }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(rows.rowCount(), 4u); // the rows chosen until the stop stay

    // A removed branch prints nothing.
    const NodeId gone = st.b;
    // A branch id that was removed from the tree gives no rows, and collect still succeeds.
    st.t.remove(gone);
    TreePrintRows none(st.t, gone, kPrintAsShown);
    EXPECT_TRUE(none.collect());
    EXPECT_EQ(none.rowCount(), 0u);
}

} // namespace
