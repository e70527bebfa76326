/*
 * Lists a folder's entry names of any kind, minus those isDotOrDotDot matches, in byte order.
 */
#include "foundation/files/FolderNames.h"

#include <algorithm>
#include <dirent.h>

std::vector<std::string> sortedFolderNames(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir))
        if (!isDotOrDotDot(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
