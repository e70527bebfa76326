#pragma once
// The drive table in the core: its columns and units, its rows made from the drive list and from
// the folders the user added, which row holds a folder, and the saved list of added folders.
//
// Columns by position: 1 the row text (mount point or folder), 2 "Gsize" total, 3 "Fsize" free,
// 4 the free share as a bar ("FsizeP"), 5 "Bsize" used, 6 the used share as a bar ("BsizeP"),
// 7 "label", 8 "fs", 9 "type", 10 "cluster".
#include "foundation/desktop/Drives.h"
#include "grid/ColumnSchema.h"
#include "grid/ListTable.h"
#include "grid/PaneDescriptor.h"
#include "lists/DriveRow.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

enum DriveTablePosition : int {
    kDriveNamePosition = 1,
    kDriveTotalPosition = 2,
    kDriveFreePosition = 3,
    kDriveFreeBarPosition = 4,
    kDriveUsedPosition = 5,
    kDriveUsedBarPosition = 6,
    kDriveLabelPosition = 7,
    kDriveFileSystemPosition = 8,
    kDriveTypePosition = 9,
    kDriveClusterPosition = 10,
    kDriveTablePositions = 11,
};

// The drive table's pane; its columns stand at the positions above. The total, free and used
// columns take their keys and masks from the unit (applyDriveSizeUnit); none can be hidden.
inline constexpr ColumnDescriptor kDriveTableColumns[] = {
    {.key = "", .title = {3575, "Laufwerk"}},
    {.key = "Gsize", .title = {3581, "Gesamt"}, .look = ColumnLook::Number},
    {.key = "Fsize", .title = {3580, "Frei"}, .look = ColumnLook::Number, .spoken = {5222, "Freier Platz"}},
    {.key = "FsizeP",
     .title = {3580, "Frei"},
     .look = ColumnLook::Number,
     .mask = "*##0*%;;;",
     .spoken = {5223, "Freier Platz in Prozent"}},
    {.key = "Bsize",
     .title = {3579, "Belegt"},
     .look = ColumnLook::Number,
     .spoken = {5224, "Belegter Platz"}},
    {.key = "BsizeP",
     .title = {3579, "Belegt"},
     .look = ColumnLook::Number,
     .mask = "*##0*%;;;",
     .spoken = {5225, "Belegter Platz in Prozent"}},
    {.key = "label", .title = {3576, "Name"}},
    {.key = "fs", .title = {3577, "Dateisystem"}},
    {.key = "type", .title = {3578, "Typ"}},
    {.key = "cluster", .title = {3700, "Cluster"}},
};

inline constexpr PaneDescriptor kDriveTablePane{
    .pane = Pane::DriveTable,
    .gridName = "lvwDiskinfo",
    .barSetName = "cbrDrives",
    .commandBarName = "Drives",
    .barPaneName = "picDrives",
    .heading = {3642, "Laufwerke"},
    .barRoutine = "Init_Toolbar_Drives",
    .columns = kDriveTableColumns,
    .fontSizeKey = "FontSizeDisk",
    .fontNameKey = "FontNameDisk",
};

static_assert(kDriveTablePane.positionOf("Gsize") == kDriveTotalPosition &&
              kDriveTablePane.positionOf("Fsize") == kDriveFreePosition &&
              kDriveTablePane.positionOf("FsizeP") == kDriveFreeBarPosition &&
              kDriveTablePane.positionOf("Bsize") == kDriveUsedPosition &&
              kDriveTablePane.positionOf("BsizeP") == kDriveUsedBarPosition &&
              kDriveTablePane.positionOf("label") == kDriveLabelPosition &&
              kDriveTablePane.positionOf("fs") == kDriveFileSystemPosition &&
              kDriveTablePane.positionOf("type") == kDriveTypePosition &&
              kDriveTablePane.positionOf("cluster") == kDriveClusterPosition &&
              std::size(kDriveTableColumns) + 1 == kDriveTablePositions);

// The section of the settings file that keeps the added folders as "F0", "F1", ... without gaps.
inline constexpr const char* kDriveFoldersSection = "DriveFolders";

// The table's columns with the units of Bytes (the unit switch follows).
ColumnSchema makeDriveTableColumns();
// Points the total, free and used columns at the unit's keys ("Gsize", "GsizeK", ...) with the
// drive masks. A unit outside 0 to 3 keeps the keys and takes the mask of Bytes.
void applyDriveSizeUnit(ColumnSchema& columns, int unit, bool decimals);

// The row of a mounted file system, without sizes.
DriveRow driveRowOf(const DriveInfo& drive);
// The row of an added or saved folder, without sizes. An absolute path is a network folder: it
// gets "/" at its end and the facts of the network mount that holds it by its text (nothing on disk
// is touched, so a dead network mount cannot hold the caller). When no network mount holds it now
// (its share is not mounted, configured in the file-system table or not), it is marked shareDown:
// type network, the file system the table configures for it or none, no label. Any other text is
// a foreign entry as it stands.
DriveRow folderRowOf(const std::string& path, const MountFacts& mounts, const DriveSources& sources);

// The answer of the add command's input box as a folder to add: nullopt for an empty answer (also
// a cancelled box), for "/" alone (the box's default answer), for a path that is not absolute and
// for a folder on no network mount.
std::optional<std::string> folderFromAnswer(const std::string& answer, const MountFacts& mounts);

// The drive row of the mount point that holds a folder: the longest mount point that is the
// folder or one of its parents, compared per path component ("/media/u" does not hold
// "/media/usb"). Only drive rows count; -1 when none holds it.
long driveRowHolding(const ListTable<DriveRow>& table, const std::string& folder);
// The row that is this scanned folder itself: a drive row whose mount point it is, or an added
// folder with that path. -1 when none.
long rowOfFolder(const ListTable<DriveRow>& table, const std::string& folder);

// The saved folders: "F0", "F1", ... up to the first key that is missing. A key with an empty value
// gives an empty entry.
std::vector<std::string> loadDriveFolders(const std::string& iniFile);
// Rewrites the section from the table's added and saved folders in their order, numbered from
// "F0", whether their shares are mounted or not; foreign entries are left out. False when a write
// failed.
bool saveDriveFolders(const ListTable<DriveRow>& table, const std::string& iniFile);
