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

#include <array>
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
    GridView*& grid(Pane pane) { return *grids()[static_cast<std::size_t>(pane)]; }
    GridView* grid(Pane pane) const { return const_cast<WindowPanes*>(this)->grid(pane); }
    QWidget*& barPane(Pane pane) { return *barPanes()[static_cast<std::size_t>(pane)]; }
    QWidget* barPane(Pane pane) const { return const_cast<WindowPanes*>(this)->barPane(pane); }

private:
    // By Pane.
    std::array<GridView**, kPaneCount> grids() {
        return {&tvwPL, &lvwDiskinfo, &lvwFiles, &lvwTOP, &lvwHardlinks, &lvwJunctions};
    }
    std::array<QWidget**, kPaneCount> barPanes() {
        return {&picReport, &picDrives, &picFiles, &picTOP, &picHardlinks, &picJunctions};
    }
};
