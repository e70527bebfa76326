#include "scan/TreeChanges.h"

#include "foundation/desktop/ShellExecute.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/settings/Translation.h"
#include "scan/ScanSession.h"
#include "scan/StopStatus.h"
#include "scan/TreeOperations.h"
#include "scan/TreeTotals.h"

#include <cerrno>
#include <cstdint>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kModule = "frmMain";

// Adds the differences to the size, files and folders of every ancestor of the row (not the row).
void moveAncestorTotals(FolderTree& tree, NodeId row, std::int64_t size, std::int64_t files,
                        std::int64_t folders) {
    if (!tree.isValid(row)) return;
    for (NodeId p = tree.node(row).parent; p != kNoNode; p = tree.node(p).parent) {
        const FolderNode& n = tree.node(p);
        setRowSizeAndFiles(tree, p, n.size + size, n.files + files);
        tree.setFolders(p, n.folders + folders);
    }
}

// Computes the percent cells of the row's children, then those of each ancestor's children.
void recomputePercentsUpwards(FolderTree& tree, NodeId row) {
    for (NodeId n = row; n != kNoNode && tree.isValid(n); n = tree.node(n).parent)
        updateChildPercents(tree, n);
}

void removeChildren(FolderTree& tree, NodeId row) {
    const std::vector<NodeId> children = tree.children(row); // a copy: removing changes the list
    for (NodeId c : children)
        tree.remove(c);
}

NodeId ownFilesRowOf(const FolderTree& tree, NodeId folder) {
    for (NodeId c : tree.children(folder))
        if (tree.node(c).kind == FolderRowKind::OwnFiles) return c;
    return kNoNode;
}

bool hasSubfolderRows(const FolderTree& tree, NodeId folder) {
    for (NodeId c : tree.children(folder))
        if (tree.node(c).kind != FolderRowKind::OwnFiles) return true;
    return false;
}

// Reads the folder's own files again (from folderFd, the folder open already): their old totals
// leave the folder and its ancestors, the new ones (all that was counted, also files of 0 bytes)
// come back.
void rescanOwnFiles(ScanSession& session, FolderTree& tree, NodeId folder, const std::string& path,
                    int folderFd) {
    const NodeId oldRow = ownFilesRowOf(tree, folder);
    std::int64_t oldSize = 0, oldFiles = 0;
    if (oldRow != kNoNode) {
        oldSize = tree.node(oldRow).size;
        oldFiles = tree.node(oldRow).files;
    } else if (tree.children(folder).empty()) {
        oldSize = tree.node(folder).size;
        oldFiles = tree.node(folder).files;
    }
    const FolderNode& f = tree.node(folder);
    tree.setSizeAndFiles(folder, f.size - oldSize, f.files - oldFiles);
    moveAncestorTotals(tree, folder, -oldSize, -oldFiles, 0);
    if (oldRow != kNoNode) tree.remove(oldRow);

    ScanTotals totals;
    session.scanOwnFiles(path, folder, totals, folderFd);
    // A folder without subfolder rows carries its files in its own row, as after a scan.
    const NodeId newRow = ownFilesRowOf(tree, folder);
    if (newRow != kNoNode && !hasSubfolderRows(tree, folder)) tree.remove(newRow);
    const FolderNode& g = tree.node(folder);
    tree.setSizeAndFiles(folder, g.size + totals.size, g.files + totals.files);
    moveAncestorTotals(tree, folder, totals.size, totals.files, 0);
}

// Takes a deleted folder's row out: each ancestor loses its size and files, its folders and the
// folder itself; the percent cells below them are computed again.
void removeDeletedRow(FolderTree& tree, NodeId row) {
    const FolderNode& n = tree.node(row);
    const NodeId parent = n.parent;
    moveAncestorTotals(tree, row, -n.size, -n.files, -(n.folders + 1));
    tree.remove(row);
    recomputePercentsUpwards(tree, parent);
}

// Whether path lies in folder or is folder itself (absolute paths, no "/" at the end).
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder)) return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

