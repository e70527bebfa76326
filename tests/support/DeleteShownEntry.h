#pragma once
// Deletes an entry of a test's folder as the program deletes the entry a row shows: checked on its
// way down from "/" (no scanned root, the entry's identity not known), then deleteCheckedEntry.
#include "foundation/desktop/CheckedPath.h"
#include "foundation/desktop/ShellExecute.h"
#include "foundation/files/ScannedRoots.h"

#include <string>

inline int deleteShownEntry(const std::string& path, ShownEntry::Kind kind, bool recycle,
                            std::string* errorText = nullptr, const DeletionProgress& progress = {}) {
    const ScannedRoots noRoots;
    const CheckedPath at(noRoots, path, {.kind = kind});
    return deleteCheckedEntry(at, recycle, errorText, progress);
}
