#pragma once
// A row of the drive table: a mounted file system, or a folder the user added (a network folder).
// Cells come from the fields by key; the row keeps no map of them.
#include "grid/CellValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DriveSpace;

// What a row stands for. The kind decides what the table does with a row, never its text.
enum class DriveRowKind : std::uint8_t {
    Drive,         // a mounted file system; its text is the mount point ("/", "/home")
    NetworkFolder, // a folder on a network mount the user added or saved, mounted now or not; its
                   // path with "/" at the end; removable, saved at close
    ForeignEntry,  // a saved value that names no absolute folder: shown as it stands, never measured,
                   // not removable and not saved again
};

struct DriveRow {
    std::string path; // row text
    DriveRowKind kind = DriveRowKind::Drive;
    int driveType = 0;      // 2 removable, 3 fixed, 4 network, 5 optical, 6 RAM disk; else unknown
    std::string label;      // "(ohne Bezeichnung)" in the program's language for a volume without
                            // one; "" when unknown
    std::string fileSystem; // "ext4", "nfs4", ...; "" when unknown
    // A network folder whose share is not mounted now: the folder at its place is not the share,
    // so it is not measured.
    bool shareDown = false;
    // Bytes as the last measurement gave them; all 0 when it failed or gave no answer.
    std::int64_t total = 0;
    std::int64_t free = 0; // free for the calling user
    std::int64_t used = 0; // total less every free block, the reserved ones too (as df counts)
    std::int64_t cluster = 0;

    // Takes a measurement; nullopt (failed, no answer) leaves the row without sizes.
    void setSpace(const std::optional<DriveSpace>& space);

    // "" the row text; "Gsize" total, "Fsize" free, "Bsize" used, in bytes, with the twins
    // "GsizeK" ... "BsizeG" (/ 1024, 2^20, 2^30, not rounded: the column's mask rounds, so a small
    // size still shows "0.00"); "BsizeP" the used share as df gives it: used / (used + free),
    // rounded up to a whole per cent, "FsizeP" 100 - "BsizeP" (both empty when used and free are 0:
    // all kept for root); all of them empty while the total is 0. "label", "fs", "type" (the kind of drive as
    // text), "cluster" (the block size by its size, "4.00 KB"; empty when unknown).
    CellValue cell(std::string_view key) const;
    const std::string& text() const { return path; }
    // The folder box's picture of the row's kind of drive: 6 removable, 3 fixed, 5 network,
    // 4 optical, 7 any other.
    int picture() const;
};
