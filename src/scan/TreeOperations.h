#pragma once
// Operations on the folder tree that the window starts from its bars and menus: full paths,
// search, expansion and the per-level sort. Pacing, the stop request and status texts go through
// the same pacer and host as the scan.
#include "grid/FolderTree.h"
#include "scan/Pacer.h"
#include "scan/ScanHost.h"

#include <string>
#include <string_view>

// The folder row (a root or a folder row, never an own-files row) whose full path is path (names
// compared exactly, a "/" at the end ignored); the first root that holds it wins. kNoNode when
// the tree has none.
NodeId findFolderRow(const FolderTree& tree, std::string_view path);

// A search hit: the row to make current, and the folder whose files to list (an own-files row
// lists its parent folder). row -1: no hit.
struct TreeSearchHit {
    long row = -1;
    NodeId folder = kNoNode;
};

// Finds the next row whose text matches, starting at searchStartRow(startRow) (startRow: the
// current row, else the first selected one, else -1) and wrapping around to row 0 once. No hit for
// an empty tree or text.
TreeSearchHit findNextTreeRow(const FolderTree& tree, long startRow, std::string_view text);

// Expands (or collapses) every row, hidden ones included, in depth-first order (collapsing from
// the last row up). The host is busy meanwhile and shows "NN %" in status panel 1 whenever the
// pacer pumps; a stop request ends the loop early. Afterwards stopStatus is 0 and the status
// reads "OK.". Nothing happens with fewer than 2 rows.
void setAllRowsExpanded(FolderTree& tree, bool expand, ScanHost* host, Pacer* pacer);

// Expands the rows of level L or less (roots are level 0) and collapses deeper ones, in one pass
// like the above.
void expandToLevel(FolderTree& tree, int level, ScanHost* host, Pacer* pacer);

// Expands or collapses a row and all rows below it.
void setBranchExpanded(FolderTree& tree, NodeId row, bool expand);

// Sorts every level of the tree by its level's sort definition; onlyTopLevels: only the roots and
// their children, the rows below being sorted already (FolderTree::sortChildrenOf).
void sortTreeLevels(FolderTree& tree, const LevelSortDefinitions& sorts, Pacer* pacer = nullptr,
                    bool onlyTopLevels = false);
