#pragma once
// Moving a file or folder to the desktop's trash, where the file manager can list and restore it
// (the freedesktop Trash specification 1.0).
//
// An item on the file system of the home trash ($XDG_DATA_HOME/Trash, else
// $HOME/.local/share/Trash) goes there. An item on another file system goes to the trash at the top
// of that file system: $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder and no symbolic
// link, else $topdir/.Trash-$uid; both are made (mode 0700) when missing. Items on network file
// systems have no trash of their own.
//
// The record info/NAME.trashinfo is made first (O_EXCL: a name already taken makes the next one,
// "NAME.2", "NAME.3", ...), then the item is renamed to files/NAME, never copied. When any step
// fails the item stays where it is and the result says why: a trash request never becomes a
// permanent deletion. The rename goes by name, so what landed in files/ is checked afterwards: an
// entry that took the item's place meanwhile is put back and the request refused (ESTALE). After a folder
// went to the home trash, the trash's "directorysizes" cache gets its line.
#include "foundation/files/DataFolders.h"
#include "foundation/files/EntryIdentity.h"
#include "foundation/files/FileOperations.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

class MountTable;

// Where the trash routine looks; an empty member takes the machine's own.
struct TrashSetup {
    EnvLookup env;                      // XDG_DATA_HOME and HOME; default getenv
    std::function<MountTable()> mounts; // default MountTable::current()
    std::function<std::time_t()> now;   // the deletion time; default time()
    // Told of each entry while the size of a folder in the home trash is counted for the cache
    // (entries counted, the item's path). A stop leaves the cache without the folder's line; the
    // folder is in the trash all the same.
    DeletionProgress progress;
};

struct TrashResult {
    int error = 0;           // 0 when the item is in the trash, else the errno that kept it in place
    std::string errorText;   // "" or the text for the user, naming the item and the cause
    std::string trashFolder; // the trash used (the folder that holds files/ and info/)
    std::string trashName;   // the item's name in files/; info/ holds trashName + ".trashinfo"
    explicit operator bool() const { return error == 0; }
};

// Moves the item at path (a symbolic link is moved itself) to its trash. Never throws: an
// unexpected fault goes to the error report (module "z_Filesystem") and comes back as EIO.
TrashResult moveToTrash(const std::string& path);
TrashResult moveToTrash(const std::string& path, const TrashSetup& setup);

// The same for the entry name of an open folder, whose absolute path (no link on the way) is
// realPath: the record keeps realPath, texts name shownPath. However long the path, nothing is
// looked up by it: the item moves from its folder's descriptor into the trash's. checked: the
// entry as the caller checked it; another one standing there is refused.
TrashResult moveToTrashAt(int dirfd, const std::string& name, const std::string& realPath,
                          const std::string& shownPath, const TrashSetup& setup = {},
                          const EntryIdentity* checked = nullptr);

// $XDG_DATA_HOME/Trash when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/Trash
// (HOME from the password database when unset); "" when neither is known.
std::string homeTrashFolder(const EnvLookup& env);

// The bytes with everything but letters, digits, "-._~" and "/" written as %XX (upper-case hex),
// as the trash records and file URLs want them.
std::string percentEncodePath(std::string_view bytes);
// The reverse; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

// "YYYY-MM-DDThh:mm:ss" in local time, the form of a trash record's DeletionDate, always with a
// four-digit year. "" when the time has no such local date (the conversion fails, or the year lies
// outside 0 to 9999): the item then stays where it is (EOVERFLOW).
std::string trashDeletionDate(std::time_t when);
