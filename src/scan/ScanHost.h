#pragma once
// What the window does around a scan. Every hook has a do-nothing default, which is what the
// command-line export uses. The scan calls the hooks on the thread that runs it (the window's own,
// which the walk keeps responsive by pumping its events), in the order of the run.
#include "grid/FolderTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a run of the queue leaves to say beside its end status.
struct RunNotes {
    std::vector<std::string> missingFolders; // queued folders that did not exist, "/" at the end
    std::int64_t unreadableFolders = 0;      // folders that could not be read: they count as empty
    bool operator==(const RunNotes&) const = default;
};

// A folder-box entry as the queue uses it: the folder to scan (its tag, "/" at the end) and the
// image number shown on a new root row.
struct ScanRootEntry {
    std::string folder;
    int image = 8;
};

class ScanHost {
public:
    virtual ~ScanHost() = default;

    // Busy state of a run: on = hourglass, controls disabled with Stop usable, status panel 2
    // hidden; off = all of it undone.
    virtual void setBusy(bool) {}
    // Status panel 1: the folder being walked, a progress figure, "OK." at the end (after a stop:
    // stoppedScanText()).
    virtual void setStatusText(std::string_view) {}
    // Whether the tree's figures are incomplete: on when a walk was stopped, off when the next walk
    // starts. The window keeps saying so meanwhile.
    virtual void setFiguresIncomplete(bool) {}
    // At the end of every run of the queue: what it has to say beside "OK." (the window keeps it
    // said until the next run ends; a run with nothing to say takes it back).
    virtual void setRunNotes(const RunNotes&) {}
    // Finds the folder-box entry of a queued folder or adds one (with these images), selects it and
    // returns it. The default gives the folder with "/" appended and the image.
    virtual ScanRootEntry folderBoxAddOrSelect(const std::string& folder, int image, int selectedImage);
    // Makes a tree row the selected and current one.
    virtual void selectTreeRow(NodeId) {}
    // Lists the files of this folder in the file list (not called on the command line).
    virtual void fillFileList(const std::string&) {}
    // Fits the tree's columns. duringScan: a level-1 folder was finished (repaint, keep the
    // hourglass); otherwise at the end of a run or an expansion.
    virtual void fitTreeColumns(bool) {}
    // The three lists were emptied for a new root (forget which rows have icons).
    virtual void listsEmptied() {}
    // Icons and column widths of the lists, after a root and at the end of a run.
    virtual void refreshListIcons() {}
    // The status text of the list that is shown, at the end of a run.
    virtual void showListStatus() {}
    // The heading of the largest-files bar.
    virtual void setTopListCaption(const std::string&) {}
    // Selects the drive-table row of a root's drive.
    virtual void selectDrive(NodeId) {}
    // The type name of a file for the "type" cells, by its name; "" when unknown.
    virtual std::string typeName(std::string_view) { return {}; }
};
