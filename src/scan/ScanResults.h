#pragma once
// Everything a scan fills: the folder tree with its per-level sort, and the three lists of the last
// root read (largest files, hard-linked files, folder links and mount points).
#include "grid/FolderTree.h"
#include "grid/ListRows.h"
#include "grid/ListTable.h"

struct ScanResults {
    FolderTree tree;
    LevelSortDefinitions levelSorts;
    ListTable<FileRow> topList, hardlinkList;
    ListTable<JunctionRow> junctionList;
};
