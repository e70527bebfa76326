#pragma once
// The main window's six splitters and the widgets they hold, named for what they hold (each
// widget keeps its design name as its object name).
//
// Pane tree (pane 1 | pane 2):
//   treeAndRest       treeBarAndTree | drivesAndLists                    side by side
//   treeBarAndTree    treeBarPane (treeBar) | treeView                  one above the other, pane 1 fixed
//   drivesAndLists    driveBarAndTable | listBarAndList                 one above the other
//   driveBarAndTable  driveBarPane (driveBar) | driveTableView          pane 1 fixed
//   listBarAndList    bar pane of the current list | listAndPreview     pane 1 fixed
//   listAndPreview    the current list | previewPane                    stacked, or side by side (tile)
#include "app/ui/VexdalSplitter.h"
#include "grid/PaneDescriptor.h"

#include <cstddef>

class GridView;
class QWidget;

struct WindowSplitters {
    VexdalSplitter treeAndRest, treeBarAndTree, drivesAndLists, driveBarAndTable, listBarAndList,
        listAndPreview;
};

struct WindowPanes {
    QWidget *treeBarPane = nullptr, *driveBarPane = nullptr, *fileListBarPane = nullptr,
            *largestFilesBarPane = nullptr, *hardlinkBarPane = nullptr, *junctionBarPane = nullptr,
            *previewPane = nullptr;
    GridView *treeView = nullptr, *driveTableView = nullptr, *fileListView = nullptr,
             *largestFilesView = nullptr, *hardlinkView = nullptr, *junctionView = nullptr;

    // A pane's grid, and the widget that holds its bar set.
    GridView*& grid(Pane pane);
    GridView* grid(Pane pane) const;
    QWidget*& barPane(Pane pane);
    QWidget* barPane(Pane pane) const;
};

// The grids and the bar panes by Pane.
inline constexpr GridView* WindowPanes::*kPaneGrids[kPaneCount] = {
    &WindowPanes::treeView,         &WindowPanes::driveTableView, &WindowPanes::fileListView,
    &WindowPanes::largestFilesView, &WindowPanes::hardlinkView,   &WindowPanes::junctionView};
inline constexpr QWidget* WindowPanes::*kPaneBarPanes[kPaneCount] = {
    &WindowPanes::treeBarPane,         &WindowPanes::driveBarPane,    &WindowPanes::fileListBarPane,
    &WindowPanes::largestFilesBarPane, &WindowPanes::hardlinkBarPane, &WindowPanes::junctionBarPane};

inline GridView*& WindowPanes::grid(Pane pane) {
    return this->*kPaneGrids[static_cast<std::size_t>(pane)];
}
inline GridView* WindowPanes::grid(Pane pane) const {
    return this->*kPaneGrids[static_cast<std::size_t>(pane)];
}
inline QWidget*& WindowPanes::barPane(Pane pane) {
    return this->*kPaneBarPanes[static_cast<std::size_t>(pane)];
}
inline QWidget* WindowPanes::barPane(Pane pane) const {
    return this->*kPaneBarPanes[static_cast<std::size_t>(pane)];
}
