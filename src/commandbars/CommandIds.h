#pragma once
// Command ids of the window's bar sets. An id means a command only on its own set: 328 is the font
// command on several sets, 33 is one command on the main bar and another on the tree's. The four
// list bars share one enum: an id means the same command on every list bar that has it. The
// heading label of every pane bar has id 0. The buttons that show and hide columns have ids of
// their own, a block per pane above every other command (columnToggleId).
#include "grid/PaneDescriptor.h"

// mainBar, its drop-downs and its context popup.
enum class MainCommand : int {
    AddFolder = 1,
    StartScan = 2,
    Stop = 3,
    ShowOptions = 14,
    ShowLog = 16,
    About = 17,
    Homepage = 18,
    Quit = 20,
    ViewDriveTable = 21,
    BigIcons = 27,
    Language = 28,
    SmallerFont = 31,
    LargerFont = 32,
    ViewTree = 33,
    IconCaptions = 34,
    German = 35,
    English = 36,
    Dutch = 37,
    Italian = 38,
    Swedish = 39,
    Russian = 40,
    FolderBox = 50,
    // Drop-down of StartScan: the scan options (67 does not exist).
    CollectLargestFiles = 60,
    CollectHardlinks = 61,
    CollectJunctions = 62,
    LeaveOutJunctions = 63,
    ShadeLevels = 64,
    CountHardlinksOnce = 65,
    PercentBars = 66,
    EnterJunctions = 68,
    // The context popup "Contextmenu" and its two entries.
    MarkedFoldersMenu = 100,
    DeleteMarkedFolders = 101,
    TrashMarkedFolders = 102,
    // View buttons of the four lists.
    ViewFileList = 306,
    ViewLargestFiles = 307,
    ViewHardlinks = 308,
    ViewJunctions = 309,
    Font = 328,
};

// treeBar, above the folder tree.
enum class TreeCommand : int {
    Heading = 0,
    Refresh = 4,
    Save = 5,
    Print = 6,
    RemoveSource = 7,
    RemoveAllSources = 9,
    Bytes = 10, // 10 + size unit code, up to Gigabytes
    Kilobytes = 11,
    Megabytes = 12,
    Gigabytes = 13,
    Collapse = 24,
    Expand = 25,
    FitColumns = 26,
    SearchText = 29,
    Search = 30,
    Decimals = 33,
    // Drop-down of Expand: entry n (1 to 10) is 99 + n and expands n levels of subfolders.
    ExpandLevel1 = 100,
    ExpandLevel10 = 109,
    FullView = 323,
    Font = 328,
};

// driveBar, above the drive table.
enum class DrivesCommand : int {
    Heading = 0,
    Refresh = 200,
    Bytes = 201, // 201 + size unit code, up to Gigabytes
    Kilobytes = 202,
    Megabytes = 203,
    Gigabytes = 204,
    Decimals = 205,
    ScanSelected = 206,
    ScanAll = 207,
    AddFolder = 208,
    Font = 328,
};

// fileListBar, largestFilesBar, hardlinkBar and junctionBar; each bar has the commands its list's
// descriptor names (PaneDescriptor::barCommands).
enum class ListCommand : int {
    Heading = 0,
    Refresh = 300, // fileListBar
    Bytes = 301,   // 301 + size unit code, up to Gigabytes
    Kilobytes = 302,
    Megabytes = 303,
    Gigabytes = 304,
    Icons = 305,
    Analyse = 306, // hardlinkBar
    SearchText = 307,
    Search = 308,
    Decimals = 309,
    FitColumns = 317,
    Preview = 318,
    Tile = 319,
    Delete = 320,
    Trash = 321,
    TopCount = 322, // largestFilesBar
    FullView = 323,
    Save = 324,
    Print = 325,
    Font = 328,
};

// The column toggles: every pane has a block of kColumnToggleBlockSize ids of its own, all of them
// above the commands of the enums here; the toggle of the column at schema position p of a pane is
// the block's first id + p. A pane can grow to that many columns before its toggles would reach
// the next block (PaneBars.cpp checks every pane's columns against it).
inline constexpr int kFirstColumnToggleId = 1000;
inline constexpr int kColumnToggleBlockSize = 100;

constexpr int columnToggleId(Pane pane, int position) {
    return kFirstColumnToggleId + static_cast<int>(pane) * kColumnToggleBlockSize + position;
}
// The schema position whose toggle on this pane's bar the id is; -1 for any other id.
constexpr int columnOfToggle(Pane pane, int id) {
    const int position = id - columnToggleId(pane, 0);
    return position > 0 && position < kColumnToggleBlockSize ? position : -1;
}

constexpr int cmdId(MainCommand c) {
    return static_cast<int>(c);
}
constexpr int cmdId(TreeCommand c) {
    return static_cast<int>(c);
}
constexpr int cmdId(DrivesCommand c) {
    return static_cast<int>(c);
}
constexpr int cmdId(ListCommand c) {
    return static_cast<int>(c);
}

// The font command (328) is the highest id of every enum above: the toggles' blocks lie above them all.
static_assert(cmdId(MainCommand::Font) < kFirstColumnToggleId &&
              cmdId(TreeCommand::Font) < kFirstColumnToggleId &&
              cmdId(DrivesCommand::Font) < kFirstColumnToggleId &&
              cmdId(ListCommand::Font) < kFirstColumnToggleId);

// The main bar's button that shows and hides a pane.
constexpr MainCommand viewCommandOf(Pane pane) {
    switch (pane) {
    case Pane::Tree:
        return MainCommand::ViewTree;
    case Pane::DriveTable:
        return MainCommand::ViewDriveTable;
    case Pane::FileList:
        return MainCommand::ViewFileList;
    case Pane::LargestFiles:
        return MainCommand::ViewLargestFiles;
    case Pane::Hardlinks:
        return MainCommand::ViewHardlinks;
    case Pane::Junctions:
        break;
    }
    return MainCommand::ViewJunctions;
}
