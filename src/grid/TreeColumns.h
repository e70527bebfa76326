#pragma once
// The folder tree's pane: its columns (positions 1 "Name", the row text; 2 "size"; 3 "percent";
// 4 "files"; 5 "folders", the last three with their bar buttons), its names and settings, and the
// sort every level starts with. The size unit is applied to the columns afterwards by the
// size-unit switch.
#include "grid/FolderTree.h"
#include "grid/PaneDescriptor.h"

inline constexpr ColumnDescriptor kTreeColumns[] = {
    {.key = "", .title = {3571, "Name"}},
    {.key = "size", .title = {3572, "Größe (Bytes)"}, .look = ColumnLook::Number, .mask = "*###,###,##0*;;;"},
    {.key = "percent",
     .title = {3698, "Prozent"},
     .look = ColumnLook::Number,
     .mask = "*##0*%",
     .toggle = {{3698, "Prozent"}, {3699, "Spalte 'Prozent' anzeigen"}, 13, "ColPercentVisible"}},
    {.key = "files",
     .title = {3573, "Dateien"},
     .look = ColumnLook::Number,
     .mask = "*###,##0*;;;",
     .toggle = {{3676, "Dateien"}, {3565, "Spalte 'Dateianzahl' anzeigen"}, 28, "ColFileVisible"}},
    {.key = "folders",
     .title = {3574, "Ordner"},
     .look = ColumnLook::Number,
     .mask = "*###,##0*;;;",
     .toggle = {{3677, "Ordner"}, {3566, "Spalte 'Ordneranzahl' anzeigen"}, 56, "ColFolderVisible"}},
};

inline constexpr PaneDescriptor kTreePane{
    .pane = Pane::Tree,
    .gridName = "tvwPL",
    .barSetName = "cbrReport",
    .commandBarName = "Folders",
    .barPaneName = "picReport",
    .heading = {3640, "Ordner"},
    .barRoutine = "Init_Toolbar_Folders",
    .columns = kTreeColumns,
    .fontSizeKey = "FontSize",
    .fontNameKey = "FontName",
};

// Every level sorted by "size", numerically, direction 1 (largest first).
LevelSortDefinitions makeTreeLevelSorts();
