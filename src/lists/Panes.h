#pragma once
// The descriptors of the window's six panes, by Pane: the tree's (grid/TreeColumns.h), the drive
// table's (lists/DriveTable.h) and the four result lists' (lists/ListColumns.h).
#include "grid/PaneDescriptor.h"
#include "grid/TreeColumns.h"
#include "lists/DriveTable.h"
#include "lists/ListColumns.h"

#include <array>

inline constexpr std::array<const PaneDescriptor*, kPaneCount> kPanes = {
    &kTreePane, &kDriveTablePane, &kFileListPane, &kLargestFilesPane, &kHardlinkPane, &kJunctionListPane,
};

constexpr const PaneDescriptor& paneDescriptor(Pane pane) {
    return *kPanes[static_cast<std::size_t>(pane)];
}

// The result lists' panes, file list first.
inline constexpr std::array<Pane, 4> kListPanes = {Pane::FileList, Pane::LargestFiles, Pane::Hardlinks,
                                                   Pane::Junctions};

static_assert([] {
    for (int i = 0; i < kPaneCount; ++i)
        if (static_cast<int>(kPanes[static_cast<std::size_t>(i)]->pane) != i) return false;
    return true;
}());
