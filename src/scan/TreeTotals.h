#pragma once
// The numbers of a folder-tree row: its size and file count, and its children's shares of it.
#include "grid/FolderTree.h"

#include <cstdint>

// Writes the row's size (the "size", "sizeK", "sizeM", "sizeG" cells follow from it) and files.
void setRowSizeAndFiles(FolderTree& tree, NodeId row, std::int64_t size, std::int64_t files);

// Writes "percent" of every direct child of the row: its size * 100 / the row's size, rounded to
// two decimals (halves to even); 0 when either size is 0. The row's own percent stays. The
// percent bar of a child shows the whole part of its percent.
void updateChildPercents(FolderTree& tree, NodeId row);
