#pragma once
// The options the folder walk reads. The full option record of the program converts to this.
struct ScanOptions {
    bool createListTop = true;        // fill the largest-files list
    bool createListHardlink = true;   // fill the hard-link list
    bool createListJunction = true;   // fill the junction list (folder links and mount points)
    bool addHardlinksOnlyOnce = true; // a file with several links adds its size once per root
    bool leaveOutJunctions = false;   // leave folder links and mount points out of the tree ...
    bool enterJunctions = false;      // ... unless they are walked into (this wins over leaveOutJunctions)
    bool folderColorFade = true;      // shade folder rows by depth
    bool folderShowPercentBar = true; // the window draws a percent bar in the name cell
    int topCount = 100;               // wanted length of the largest-files list; <= 0: none
    bool commandLineMode = false;     // headless export: no largest-files and no hard-link rows
};
