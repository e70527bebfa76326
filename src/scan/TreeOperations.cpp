/*
 * Carries out the window's tree operations on a FolderTree: finding a folder row by its full path,
 * a search that wraps around once, expanding or collapsing every row or rows up to a level,
 * expanding one branch, and the per-level sort. Each public function runs its body inside trap
 * under a routine name and returns a fallback (kNoNode, an empty hit) when the body fails. The two
 * whole-tree expansions share expandRows, which marks the host busy, reports progress through the
 * pacer, ends early on a stop request and clears stopStatus afterwards.
 */
#include "scan/TreeOperations.h"

#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "grid/RowOrder.h"
#include "scan/StopStatus.h"

#include <vector>

namespace {

constexpr std::string_view kModule = "frmMain";

// A null host is replaced by one static default-constructed ScanHost, so the loop below can call
// the host without checking for null.
ScanHost& hostOrNone(ScanHost* host) {
    static ScanHost none;
    return host ? *host : none;
}

// The loop shared by the expansions: state(i) gives row i's new state, progress(i) its figure.
template <class State, class Progress>
void expandRows(FolderTree& tree, ScanHost* host, Pacer* pacer, bool backwards, State state,
                Progress progress) {
    ScanHost& h = hostOrNone(host);
    h.setBusy(true);
    // n is the last row index; both callers return early below 2 rows, so n is at least 1 and the
    // progress division by n is never by zero.
    const std::size_t n = tree.rowCount() - 1;
    for (std::size_t k = 0; k <= n; ++k) {
        // Backwards visits the rows from the last one up: with n = 3 the order is 3, 2, 1, 0.
        const std::size_t i = backwards ? n - k : k;
        tree.setExpanded(tree.rowAt(i), state(i));
        if (pacer) {
            pacer->paceWith([&] { h.setStatusText(std::to_string(progress(i, n)) + " %"); });
        }
        // The stop request is read only after a row is set, so the row being set is always
        // finished.
        if (stopRequested()) break;
    }
    h.setBusy(false);
    h.fitTreeColumns(false);
    // Cleared here so a stop aimed at this loop cannot end the next one.
    stopStatus() = StopNone;
    h.setStatusText(TL(3525, "OK."));
}

} // namespace

NodeId findFolderRow(const FolderTree& tree, std::string_view path) {
    return trap({.routine = "Report_FindFolderRow", .module = kModule}, kNoNode, [&] {
        for (NodeId root : tree.roots()) {
            const std::string& text = tree.node(root).text;
            if (path == text) return root;
            const bool endsInSlash = !text.empty() && text.back() == '/';
            // Only a path longer than the root's text that starts with it can lie below that root;
            // the equal case returned above, which also keeps rest non-empty for front().
            if (path.size() <= text.size() || path.compare(0, text.size(), text) != 0) continue;
            std::string_view rest = path.substr(text.size());
            if (!endsInSlash) {
                // A root without a trailing slash needs a separator next: root "/home" does not
                // hold "/homes/x", because rest starts with "s".
                if (rest.front() != '/') continue;
                rest.remove_prefix(1);
            }
            NodeId at = root;
            // Walks one name per level. A missing name makes at kNoNode, and the next root is
            // tried. For "a/" the last step leaves rest empty, so a trailing "/" is ignored.
            while (at != kNoNode && !rest.empty()) {
                const std::size_t slash = rest.find('/');
                const std::string_view name = rest.substr(0, slash);
                NodeId next = kNoNode;
                for (NodeId child : tree.children(at))
                    if (tree.node(child).kind != FolderRowKind::OwnFiles && tree.node(child).text == name) {
                        next = child;
                        break;
                    }
                at = next;
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            }
            if (at != kNoNode) return at;
        }
        return kNoNode;
    });
}

TreeSearchHit findNextTreeRow(const FolderTree& tree, long startRow, std::string_view text) {
    return trap({.routine = "Report_StartSearch", .module = kModule}, TreeSearchHit{}, [&] {
        TreeSearchHit hit;
        if (tree.empty() || text.empty()) return hit;
        const std::size_t last = tree.rowCount() - 1;
        const auto from =
            static_cast<std::size_t>(searchStartRow(startRow, static_cast<long>(tree.rowCount())));
        long found = tree.find(text, from, last);
        // Only when the search began after row 0 is the part before the start searched, as the
        // single wrap-around.
        if (found < 0 && from != 0) found = tree.find(text, 0, from);
        if (found < 0) return hit;
        hit.row = found;
        NodeId node = tree.rowAt(static_cast<std::size_t>(found));
        // The hit row stays the own-files row itself, while the folder whose files are listed is
        // its parent.
        if (tree.node(node).kind == FolderRowKind::OwnFiles) node = tree.node(node).parent;
        hit.folder = node;
        return hit;
    });
}

void setAllRowsExpanded(FolderTree& tree, bool expand, ScanHost* host, Pacer* pacer) {
    trap({.routine = "Report_ExpandAllFolders", .module = kModule}, [&] {
        if (tree.rowCount() < 2) return;
        expandRows(
            tree, host, pacer, !expand, [&](std::size_t) { return expand; },
            [&](std::size_t i, std::size_t n) { return (expand ? i : n - i) * 100 / n; });
    });
}

void expandToLevel(FolderTree& tree, int level, ScanHost* host, Pacer* pacer) {
    trap({.routine = "Report_ExpandFolderLevels", .module = kModule}, [&] {
        if (tree.rowCount() < 2) return;
        expandRows(
            tree, host, pacer, false,
            [&](std::size_t i) { return static_cast<long>(tree.node(tree.rowAt(i)).level) <= level; },
            [](std::size_t i, std::size_t n) { return i * 100 / n; });
    });
}

void setBranchExpanded(FolderTree& tree, NodeId row, bool expand) {
    trap({.routine = "Report_ExpandSubFolders", .module = kModule}, [&] {
        if (!tree.isValid(row)) return;
        // An explicit stack instead of recursion, so the depth of the tree does not limit the
        // walk; every row of the branch is set once, in no promised order.
        std::vector<NodeId> stack{row};
        while (!stack.empty()) {
            NodeId id = stack.back();
            stack.pop_back();
            tree.setExpanded(id, expand);
            for (NodeId c : tree.children(id))
                stack.push_back(c);
        }
    });
}

void sortTreeLevels(FolderTree& tree, const LevelSortDefinitions& sorts, Pacer* pacer, bool onlyTopLevels) {
    trap({.routine = "Report_Sort", .module = kModule}, [&] {
        if (tree.empty()) return;
        // The pacer gets one turn before the sort, which then runs without pacing.
        if (pacer) pacer->pace();
        if (onlyTopLevels)
            tree.sortTopLevels(sorts);
        else
            tree.sortAllLevels(sorts); // one pass over the rows, however deep the tree
    });
}
