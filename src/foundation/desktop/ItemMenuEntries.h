#pragma once
// The program's own entries of an item's right-click menu, by the control the menu belongs to.
// They stand above the system entries; their identifiers (999-1008, 2000-2001) lie above every
// identifier of a system entry.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct OwnMenuEntry {
    int id = 0;
    bool separator = false;
    int textNumber = 0;           // for TL; 0 for a separator
    const char* german = nullptr; // the German default
    bool takesRowText = false;    // "%1" of the text is the row's text
};

// Identifiers of the own entries (the tree's and the lists' share 999-1008).
enum TreeMenuCommand : int {
    MenuScanFolder = 999,
    MenuRemoveSource = 1000,
    MenuTrashFolder = 1003,
    MenuDeleteFolder = 1004,
    MenuCollapse = 1006,
    MenuExpand = 1007,
    MenuRenameFolder = 1008,
};
enum FileMenuCommand : int {
    MenuTrashFiles = 1000,
    MenuDeleteFiles = 1001,
    MenuRenameFile = 1004,
    MenuOpenFileFolder = 1006,
};
enum DriveMenuCommand : int {
    MenuScanDrive = 2000,
};

// The first identifier that belongs to the program; system entries stay below it.
constexpr int kFirstOwnMenuId = 999;

// The own entries, top to bottom. controlName is compared exactly: "tvwPL" (treeLevel: depth of
// the first selected row, 0 for a root row, below 0 when no row is selected), "lvwFiles", "lvwTOP"
// and "lvwHardlinks" (one item, or the two delete entries for several), "lvwDiskinfo". Any other
// control has none.
std::vector<OwnMenuEntry> ownMenuEntries(std::string_view controlName, std::size_t itemCount,
                                         int treeLevel = -1);
