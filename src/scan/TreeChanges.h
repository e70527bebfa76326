#pragma once
// Changes of the folder tree after a scan: a folder read again, a folder deleted on disk, a source
// taken out of the tree. The tree holds the only copy of the results, so each change corrects the
// rows in place: every ancestor's size, files and folders move by what changed, and the percent
// cells of the rows below them are computed again.
//
// Own-files rows ("Dateien") stand for their parent folder where a folder is read again; a row of
// that kind is never deleted (its path would name a real folder that may carry the same name).
#include "foundation/desktop/CheckedPath.h"
#include "foundation/desktop/ShellExecute.h"
#include "grid/FolderTree.h"

#include <string>

class ScanHost;
class ScanSession;

struct RescanOutcome {
    NodeId folder = kNoNode; // the folder row read again (kNoNode: nothing was done)
    std::string path;        // its full path, no "/" at the end
    bool gone = false;       // the folder no longer exists: its rows below were removed
};

// Reads the folder of a row again (an own-files row: its parent) into the session's tree.
// full: the whole subtree is rebuilt, and the three lists and the log follow as after a scan of
// that folder; otherwise only the folder's own files are read again (after files were deleted).
// Every ancestor then moves by the difference, the percent cells are computed again and the tree
// is sorted. A stop request leaves what was measured so far, and the ancestors move by that.
// A folder that is gone loses its rows below and its totals, and the ancestors theirs.
RescanOutcome rescanRow(ScanSession& session, NodeId row, bool full);

// What a folder row shows of its folder for the check before an action: a folder, with the
// identity the scan met (an own-files row: its parent's).
ShownEntry shownFolderEntry(const FolderTree& tree, NodeId row);

// A folder row as the question before an action named it. The action acts on the row only while
// it still shows that folder (the same path and identity); else on nothing.
struct NamedFolderRow {
    NodeId row = kNoNode;
    std::string path;
    EntryIdentity identity;
};
NamedFolderRow nameFolderRow(const FolderTree& tree, NodeId row);
bool stillShows(const FolderTree& tree, const NamedFolderRow& named);

// Whether a row stands for a folder on disk that the tree may delete: a folder row below the roots.
bool isDeletableFolderRow(const FolderTree& tree, NodeId row);

struct FolderDeletion {
    int code = 0;         // 0 done; kShCancelled stopped; else the deletion's result code (-errno, or
                          // kShUnexpectedFault)
    std::string message;  // the text for the user and the log when it failed or was stopped
    bool reread = false;  // part of the folder went, not all: its row was read again
    bool refused = false; // the folder was not what the row shows (gone, a link, a file): untouched
    bool stopped() const { return code == kShCancelled; }
};

// Deletes the folder of a row on disk, reached from its root without following any link and only
// while a folder stands there (else refused, nothing changes), to the trash (never deleted instead
// when that fails) or for good (never following a link, never leaving its file system), and logs
// it. Done: the row and its subtree leave the tree, each ancestor loses the row's size and files
// and its folders plus the folder itself, and the percent cells below the ancestors are computed
// again. Every other row that showed the folder or a folder in it (the same folder read as another
// root, a root inside it) leaves the tree the same way. Failed before anything went: the tree stays as it was
// and the message says why. A row that isDeletableFolderRow refuses is left alone (code -EPERM).
//
// Paced like a scan: the session's pacer runs after every entry, and when it pumps, host (if
// given) shows the progress in status panel 1. stopStatus ends the deletion between entries
// (kShCancelled). Stopped, or failed after part of the folder went: the row is read again in full
// (rescanRow), so its rows and every ancestor's totals follow the disk; should the folder be
// gone after all, its row leaves the tree as on success.
FolderDeletion deleteFolderRow(ScanSession& session, NodeId row, bool toTrash, ScanHost* host = nullptr);

// The root row of a row's source; kNoNode for an invalid row.
NodeId rootOf(const FolderTree& tree, NodeId row);
