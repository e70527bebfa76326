#pragma once
// The bars above the panes: the folder tree (cbrReport), the drive table (cbrDrives) and the four
// result lists (cbrFiles, cbrTOP, cbrHardlinks, cbrJunctions). Each has its heading on bar 1 and
// its commands on bar 2. Option values check a button only when they are exactly 1.
#include <string>
#include <vector>

class CommandBars;

struct ReportBarOptions {
    int ColPercentVisible = 1;
    int ColFileVisible = 1;
    int ColFolderVisible = 1;
    int FileSizeFormat = 0; // size unit code 0-3: checks button 10 + code
};

// One file list's values (cbrFiles, cbrTOP or cbrHardlinks).
struct ListBarOptions {
    int sizeFormat = 2;       // FileSizeFormatFiles / ...Top / ...Hardlinks: checks button 301 + code
    int showIcons = 0;        // ShowIcons / ShowIconsTop / ShowIconsHardlinks: checks button 305
    std::vector<int> columns; // FileColumn / TopColumn / HardlinkColumn: element i checks toggle 310 + i
    int preview = 0;          // FilePreview / FilePreviewTOP / HardlinkPreview
    int split = 0;            // FilelistTile / FilelistTileTOP / HardlinksTile
    std::string topMaxCount = "100"; // cbrTOP only: "TOPmaxcount" as read
};

// The bar half of a view's unit routine: unchecks the four unit buttons from firstUnitId, checks
// firstUnitId + unit (a unit outside 0 to 3 checks none), and checks the decimals button when
// decimals is set. It never unchecks the decimals button: its own command does that.
void syncSizeFormatMarks(CommandBars& set, int firstUnitId, int unit, int decimalsId, bool decimals);

void Init_Toolbar_Folders(CommandBars& cbrReport, const ReportBarOptions& options);
void Init_Toolbar_Drives(CommandBars& cbrDrives, int FileSizeFormatDrive);
void Init_Toolbar_Files(CommandBars& cbrFiles, const ListBarOptions& options);
void Init_Toolbar_TOP(CommandBars& cbrTOP, const ListBarOptions& options);
void Init_Toolbar_Hardlinks(CommandBars& cbrHardlinks, const ListBarOptions& options);
void Init_Toolbar_Junctions(CommandBars& cbrJunctions);
