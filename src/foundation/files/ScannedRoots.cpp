/*
 * Keeps the folders whose scans started, each with the path as shown, its absolute real path and
 * its identity. add resolves once, holding picks the deepest root for a path, and stillLeadsToRoot
 * reopens the shown path to compare identities.
 */
#include "foundation/files/ScannedRoots.h"

#include "foundation/files/FileOperations.h"

#include "foundation/files/UniqueFd.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

const ScannedRoot* ScannedRoots::add(const std::string& shown) {
    const std::string text = stripTrailingSlash(shown);
    // realpath allocates the result itself; the unique_ptr frees it with std::free on every
    // return.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(text.c_str(), nullptr), &std::free);
    struct stat st;
    EntryIdentity identity;
    if (!real || lookAtEntry(AT_FDCWD, real.get(), st, identity) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    ScannedRoot root{text, real.get(), identity};
    // Matching on shown text keeps one entry per path, so holding never sees duplicates.
    for (ScannedRoot& r : m_roots)
        if (r.shown == text) {
            r = std::move(root);
            return &r;
        }
    m_roots.push_back(std::move(root));
    return &m_roots.back();
}

const ScannedRoot* ScannedRoots::holding(std::string_view path) const {
    const ScannedRoot* best = nullptr;
    for (const ScannedRoot& r : m_roots) {
        // The longest shown path wins: for "/a/b/c" with roots "/a" and "/a/b", "/a/b" is chosen.
        if (isAtOrBelow(path, r.shown) && (!best || r.shown.size() > best->shown.size())) best = &r;
    }
    return best;
}

bool ScannedRoots::stillLeadsToRoot(const ScannedRoot& root) {
    const UniqueFd folder(::open(root.shown.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    EntryIdentity now;
    return folder.ok() && lookAtEntry(folder.get(), "", st, now) == 0 && isSameEntry(root.identity, now);
}
