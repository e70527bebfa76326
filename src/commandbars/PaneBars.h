#pragma once
// The bars above the panes: the folder tree (treeBar), the drive table (driveBar) and the four
// result lists (fileListBar, largestFilesBar, hardlinkBar, junctionBar). Each has its heading on bar 1 and
// its commands on bar 2; heading, bar names and column toggles come from the pane's descriptor
// (lists/Panes.h). Option values check a button only when they are exactly 1.
#include <string>
#include <vector>

class CommandBars;
struct PaneDescriptor;

// The tree bar's values. The column toggles are the tree descriptor's; element i of columns (the
// options' TreeColumn) checks toggle i when it is 1.
struct TreeBarOptions {
    std::vector<int> columns;
    int FileSizeFormat = 0; // size unit code 0-3: checks button 10 + code
};

// One list's values (the options' listOptionFields of its pane; the links list has none of them).
struct ListBarOptions {
    int sizeFormat = 2;              // checks button 301 + code
    int showIcons = 0;               // checks button 305
    std::vector<int> columns;        // element i checks the list's column toggle i when it is 1
    int preview = 0;                 // checks the preview button
    int split = 0;                   // checks the split button
    std::string topMaxCount = "100"; // the largest files' count box: "TOPmaxcount" as read
};

// The bar half of a view's unit routine: unchecks the four unit buttons from firstUnitId, checks
// firstUnitId + unit (a unit outside 0 to 3 checks none), and checks the decimals button when
// decimals is set. It never unchecks the decimals button: its own command does that.
void syncSizeFormatMarks(CommandBars& set, int firstUnitId, int unit, int decimalsId, bool decimals);

void buildTreeBar(CommandBars& treeBar, const TreeBarOptions& options);
void buildDriveBar(CommandBars& driveBar, int FileSizeFormatDrive);
// A result list's bar as its pane describes it: the heading, the commands its descriptor offers
// (ListBarCommands), a toggle for each column that can be hidden (ids of the pane's block,
// columnToggleId), the search box and the find button.
void buildListBar(CommandBars& set, const PaneDescriptor& pane, const ListBarOptions& options);
