/*
 * Opens the folder holding the entry a row shows by walking from "/" one name at a time without
 * following links, and checks the entry found there against the row. The constructor maps the
 * shown path onto the real one through the root holding it, checks the root folder's identity when
 * the walk passes it, and on any mismatch calls refuse, which stores the errno, closes the folder
 * and builds the text for the user. openFolder and renameShownEntry then act relative to the kept
 * folder descriptor and entry name, so they work on what was checked.
 */
#include "foundation/desktop/CheckedPath.h"

#include "foundation/files/FileOperations.h"
#include "foundation/files/FolderNames.h"
#include "foundation/settings/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <vector>

namespace {

// O_PATH with O_DIRECTORY opens a folder only to look up names in it; with O_NOFOLLOW a symbolic
// link at the name makes the open fail instead of being followed.
constexpr int kStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The components of an absolute path; false for a relative one or one holding "." or "..".
bool splitAbsolute(std::string_view path, std::vector<std::string_view>& parts) {
    // A NUL would end the path early at the system calls, so such a path is refused like a
    // relative one.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    std::size_t pos = 0;
    while (pos < path.size()) {
        // Repeated and trailing slashes are skipped: "/a//b/" gives the parts a and b.
        while (pos < path.size() && path[pos] == '/')
            ++pos;
        if (pos == path.size()) break;
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        // A "." or ".." would let the walk step outside the chain of folders it checks.
        if (isDotOrDotDot(part)) return false;
        parts.push_back(part);
        pos = end;
    }
    return true;
}

std::string refusalText(const std::string& shownPath, const std::string& reason) {
    return TL(4410, "'%1' wurde nicht verändert, denn es ist nicht mehr, was die Zeile zeigt: %2",
              {shownPath, reason});
}

} // namespace

std::string swappedEntryRefusal(const std::string& shownPath) {
    return refusalText(shownPath, TL(4414, "Dort steht jetzt ein anderer Eintrag als beim Einlesen."));
}

// m_dir is closed so nothing can act on a folder reached by a failed check; the nonzero m_error
// makes ok() false.
void CheckedPath::refuse(int error, const std::string& reason) {
    m_error = error;
    m_dir.reset();
    m_refusal = refusalText(m_shownPath, reason);
}