// The rows besides `deleted` (not yet removed) that show its folder or a folder in it: a folder
// row or root with the identity of one of the subtree's folders, or a root whose folder lay in
// the deleted one (realPath). Only the topmost of them: those below go with them.
std::vector<NodeId> otherRowsOfDeletedFolder(const FolderTree& tree, const ScannedRoots& roots,
                                             NodeId deleted, const std::string& realPath) {
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::int64_t>> gone;
    std::vector<NodeId> stack{deleted};
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        if (const EntryIdentity id = tree.identity(n); id.known()) gone.insert({id.dev, id.ino, id.born});
        for (NodeId c : tree.children(n))
            stack.push_back(c);
    }
    std::vector<NodeId> rows;
    // Depth-first: the rows below a row follow it, deeper than it. Those of a row taken (and of the
    // deleted row) are passed over.
    std::uint32_t skipBelow = 0;
    bool skipping = false;
    for (std::size_t i = 0; i < tree.rowCount(); ++i) {
        const NodeId n = tree.rowAt(i);
        const FolderNode& node = tree.node(n);
        if (skipping && node.level > skipBelow) continue;
        skipping = false;
        bool shows = n == deleted;
        if (!shows && node.kind != FolderRowKind::OwnFiles) {
            const EntryIdentity id = tree.identity(n);
            shows = id.known() && gone.count({id.dev, id.ino, id.born}) > 0;
            if (!shows && node.kind == FolderRowKind::Root) {
                const ScannedRoot* root = roots.holding(node.text);
                shows = root && root->shown == node.text && isAtOrBelow(root->real, realPath);
            }
            if (shows) rows.push_back(n);
        }
        if (shows) {
            skipping = true;
            skipBelow = node.level;
        }
    }
    return rows;
}

} // namespace

ShownEntry shownFolderEntry(const FolderTree& tree, NodeId row) {
    if (!tree.isValid(row)) return {ShownEntry::Folder};
    if (tree.node(row).kind == FolderRowKind::OwnFiles) row = tree.node(row).parent;
    return {ShownEntry::Folder, tree.identity(row)};
}

NamedFolderRow nameFolderRow(const FolderTree& tree, NodeId row) {
    if (!tree.isValid(row)) return {};
    return {row, tree.fullPath(row), tree.identity(row)};
}

bool stillShows(const FolderTree& tree, const NamedFolderRow& named) {
    return tree.isValid(named.row) && tree.identity(named.row) == named.identity &&
           tree.fullPath(named.row) == named.path;
}

NodeId rootOf(const FolderTree& tree, NodeId row) {
    if (!tree.isValid(row)) return kNoNode;
    while (tree.node(row).parent != kNoNode)
        row = tree.node(row).parent;
    return row;
}

RescanOutcome rescanRow(ScanSession& session, NodeId row, bool full) {
    RescanOutcome out;
    trapWith(
        {.routine = "Report_Rescan", .module = kModule},
        [&] {
            return std::vector<TextValue>{out.path, full};
        },
        [&] {
            ScanResults& results = session.results();
            FolderTree& tree = results.tree;
            if (!tree.isValid(row)) return;
            const NodeId folder =
                tree.node(row).kind == FolderRowKind::OwnFiles ? tree.node(row).parent : row;
            out.folder = folder;
            out.path = tree.fullPath(folder);
            const std::int64_t size0 = tree.node(folder).size, files0 = tree.node(folder).files,
                               folders0 = tree.node(folder).folders;

            // A folder that a symbolic link or another entry replaced is gone as far as the row goes:
            // the walk must never show what lies elsewhere as its rows. It reads the very folder
            // checked, from its descriptor: a link put on the path afterwards leads nowhere.
            const ScannedRoot* root = results.roots.holding(out.path);
            const UniqueFd checked =
                CheckedPath(results.roots, out.path, shownFolderEntry(tree, folder)).openFolder();
            const bool there = checked.ok() && (!root || ScannedRoots::stillLeadsToRoot(*root));
            if (!there) {
                out.gone = true;
                removeChildren(tree, folder);
                tree.setSizeAndFiles(folder, 0, 0);
                tree.setFolders(folder, 0);
                moveAncestorTotals(tree, folder, -size0, -files0, -folders0);
            } else if (full) {
                removeChildren(tree, folder);
                session.scanRoot(out.path, 0, folder, true, checked.get());
                // A root row's cells are the scan's own; nothing lies above it.
                const FolderNode& n = tree.node(folder);
                moveAncestorTotals(tree, folder, n.size - size0, n.files - files0, n.folders - folders0);
            } else {
                rescanOwnFiles(session, tree, folder, out.path, checked.get());
            }
            recomputePercentsUpwards(tree, folder);
            sortTreeLevels(tree, results.levelSorts, session.pacer());
        });
    return out;
}

