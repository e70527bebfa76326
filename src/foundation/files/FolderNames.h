#pragma once
// The names a folder lists, without its "." and "..".
#include <string>
#include <string_view>
#include <vector>

// True for the two names every folder lists for itself and its parent.
inline bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
inline bool isDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

// The names in the folder at path in byte order, "." and ".." left out; empty when it cannot be
// read. Links on the way are followed: for folders of the system and the desktop, never for a
// folder the user scans.
std::vector<std::string> sortedFolderNames(const std::string& path);
