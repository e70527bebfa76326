#include "scan/ScanHost.h"

#include "foundation/files/FileOperations.h"

ScanRootEntry ScanHost::folderBoxAddOrSelect(const std::string& folder, int image, int) {
    ScanRootEntry entry{folder, image};
    xAddBackslash(entry.folder);
    return entry;
}
