#pragma once
// The folder tree's columns as set up before any scan, and the sort every level starts with.
#include "grid/ColumnSchema.h"
#include "grid/FolderTree.h"

// Which of the optional columns show (the options ColPercentVisible, ColFileVisible, ColFolderVisible).
struct TreeColumnsShown {
    bool percent = true;
    bool files = true;
    bool folders = true;
};

// Positions 0 (no data), 1 "Name" (row text), 2 "Größe (Bytes)" ("size"), 3 "Prozent" ("percent"),
// 4 "Dateien" ("files"), 5 "Ordner" ("folders"); 3 to 5 shown as given. The size unit is applied
// afterwards by the size-unit switch.
ColumnSchema makeTreeColumns(TreeColumnsShown shown = {});

// Every level sorted by "size", numerically, direction 1 (largest first).
LevelSortDefinitions makeTreeLevelSorts();
