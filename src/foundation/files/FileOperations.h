#pragma once
// The file-system services every part of the program uses: existence tests, rename, deletion of a
// file or of a folder tree, error texts and small path helpers. No function here throws; an
// unexpected fault goes to the error report (module "z_Filesystem") and the neutral result comes
// back. Paths are byte-exact and may be longer than PATH_MAX.
#include "foundation/errors/ErrorText.h"
#include "foundation/files/EntryIdentity.h"
#include "foundation/files/EntryInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class MountTable;

// True when an entry of any kind (file, folder, link, also a dangling link) has this path.
bool entryExists(const std::string& path);

// True only when the path is a folder, or a symbolic link to one. Empty path: false.
bool folderExists(const std::string& path);

// Renames or moves. Never replaces an existing destination. A file or symbolic link going to
// another file system is copied, and the source removed once the copy is complete on the disk
// (CrossDeviceMove.h); a folder is not (the EXDEV text). Refuses a destination whose last
// component is empty, "." or "..", and paths holding NUL. "" on success, else the error text
// "#code - text".
std::string moveEntry(const std::string& source, const std::string& destination);

// For callers that take a bare new name (rename in place): "" when the name is usable, else the
// error text. Refused: empty, ".", "..", a "/" or a NUL anywhere.
std::string validateNewName(std::string_view name);

// Deletes one file (or symbolic link, never its target). A missing file counts as deleted.
// force: on a permission failure in a folder we own, the folder gets owner write permission for one
// more try and then its old mode back. Returns nonzero when deleted; errorText is "" then, else
// "#code - text (path)", with " SetFA: #code - text" appended when the folder mode could not be set.
int deleteFile(const std::string& path, bool force, std::string& errorText);

// Deletes a folder tree, going through directory descriptors. A symbolic link is removed itself and
// never followed (also when path itself is one). A mounted file system met inside is not entered:
// it stays, its path is named in the error text, and the walk never leaves the file system it
// started on. Failures do not stop the walk; errorText collects one text per entry that stayed:
// "#code - text (file) " for files and "#code - text(folder) " for folders.
// deleteFolder also counts a folder that is gone in the end as removed. `reserved` is unused.
// Returns nonzero when the folder is removed.
int deleteFolder(const std::string& path, std::string& errorText, bool reserved = false);
int deleteFolderRecursive(const std::string& path, std::string& errorText, bool reserved = false);

// The same from an open holding folder (a symbolic link at name is removed itself); path names the
// entry in texts.
int deleteFileAt(int dirfd, const char* name, bool force, const std::string& path, std::string& errorText);

// Renames name of fromDir to to in toDir, never replacing an existing entry. 0 or the errno.
int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);

// Decides which folders met during a deletion count as mount points besides those the kernel marks.
using MountPointCheck = std::function<bool(const std::string& folderPath)>;

// What a long deletion tells its caller between entries, and how the caller stops it.
struct DeletionProgress {
    // Called after each entry that was removed or stayed, with the entries removed so far and the
    // folder being worked on (its shown path). May pump the window's events.
    std::function<void(std::int64_t removed, const std::string& folder)> step;
    // Asked after each step: true ends the deletion there.
    std::function<bool()> stopWanted;
};

// How a tree deletion ended.
enum class TreeDeletion {
    Stayed,  // the folder is still there; errorText says why
    Removed, // the folder is gone
    Stopped, // stopped on request: what was removed is gone, the rest stays with its modes;
             // errorText holds the texts of the entries that stayed before the stop
};

// The tree deletion of deleteFolderRecursive for the entry `name` of the open folder holderFd (any
// descriptor of a folder, also O_PATH; it stays open). shownPath names the entry in the texts and
// the progress. The walk holds no recursion per level and at most a few dozen descriptors however
// deep the tree is. alsoMountPoint: an extra mount-point check (tests pass their own). checked:
// the entry as the caller checked it; another entry standing there stays (ESTALE). A folder that
// another one replaced between its look and its opening is never emptied (ESTALE) either.
TreeDeletion deleteFolderTreeAt(int holderFd, const std::string& name, const std::string& shownPath,
                                std::string& errorText, const DeletionProgress& progress = {},
                                const MountPointCheck& alsoMountPoint = {},
                                const EntryIdentity* checked = nullptr);
// The same from a path, which is resolved up to its holding folder as path lookup does.
TreeDeletion deleteFolderTree(const std::string& path, std::string& errorText,
                              const MountPointCheck& alsoMountPoint = {},
                              const DeletionProgress& progress = {});
// deleteFolder with progress and stop: a folder that is gone in the end counts as removed.
TreeDeletion deleteFolderForGood(const std::string& path, std::string& errorText,
                                 const DeletionProgress& progress);

// Removes one empty folder; on a permission failure in a parent we own, gives the parent owner
// write permission for one more try (and its old mode back). Nonzero when removed.
int removeEmptyFolder(const std::string& path);

// The size of a found entry in bytes (its own st_size).
std::int64_t entrySize(const EntryInfo& entry);

// The text after the last "." of the last path component, "" when it has none ("dir.x/file").
std::string extensionOf(std::string_view fileName);

// The mount point that holds an absolute path ("/" or e.g. "/media/usb", no trailing "/");
// "" for a relative path or when the mount table cannot be read.
std::string mountPointOf(const std::string& path);
std::string mountPointOf(const std::string& path, const MountTable& mounts);

// A folder's path as the program works with it (the tree's rows, the scanned roots, the mount table,
// the paths handed between them) has no "/" at its end; "/" itself is the root. The "/" is added
// where a folder is shown or written (see docs/ARCHITECTURE.md). These are the one way to add and
// to drop it.
//
// Appends "/" when the path does not end in one; "" becomes "/". Changes the caller's variable and
// returns it. Blanks are kept.
std::string addTrailingSlash(std::string& path);
// As addTrailingSlash, but "" stays "".
std::string withTrailingSlash(const std::string& path);
// Removes the "/" at the end ("/a//" gives "/a"); "/" itself stays "/".
std::string stripTrailingSlash(std::string_view path);

// True when path is the folder itself or lies inside it, compared per component ("/home" holds
// "/home/a" but not "/homework"); a "/" at the end of either is ignored, "/" holds every absolute
// path and "" holds nothing.
bool isAtOrBelow(std::string_view path, std::string_view folder);

// The last component of a path, a "/" at its end ignored: "/a/b/" gives "b", a name without "/"
// gives the name, "/" gives "".
std::string_view lastPathComponent(std::string_view path);
// The folder that holds the entry at path, a "/" at its end ignored: "/a/b/" gives "/a", "/a"
// gives "/", a name without "/" gives "." (the working folder).
std::string parentPath(std::string_view path);

// Wraps the text in double quotes unless it already holds a double quote anywhere.
std::string quoteUnlessQuoted(std::string_view text);
// The text up to its first NUL.
std::string textBeforeNul(std::string_view text);
// Always false: the program never runs inside a development environment's interpreter.
bool runsInDevelopmentEnvironment();

// folder + "/" + name without ever producing "//" (also not from a folder that ends in "//"); an
// empty folder gives the name alone.
std::string joinPath(std::string_view folder, std::string_view name);
// The same in place, for a path that grows and shrinks during a walk: "/" and name appended to
// path, the "/" only when path is not empty and does not end in one.
void appendToPath(std::string& path, std::string_view name);
