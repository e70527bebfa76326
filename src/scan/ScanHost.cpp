/*
 * Default folder-box hook for a host without a window: builds the entry itself and ignores the
 * selected image.
 */
#include "scan/ScanHost.h"

#include "foundation/files/FileOperations.h"

ScanRootEntry ScanHost::folderBoxAddOrSelect(const std::string& folder, int image, int) {
    ScanRootEntry entry{folder, image};
    addTrailingSlash(entry.folder);
    return entry;
}
