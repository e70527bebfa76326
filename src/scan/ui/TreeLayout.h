#pragma once
// Set-up, column visibility, size unit and widths of a folder tree view: the main window's tree
// and the print dialog's tree alike. The main splitter is reached through a callback, so that the
// tree works in any window.
#include <functional>

class FolderTreeModel;
class GridView;

// Sets the main splitter's position in pixels (the tree pane's width).
using SplitterPositionSetter = std::function<void(int pixels)>;

// The view half of the tree's set-up: tree look, the model, the columns' visibility.
void setUpTreeView(GridView& view, FolderTreeModel& model);

// Fits the tree pane to its visible columns, its frame and the vertical scroll bar when the rows
// need one. Nothing happens while the tree has no rows.
void fitTreePaneWidth(GridView& view, const SplitterPositionSetter& setSplitterPosition);

// Fits every visible column to its content, then the pane to the columns. suspendRedraw holds the
// painting (and shows the hourglass) meanwhile.
void fitTreeViewColumns(GridView& view, bool suspendRedraw,
                        const SplitterPositionSetter& setSplitterPosition);

// Shows or hides the column at a schema position (kTreeColumns), fits the pane and
// keeps the first selected row selected.
void setTreeColumnShown(GridView& view, FolderTreeModel& model, int position, bool visible,
                        const SplitterPositionSetter& setSplitterPosition);

// Points the size column at the unit (0 Bytes .. 3 GB) with its mask and title, gives the percent
// column its mask, and fits both when a view is given. The bar's unit buttons are the window's.
void setTreeSizeUnit(FolderTreeModel& model, GridView* view, int unit, bool decimals);
