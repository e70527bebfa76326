#include "scan/ScanHost.h"

FolderBoxEntry ScanHost::folderBoxAddOrSelect(const std::string& folder, int image, int) {
    FolderBoxEntry entry{folder, image};
    if (entry.folder.empty() || entry.folder.back() != '/') entry.folder += '/';
    return entry;
}
