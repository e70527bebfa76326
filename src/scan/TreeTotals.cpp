/*
 * Writes a row's size and files through the tree and derives each child's percent share;
 * updateChildPercents reads the sizes, so it runs after they are set.
 */
#include "scan/TreeTotals.h"

#include "foundation/text/NumberFormat.h"

void setRowSizeAndFiles(FolderTree& tree, NodeId row, std::int64_t size, std::int64_t files) {
    tree.setSizeAndFiles(row, size, files);
}

void updateChildPercents(FolderTree& tree, NodeId row) {
    if (!tree.isValid(row)) return;
    const std::int64_t whole = tree.node(row).size;
    for (NodeId child : tree.children(row)) {
        const std::int64_t part = tree.node(child).size;
        double percent = 0;
        // Both sizes must be non-zero, which also avoids dividing by zero: part 1 of whole 3 gives
        // 33.333… and then 33.33.
        if (part != 0 && whole != 0)
            percent = roundHalfEven2(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
        tree.setPercent(child, percent);
    }
}