bool isDeletableFolderRow(const FolderTree& tree, NodeId row) {
    return tree.isValid(row) && tree.node(row).kind == FolderRowKind::Folder && tree.node(row).level >= 1;
}

FolderDeletion deleteFolderRow(ScanSession& session, NodeId row, bool toTrash, ScanHost* host) {
    FolderDeletion result;
    std::string path;
    trapWith(
        {.routine = "Report_DeleteFolder", .module = kModule},
        [&] {
            return std::vector<TextValue>{path, toTrash};
        },
        [&] {
            FolderTree& tree = session.results().tree;
            if (!isDeletableFolderRow(tree, row)) {
                result.code = -EPERM;
                return;
            }
            path = tree.fullPath(row);
            std::int64_t removed = 0; // entries deleted for good so far
            Pacer* pacer = session.pacer();
            const DeletionProgress progress{
                .step =
                    [&](std::int64_t entries, const std::string& folder) {
                        if (!toTrash) removed = entries;
                        if (!pacer) return;
                        pacer->paceWith([&] {
                            if (!host) return;
                            host->setStatusText(
                                toTrash ? TL(4418, "Papierkorb: %1 Einträge gezählt (%2)", {entries, folder})
                                        : TL(4417, "Löschen: %1 Einträge entfernt (%2)", {entries, folder}));
                        });
                    },
                .stopWanted = [] { return stopRequested(); },
            };
            std::string error;
            // Only the folder the row shows, reached from its root without following a link.
            const CheckedPath at(session.results().roots, path, shownFolderEntry(tree, row));
            result.code = deleteCheckedEntry(at, toTrash, &error, progress);
            // Not what the row shows, at the check or when the action looked again (ESTALE before
            // anything went).
            result.refused = !at.ok() || (result.code == -ESTALE && removed == 0);
            if (result.code == 0) {
                logActivity(toTrash ? TL(3760, "PAPIERKORB: %1", {path}) : TL(3761, "GELÖSCHT: %1", {path}));
                // The folder may show in other rows too (read as a root again, or below another root).
                const std::vector<NodeId> others =
                    otherRowsOfDeletedFolder(tree, session.results().roots, row, at.realPath());
                removeDeletedRow(tree, row);
                for (NodeId other : others)
                    removeDeletedRow(tree, other);
                return;
            }
            if (error.empty()) error = resultCodeText(result.code, true);
            if (result.stopped())
                result.message = TL(4419, "Das Löschen von '%1' wurde angehalten.", {path});
            else if (result.refused) // a refusal says itself what was not done and why
                result.message = error;
            else if (toTrash)
                result.message = TL(3782,
                                    "Beim Verschieben des Ordners'%1' in den Papierkorb ist ein Fehler "
                                    "aufgetreten: %2",
                                    {path, error});
            else
                result.message =
                    TL(3783, "Beim Löschen des Ordners '%1' ist ein Fehler aufgetreten: %2", {path, error});
            logActivity(result.message);
            if (removed == 0) return; // nothing went: the rows are right as they are
            // What is left is read again, to the end even after a stop.
            stopStatus() = StopNone;
            result.reread = true;
            const RescanOutcome out = rescanRow(session, row, true);
            if (out.gone) removeDeletedRow(tree, row);
        });
    return result;
}
