#pragma once
// What the user does to the files of the file lists (the selected folder's files, the largest
// files, the hard-linked files): deleting them for good or to the trash, renaming them, and
// making the hard-link groups visible. A file's path is its list's folder, or the row's "path"
// cell, followed by the row text; paths are byte-exact.
#include "foundation/desktop/CheckedPath.h"
#include "grid/ListRows.h"
#include "grid/ListTable.h"

#include <functional>
#include <string>
#include <vector>

// The row's full path: listFolder (the file list's folder, "/" at the end) or, when that is "", the
// row's "path" cell, followed by the row text.
std::string fileRowPath(const FileRow& row, const std::string& listFolder);

// What a file row shows of its entry: no folder, and its identity where it was read.
ShownEntry shownFileEntry(const FileRow& row);

// Deletes one file (a symbolic link as the link), reached from its scanned root without following
// any link and only while it is the entry the row shows (else refused, nothing changes): to the trash (a
// failure leaves it where it is), or for good, where a permission failure in a folder the user owns gets one
// more try with the folder writable. Writes "PAPIERKORB: path" or "GELÖSCHT: path" to the program log; on
// failure writes the message to it and returns it with the error text. A file that is gone already counts as
// deleted for good.
struct FileDeletion {
    std::string error;   // "" done
    std::string message; // the text for the user when it failed
};
FileDeletion deleteListedFile(const ScannedRoots& roots, const std::string& path, const ShownEntry& shown,
                              bool toRecycleBin);

// A file as the question before an action named it. The action acts on exactly this file (its
// path, checked to be the entry the row showed) or on nothing, whatever the list shows by then.
struct NamedFile {
    std::string path;
    ShownEntry shown;
    std::int64_t size = 0;
};

// The files of the given rows, top to bottom; indexes outside the list are passed over.
std::vector<NamedFile> nameFileRows(const ListTable<FileRow>& list, std::vector<int> rows,
                                    const std::string& listFolder);

// The question asked before the named files are deleted: the file's path and size (or the number
// of files and their total size), and whether they go to the trash or for good.
std::string deletionQuestion(const std::vector<NamedFile>& files, bool toRecycleBin);

// A file that a deletion removed, and its hard-link identity when it had further links ("" else).
struct DeletedFile {
    std::string path;
    std::string id;
};

struct SelectionDeletion {
    std::vector<DeletedFile> deleted;
    int failed = 0;
};

// Deletes the named files, the last first, and removes the rows of the list (whose folder is
// listFolder, or the rows' own) that show a deleted file; a file that stays keeps its rows, its
// message goes to onFailure (as it happens) and the walk goes on.
SelectionDeletion deleteNamedFiles(ListTable<FileRow>& list, const std::vector<NamedFile>& files,
                                   const std::string& listFolder, const ScannedRoots& roots,
                                   bool toRecycleBin,
                                   const std::function<void(const std::string& message)>& onFailure);

// After files were deleted (from any list): the rows showing them leave this list, and the rows of
// the other links of a deleted hard-linked file get their link count read again.
void forgetDeletedFiles(ListTable<FileRow>& list, const std::string& listFolder,
                        const std::vector<DeletedFile>& deleted);

// Renames the file of a row in its folder ("/" at the end), as checked like a deletion. Never
// replaces an existing name; names holding a "/" or a NUL, empty names, "." and ".." are refused.
// "" done, else the text for the user.
std::string renameFileInFolder(const ScannedRoots& roots, const FileRow& row, const std::string& folder,
                               const std::string& newName);

// After a file was renamed (from any list): the rows showing the old path show the new name, with
// its type name. The number of rows changed.
int followRename(ListTable<FileRow>& list, const std::string& listFolder, const std::string& oldPath,
                 const std::string& newName, const std::string& newType);

// Sorts the hard-link list by identity ("id", numeric, ascending; it becomes the list's sort) and
// shades the groups of equal identities, alternating white and light grey from white. Nothing
// happens with fewer than two rows.
void shadeLinkGroups(ListTable<FileRow>& list);
