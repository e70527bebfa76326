#include "scan/ScanHost.h"

ScanRootEntry ScanHost::folderBoxAddOrSelect(const std::string& folder, int image, int) {
    ScanRootEntry entry{folder, image};
    if (entry.folder.empty() || entry.folder.back() != '/') entry.folder += '/';
    return entry;
}
