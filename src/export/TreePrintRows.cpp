/*
 * Builds the list of rows a tree print shows, straight over a FolderTree. The constructor takes
 * the branch's tree level as the print's level 0. collect then walks depth first with an explicit
 * stack and records, for each row, whether its children follow it.
 */
#include "export/TreePrintRows.h"

TreePrintRows::TreePrintRows(const FolderTree& tree, NodeId branch, int levels)
    : m_tree(tree), m_branch(branch), m_levels(levels) {
    if (tree.isValid(branch)) m_baseLevel = tree.node(branch).level;
}

bool TreePrintRows::collect(const std::function<bool(int)>& step) {
    m_rows.clear();
    m_expansions = 0;
    // Rows still to visit, the next one on top: children are pushed last to first.
    std::vector<NodeId> pending;
    if (m_tree.isValid(m_branch)) {
        pending.push_back(m_branch);
    } else if (m_branch == kNoNode) {
        const std::vector<NodeId>& roots = m_tree.roots();
        pending.assign(roots.rbegin(), roots.rend());
    }
    while (!pending.empty()) {
        const NodeId id = pending.back();
        pending.pop_back();
        const FolderNode& n = m_tree.node(id);
        bool open = false;
        bool counted = false;
        if (!n.children.empty()) {
            if (m_levels == kPrintAsShown) {
                open = n.expanded;
            } else {
                // With m_levels 2 and a branch at tree level 3, rows at levels 3 and 4 open, so
                // rows down to tree level 5 are printed; m_levels 0 opens nothing.
                open = static_cast<long>(n.level - m_baseLevel) < m_levels;
                counted = open;
            }
        }
        m_rows.push_back({id, open});
        if (counted) ++m_expansions;
        if (open) pending.insert(pending.end(), n.children.rbegin(), n.children.rend());
        if (step && !step(m_expansions)) return false;
    }
    return true;
}
