#pragma once
// Whether a list's columns show what a real file has: a file made with facts that all differ from
// a default row's (size, name and extension, hidden and read-only, times set apart from now, a
// second hard link, and as root another owner), and the columns whose cell in a row read from it
// is still a default row's cell, a fact never filled.
#include "grid/ListRows.h"
#include "grid/PaneDescriptor.h"
#include "support/TempTree.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Makes ".facts.txt" of 1234 bytes in the tree's folder `relative` ("" the root), with a hard link
// "facts-link.txt" beside it; returns its full path.
inline std::string makeFileOfEveryFact(TempTree& tree, const std::string& relative = "") {
    const std::string folder = relative.empty() ? std::string() : relative + "/";
    const std::string path = tree.writeFile(folder + ".facts.txt", 1234);
    tree.hardlink(folder + ".facts.txt", folder + "facts-link.txt");
    const struct timespec times[2] = {{1'000'000'000, 0}, {1'100'000'000, 0}}; // 2001 and 2004
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (::geteuid() == 0) ::lchown(path.c_str(), 65534, 65534);
    ::chmod(path.c_str(), 0444);
    return path;
}

// The keys of the pane's columns (the row text's too) whose cell in row is that of a default row.
inline std::vector<std::string> columnsLeftAtTheirDefault(const PaneDescriptor& pane, const FileRow& row) {
    const FileRow none;
    std::vector<std::string> left;
    for (const ColumnDescriptor& column : pane.columns)
        if (row.cell(column.key) == none.cell(column.key)) left.emplace_back(column.key);
    return left;
}