CheckedPath::CheckedPath(const ScannedRoots& roots, const std::string& shownPath, const ShownEntry& shown)
    : m_shownPath(shownPath) {
    // The part of shownPath past root->shown is appended to root->real: with shown "/home/u/link"
    // and real "/data/x", "/home/u/link/a/b" resolves to "/data/x/a/b".
    const ScannedRoot* root = roots.holding(shownPath);
    // The resolved path: the root's real folder and the names below it as shown.
    const std::string real = stripTrailingSlash(
        root ? joinPath(root->real, std::string_view(shownPath).substr(root->shown.size())) : shownPath);
    m_realPath = real;
    // A root's row may know its folder itself: when the same path was read as a root again since,
    // the folder that row was read from counts, not the later one.
    const bool shownKnown = shown.identity.known();

    std::vector<std::string_view> parts, rootParts;
    // rootParts is needed only for its count, so that the walk knows at which step it reaches the
    // root's real folder.
    if (!splitAbsolute(real, parts) || (root && !splitAbsolute(root->real, rootParts))) {
        refuse(EINVAL, systemErrorText(true, EINVAL));
        return;
    }
    // The shown path up to parts[index], so that a refusal names the place the user knows.
    const std::size_t rootDepth = rootParts.size();
    // Starts from the root as shown and adds the real parts past the root's depth, so a failure at
    // parts[3] under a two-part root names root->shown/parts[2]/parts[3].
    auto shownUpTo = [&](std::size_t index) {
        std::string out = root ? root->shown : std::string("/");
        for (std::size_t k = root ? rootDepth : 0; k <= index; ++k)
            out = joinPath(out, parts[k]);
        return out;
    };

    // Only this first open may follow a link; every step below uses kStep with O_NOFOLLOW.
    m_dir.reset(::open("/", kStep & ~O_NOFOLLOW));
    if (!m_dir.ok()) {
        refuse(errno, systemErrorText(true, errno));
        return;
    }
    // With no parts the entry is the opened "/" itself, looked at with an empty name; the root's
    // identity is compared only when the row knows none.
    if (parts.empty()) { // "/" itself
        m_name = ".";
        if (const int err = lookAtEntry(m_dir.get(), "", m_entry, m_identity))
            refuse(err, systemErrorText(true, err));
        else if ((shownKnown && !isSameEntry(shown.identity, m_identity)) ||
                 (!shownKnown && root && !isSameEntry(root->identity, m_identity)))
            refuse(ESTALE, TL(4414, "Dort steht jetzt ein anderer Eintrag als beim Einlesen."));
        return;
    }
    // Every part but the last is opened as a folder; the last stays a name inside m_dir.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string name(parts[i]);
        UniqueFd next(::openat(m_dir.get(), name.c_str(), kStep));
        if (!next.ok()) {
            const int err = errno;
            struct stat st;
            // Such an open fails with ENOTDIR or ELOOP both for a link and for a non-folder, so
            // fstatat without following decides which message fits.
            if (err == ENOTDIR || err == ELOOP) {
                const bool link = ::fstatat(m_dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                  S_ISLNK(st.st_mode);
                if (link)
                    refuse(ELOOP, TL(4411, "'%1' ist jetzt ein symbolischer Link.", {shownUpTo(i)}));
                else
                    refuse(ENOTDIR, TL(4412, "'%1' ist jetzt kein Ordner mehr.", {shownUpTo(i)}));
            } else {
                refuse(err, systemErrorText(true, err) + " (" + shownUpTo(i) + ")");
            }
            return;
        }
        // The walk has just opened the root's real folder: it must still be the folder the root
        // was read from.
        if (root && i + 1 == rootDepth) {
            struct stat st;
            EntryIdentity now;
            if (lookAtEntry(next.get(), "", st, now) != 0 || !isSameEntry(root->identity, now)) {
                refuse(ESTALE, TL(4414, "Dort steht jetzt ein anderer Eintrag als beim Einlesen."));
                return;
            }
        }
        // Moving next into m_dir closes the folder above, so one descriptor is held at a time.
        m_dir = std::move(next);
    }

    m_name = std::string(parts.back());
    if (const int err = lookAtEntry(m_dir.get(), m_name.c_str(), m_entry, m_identity)) {
        refuse(err, systemErrorText(true, err));
        return;
    }
    // The root's recorded identity counts only for the root itself when the row knows none.
    const bool isRoot = root && parts.size() == rootDepth && !shownKnown;
    const EntryIdentity& expected = isRoot ? root->identity : shown.identity;
    // Where the file system keeps no birth time, a file made again shows by its modification time.
    const bool rewritten =
        shown.kind == ShownEntry::NotFolder && expected.born == 0 && shown.written != 0 &&
        shown.written !=
            timeStamp({m_entry.st_mtim.tv_sec, static_cast<std::uint32_t>(m_entry.st_mtim.tv_nsec), true});
    // Kind is checked before identity, so a changed kind gets its own message.
    if (shown.kind == ShownEntry::Folder && S_ISLNK(m_entry.st_mode))
        refuse(ELOOP, TL(4413, "Dort steht jetzt ein symbolischer Link."));
    else if (shown.kind == ShownEntry::Folder && !S_ISDIR(m_entry.st_mode))
        refuse(ENOTDIR, TL(4415, "Dort steht jetzt kein Ordner."));
    else if (shown.kind == ShownEntry::NotFolder && S_ISDIR(m_entry.st_mode))
        refuse(EISDIR, TL(4416, "Dort steht jetzt ein Ordner."));
    else if (expected.known() && (!isSameEntry(expected, m_identity) || rewritten))
        refuse(ESTALE, TL(4414, "Dort steht jetzt ein anderer Eintrag als beim Einlesen."));
}

UniqueFd CheckedPath::openFolder() const {
    if (!ok()) {
        errno = m_error;
        return UniqueFd();
    }
    // The folder is opened again by name; comparing identities catches an entry swapped between
    // the check and this open.
    UniqueFd folder(::openat(m_dir.get(), m_name.c_str(), kStep));
    struct stat st;
    EntryIdentity now;
    // When openat itself fails, its errno stays.
    if (folder.ok() && (lookAtEntry(folder.get(), "", st, now) != 0 || !isSameEntry(m_identity, now))) {
        folder.reset();
        errno = ESTALE;
    }
    return folder;
}

std::string renameShownEntry(const ScannedRoots& roots, const std::string& shownPath, const ShownEntry& shown,
                             const std::string& newName) {
    // The name is checked before the disk is touched, so a bad name is refused even when the entry
    // is gone.
    if (std::string refused = validateNewName(newName); !refused.empty()) return refused;
    const CheckedPath at(roots, shownPath, shown);
    if (!at.ok()) return at.refusal();
    // Both sides use the checked folder, so the entry stays in it; an existing newName comes back
    // as EEXIST rather than being replaced.
    const int err = renameNoReplaceAt(at.dirfd(), at.name(), at.dirfd(), newName.c_str());
    if (err == EEXIST)
        return TL(4474, "'%1' wurde nicht umbenannt: Der Name '%2' ist in diesem Ordner schon vergeben.",
                  {shownPath, newName});
    return err == 0 ? std::string() : systemErrorText(true, err);
}
