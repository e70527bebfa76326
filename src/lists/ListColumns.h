#pragma once
// The panes of the four result lists: their columns (position 1 shows the row text, the file name
// or the link; each keyed column after it has its bar button), the names their grids and bar sets
// carry, their settings, what their bars offer; and the sort the file list applies after it was
// filled (the three lists of a scan take theirs from ScanResults.h).
#include "grid/PaneDescriptor.h"
#include "grid/SortDefinition.h"

#include <string>

// "Einhängepunkt;Verknüpfung;Symbolischer Link;" (texts 3736, 3750, 3735): a "type" of 1 shows
// the first, a negative one the second, 0 the third, an empty cell nothing.
std::string junctionTypeFormat();

// The columns the file list, the largest files and the hard links share.
inline constexpr ColumnDescriptor kFileNameColumn{.key = "", .title = {3582, "Dateiname"}};
inline constexpr ColumnDescriptor kFileSizeColumn{.key = "size",
                                                  .title = {3583, "Größe (Bytes)"},
                                                  .look = ColumnLook::Number,
                                                  .mask = "*###,###,##0*;;;",
                                                  .toggle = {{3681, "Größe"}, {3658, "Spalte 'Größe'"}, 44}};
inline constexpr ColumnDescriptor kExtensionColumn{
    .key = "ext", .title = {3584, "Endung"}, .toggle = {{3682, "Endung"}, {3659, "Spalte 'Endung'"}, 46}};
inline constexpr ColumnDescriptor kFileTypeColumn{
    .key = "type", .title = {3585, "Typ"}, .toggle = {{3683, "Typ"}, {3660, "Spalte 'Typ'"}, 47}};
inline constexpr ColumnDescriptor kAttributesColumn{
    .key = "attr",
    .title = {3586, "Attribute"},
    .toggle = {{3684, "Attribute"}, {3661, "Spalte 'Attribute'"}, 45}};
inline constexpr ColumnDescriptor kModifiedColumn{
    .key = "date",
    .title = {3587, "Änderungsdatum"},
    .look = ColumnLook::Date,
    .toggle = {{3685, "Änderung"}, {3662, "Spalte 'Änderungsdatum'"}, 41}};
inline constexpr ColumnDescriptor kCreatedColumn{
    .key = "dateE",
    .title = {3588, "Erstellungsdatum"},
    .look = ColumnLook::Date,
    .toggle = {{3686, "Erstellt"}, {3663, "Spalte 'Erstellungsdatum'"}, 42}};
inline constexpr ColumnDescriptor kAccessedColumn{
    .key = "dateZ",
    .title = {3589, "Zugriffsdatum"},
    .look = ColumnLook::Date,
    .toggle = {{3687, "Zugriff"}, {3664, "Spalte 'Zugriffsdatum'"}, 43}};

inline constexpr ColumnDescriptor kFileListColumns[] = {
    kFileNameColumn,   kFileSizeColumn, kExtensionColumn, kFileTypeColumn,
    kAttributesColumn, kModifiedColumn, kCreatedColumn,   kAccessedColumn,
};

inline constexpr PaneDescriptor kFileListPane{
    .pane = Pane::FileList,
    .gridName = "lvwFiles",
    .barSetName = "cbrFiles",
    .commandBarName = "Files",
    .barPaneName = "picFiles",
    .heading = {3644, "Dateien"},
    .barRoutine = "Init_Toolbar_Files",
    .columns = kFileListColumns,
    .columnsKey = "FileColumn",
    .fontSizeKey = "FontSizeFiles",
    .fontNameKey = "FontNameFiles",
    .routinePrefix = "List_Files_",
    .barCommands = kFileCommands | kRefreshCommand,
};

inline constexpr ColumnDescriptor kLargestFilesColumns[] = {
    kFileNameColumn,
    kFileSizeColumn,
    {.key = "path", .title = {3728, "Pfad"}, .toggle = {{3728, "Pfad"}, {3729, "Spalte 'Pfad'"}, 23}},
    kExtensionColumn,
    kFileTypeColumn,
    kAttributesColumn,
    kModifiedColumn,
    kCreatedColumn,
    kAccessedColumn,
};

inline constexpr PaneDescriptor kLargestFilesPane{
    .pane = Pane::LargestFiles,
    .gridName = "lvwTOP",
    .barSetName = "cbrTOP",
    .commandBarName = "Files",
    .barPaneName = "picTOP",
    .heading = {3721, "Größten Dateien"},
    .barRoutine = "Init_Toolbar_TOP",
    .columns = kLargestFilesColumns,
    .columnsKey = "TopColumn",
    .fontSizeKey = "FontSizeTOP",
    .fontNameKey = "FontNameTOP",
    .routinePrefix = "List_TOP_",
    .barCommands = kFileCommands | kCountBox,
};

inline constexpr ColumnDescriptor kHardlinkColumns[] = {
    kFileNameColumn,
    {.key = "id",
     .title = {3749, "ID"},
     .look = ColumnLook::Identity,
     .toggle = {{3764, "ID"}, {3765, "Spalte 'ID'"}, 64}},
    {.key = "links",
     .title = {3740, "Hardlinks"},
     .look = ColumnLook::Number,
     .toggle = {{3766, "Hardlinks"}, {3767, "Spalte 'Hardlinks'"}, 65}},
    {.key = "path", .title = {3746, "Ordner"}, .toggle = {{3746, "Ordner"}, {3747, "Spalte 'Ordner'"}, 23}},
    kFileSizeColumn,
    kExtensionColumn,
    kFileTypeColumn,
    kAttributesColumn,
    kModifiedColumn,
    kCreatedColumn,
    kAccessedColumn,
};

inline constexpr PaneDescriptor kHardlinkPane{
    .pane = Pane::Hardlinks,
    .gridName = "lvwHardlinks",
    .barSetName = "cbrHardlinks",
    .commandBarName = "Hardlinks",
    .barPaneName = "picHardlinks",
    .heading = {3740, "Hardlinks"},
    .barRoutine = "Init_Toolbar_Hardlinks",
    .columns = kHardlinkColumns,
    .columnsKey = "HardlinkColumn",
    .fontSizeKey = "FontSizeHardlinks",
    .fontNameKey = "FontNameHardlinks",
    .routinePrefix = "List_Hardlinks_",
    .barCommands = kFileCommands | kAnalyseCommand,
    .searchKey = "path", // a file is found by its folder as well
};

inline constexpr ColumnDescriptor kJunctionColumns[] = {
    {.key = "", .title = {3737, "Link"}},
    {.key = "target", .title = {3738, "Zielordner"}},
    {.key = "type", .title = {3739, "Typ"}, .look = ColumnLook::Choice, .choices = &junctionTypeFormat},
};

inline constexpr PaneDescriptor kJunctionListPane{
    .pane = Pane::Junctions,
    .gridName = "lvwJunctions",
    .barSetName = "cbrJunctions",
    .commandBarName = "Junctions",
    .barPaneName = "picJunctions",
    .heading = {3748, "Links"},
    .barRoutine = "Init_Toolbar_Junctions",
    .columns = kJunctionColumns,
    .fontSizeKey = "FontSizeJunctions",
    .fontNameKey = "FontNameJunctions",
    .routinePrefix = "List_Junctions_",
    .searchKey = "target",
};

SortDefinition fileListInitialSort(); // "size", numeric, descending
