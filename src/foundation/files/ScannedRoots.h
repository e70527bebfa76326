#pragma once
// Where the scanned folders really are. A folder the user names may be reached through symbolic
// links; it is resolved once, when its scan starts, and kept with its identity. Every action that
// changes the disk later starts from that resolved folder (CheckedPath), so a link put on the way
// after the scan can never lead an action somewhere else.
#include "foundation/files/EntryIdentity.h"

#include <string>
#include <string_view>
#include <vector>

struct ScannedRoot {
    std::string shown; // the path as the tree shows it: no "/" at the end, "/" itself stays
    std::string real;  // the same folder with no link on the way, absolute
    EntryIdentity identity;
};

class ScannedRoots {
public:
    // Resolves the folder at shown (links followed, as the user meant them) and keeps it; a root
    // of the same text is replaced. nullptr when it is no folder that can be resolved; the root
    // stays valid until the next add or clear.
    const ScannedRoot* add(const std::string& shown);
    void clear() { m_roots.clear(); }

    // The root whose shown path holds path (equal, or followed by "/"); the longest wins.
    // nullptr when none does.
    const ScannedRoot* holding(std::string_view path) const;

    // True while the root's shown path still leads to the folder resolved at its scan.
    static bool stillLeadsToRoot(const ScannedRoot& root);

private:
    std::vector<ScannedRoot> m_roots;
};
