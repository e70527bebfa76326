#pragma once
// The entry a row shows, opened for an action that changes the disk: the folder that holds it is
// reached from the scanned root down without following any symbolic link on the way, and the
// entry is checked to be what the row shows (its kind, and its identity where the row knows it).
// The holding folder stays open, so the action works on exactly what was checked.
#include "foundation/files/EntryIdentity.h"
#include "foundation/files/ScannedRoots.h"
#include "foundation/files/UniqueFd.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

// What a row shows of its entry.
struct ShownEntry {
    enum Kind : std::uint8_t { Folder, NotFolder } kind = Folder;
    // dev and ino 0: the row does not know the entry's identity (a root's row then stands for the
    // folder its root was resolved to).
    EntryIdentity identity{};
    // A file's modification time as read (nanoseconds since the epoch, 0: not known). Where the
    // file system keeps no birth time, a file made again in the old one's place is told apart by it.
    std::int64_t written = 0;
};

class CheckedPath {
public:
    // shownPath: the absolute path as the rows show it. The root of roots that holds it gives its
    // resolved start (and the root's identity is checked); a path no root holds may have no link
    // anywhere on it.
    CheckedPath(const ScannedRoots& roots, const std::string& shownPath, const ShownEntry& shown);

    bool ok() const { return m_error == 0; }
    // 0; ENOENT when the entry or a folder on the way is gone; ELOOP a symbolic link stands on
    // the way or in the entry's place; ENOTDIR, EISDIR or ESTALE another entry stands there;
    // else the errno of the failing open or stat.
    int error() const { return m_error; }
    // Gone: the entry or a folder on the way no longer exists.
    bool gone() const { return m_error == ENOENT; }
    // The text for the user when the entry is not what the row shows (also when it is gone): it
    // names the path and says that nothing was changed.
    const std::string& refusal() const { return m_refusal; }

    // The holding folder (O_PATH), its entry's name and what stands there (never followed).
    int dirfd() const { return m_dir.get(); }
    const char* name() const { return m_name.c_str(); }
    const std::string& nameText() const { return m_name; }
    const struct stat& entry() const { return m_entry; }
    // The entry's identity as found, birth time included: what an action that looks again compares.
    const EntryIdentity& identity() const { return m_identity; }
    // The checked entry, a folder, opened itself (O_PATH, no link followed) and found to be the
    // very entry checked; not ok (errno ESTALE, or that of the open) when it is not, or when the
    // check failed.
    UniqueFd openFolder() const;

    // The entry's absolute path with no link on the way (the resolved root and the names below).
    const std::string& realPath() const { return m_realPath; }
    const std::string& shownPath() const { return m_shownPath; }

private:
    void refuse(int error, const std::string& reason);

    UniqueFd m_dir;
    std::string m_name;
    std::string m_realPath;
    std::string m_shownPath;
    std::string m_refusal;
    struct stat m_entry {};
    EntryIdentity m_identity;
    int m_error = 0;
};

// The refusal of an action whose entry was swapped for another since it was checked: it names the
// path and says that nothing was changed there.
std::string swappedEntryRefusal(const std::string& shownPath);

// Renames the entry a row shows (at shownPath) to newName in its folder, never replacing another
// entry: refused with the check's text when it is not what the row shows. "" done, else the text
// for the user.
std::string renameShownEntry(const ScannedRoots& roots, const std::string& shownPath, const ShownEntry& shown,
                             const std::string& newName);
