#pragma once
// Everything a scan fills: the folder tree with its per-level sort, and the three lists of the last
// root read (largest files, hard-linked files, folder links and mount points).
#include "foundation/files/ScannedRoots.h"
#include "grid/FolderTree.h"
#include "grid/ListRows.h"
#include "grid/ListTable.h"

#include <cstdint>
#include <string>
#include <vector>

// How the scans went, beyond what the tree shows. Gathered over every run until cleared; the
// command line reads it after its one run to decide whether the tree may be exported.
struct ScanOutcome {
    // The first reason a scan could not be carried out: the system ran short of memory or of
    // descriptors while a folder was read, or a walk ended through a failure. The tree then misses
    // what that folder held. "" when there was none.
    std::string failure;
    std::vector<std::string> unreadableRoots; // "PATH: reason" of each root that could not be read
    std::int64_t unreadableFolders = 0;       // folders below the roots that could not be read
    bool sizeSaturated = false;               // a size sum reached the largest value and stays there
};

// The sorts the three lists start with. The scan re-applies a list's sort after each root, until
// a title click replaces it.
inline SortDefinition topListInitialSort() {
    return {"size", SortType::Numeric, 1}; // largest first
}
inline SortDefinition hardlinkListInitialSort() {
    return {"id", SortType::Numeric, 0}; // the names of one file together, ascending
}
inline SortDefinition junctionListInitialSort() {
    return {"", SortType::Numeric, 1}; // the path, descending
}

struct ScanResults {
    ScanResults() {
        topList.setSortDefinition(topListInitialSort());
        hardlinkList.setSortDefinition(hardlinkListInitialSort());
        junctionList.setSortDefinition(junctionListInitialSort());
    }

    FolderTree tree;
    ScannedRoots roots; // where each root really is, resolved when its scan started
    LevelSortDefinitions levelSorts;
    ListTable<FileRow> topList, hardlinkList;
    ListTable<JunctionRow> junctionList;
    ScanOutcome outcome;
};
