#pragma once
// The main window's six splitters and the widgets they hold, by their design names.
//
// Pane tree (pane 1 | pane 2):
//   splMain            splReport | splInfo                   side by side
//   splReport          picReport (cbrReport) | tvwPL          one above the other, pane 1 fixed
//   splInfo            splDrives | splFiles                   one above the other
//   splDrives          picDrives (cbrDrives) | lvwDiskinfo    pane 1 fixed
//   splFiles           bar pane of the current list | splFilesAndPreview   pane 1 fixed
//   splFilesAndPreview the current list | picVorschau         stacked, or side by side (tile)
#include "app/ui/VexdalSplitter.h"
#include "grid/PaneDescriptor.h"

#include <cstddef>

class GridView;
class QWidget;

struct WindowSplitters {
    VexdalSplitter splMain, splReport, splInfo, splDrives, splFiles, splFilesAndPreview;
};

struct WindowPanes {
    QWidget *picReport = nullptr, *picDrives = nullptr, *picFiles = nullptr, *picTOP = nullptr,
            *picHardlinks = nullptr, *picJunctions = nullptr, *picVorschau = nullptr;
    GridView *tvwPL = nullptr, *lvwDiskinfo = nullptr, *lvwFiles = nullptr, *lvwTOP = nullptr,
             *lvwHardlinks = nullptr, *lvwJunctions = nullptr;

    // A pane's grid, and the widget that holds its bar set.
    GridView*& grid(Pane pane);
    GridView* grid(Pane pane) const;
    QWidget*& barPane(Pane pane);
    QWidget* barPane(Pane pane) const;
};

// The grids and the bar panes by Pane.
inline constexpr GridView* WindowPanes::*kPaneGrids[kPaneCount] = {
    &WindowPanes::tvwPL,  &WindowPanes::lvwDiskinfo,  &WindowPanes::lvwFiles,
    &WindowPanes::lvwTOP, &WindowPanes::lvwHardlinks, &WindowPanes::lvwJunctions};
inline constexpr QWidget* WindowPanes::*kPaneBarPanes[kPaneCount] = {
    &WindowPanes::picReport, &WindowPanes::picDrives,    &WindowPanes::picFiles,
    &WindowPanes::picTOP,    &WindowPanes::picHardlinks, &WindowPanes::picJunctions};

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
