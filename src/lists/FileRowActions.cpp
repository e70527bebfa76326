/*
 * Deletes, renames and shades the rows of the file lists, checking each time that the path still
 * holds the entry a row showed. fileRowPath joins a row's folder and name, and shownFileEntry
 * takes the identity the row was read with; both feed the checked deletion and the rename.
 * nameFileRows fixes the chosen files before deletionQuestion asks about them, and
 * deleteNamedFiles then deletes them and drops their rows. forgetDeletedFiles lets other lists
 * catch up from the returned paths and hard-link identities. Failures inside deletion and shading
 * go through the trap helpers under one module name.
 */
#include "lists/FileRowActions.h"

#include "foundation/desktop/LinkInfo.h"
#include "foundation/desktop/ShellExecute.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/EntryStat.h"
#include "foundation/files/FileOperations.h"
#include "foundation/formats/SizeTexts.h"
#include "foundation/settings/Translation.h"

#include <algorithm>
#include <set>

namespace {

constexpr std::string_view kModule = "frmMain";

// The identity of a file with further hard links, "" for a single link or an entry not found.
std::string linkedIdentity(const std::string& path) {
    EntryInfo info;
    int err = 0;
    // A failed stat and a single link both give "", so the file counts as having no other links;
    // the identity comes from the inode number alone.
    if (!statPath(path, info, err) || info.nlink < 2) return {};
    return hardlinkIdentity(info.ino);
}

} // namespace

std::string fileRowPath(const FileRow& row, const std::string& listFolder) {
    // Example: listFolder "/home/a/" and name "x.txt" give "/home/a/x.txt"; with listFolder "" the
    // row's path cell is joined directly, so it must end in "/".
    return (listFolder.empty() ? row.path : listFolder) + row.name;
}

ShownEntry shownFileEntry(const FileRow& row) {
    // Device, inode and birth time, plus the write time, let a later check tell whether the entry
    // at the path is still the one the row was read from.
    return {ShownEntry::NotFolder, {row.dev, row.ino, timeStamp(row.birthTime)}, timeStamp(row.writeTime)};
}

FileDeletion deleteListedFile(const ScannedRoots& roots, const std::string& path, const ShownEntry& shown,
                              bool toRecycleBin) {
    FileDeletion result;
    trapWith(
        {.routine = "Delete_Files", .module = kModule},
        [&] {
            // The path and the trash flag are handed to the trap as this routine's values for its
            // report.
            return std::vector<TextValue>{path, toRecycleBin};
        },
        [&] {
            std::string error;
            // The check reaches the path from the scanned roots and compares it with the shown
            // identity: the entry is gone, it may be acted on, or it is refused with a text.
            const CheckedPath at(roots, path, shown);
            // With result.error left empty, callers treat the file as deleted and drop its rows; a
            // gone file bound for the trash goes on to the next check.
            if (at.gone() && !toRecycleBin) { // gone already: deleted for good all the same
                logActivity(TL(3761, "GELÖSCHT: %1", {path}));
                return;
            }
            if (!at.ok()) { // a refusal says itself what was not done and why
                // Both fields get the refusal text, since a non-empty error is what callers read
                // as failure.
                result.error = result.message = at.refusal();
                logActivity(result.message);
                return;
            }
            const int code = deleteCheckedEntry(at, toRecycleBin, &error);
            if (code == 0) {
                logActivity(toRecycleBin ? TL(3760, "PAPIERKORB: %1", {path})
                                         : TL(3761, "GELÖSCHT: %1", {path}));
                return;
            }
            // When the deletion gave no text, one is made from the code.
            if (error.empty()) error = resultCodeText(code, true);
            // -ESTALE means the entry changed between the check and the deletion; its text already
            // names what and why, so it is shown bare, while other failures are wrapped in a
            // message that names the path.
            result.message =
                code == -ESTALE ? error // swapped since the check: the refusal says itself what and why
                : toRecycleBin
                    ? TL(3763,
                         "Beim Verschieben der Datei '%1' in den Papierkorb ist ein Fehler "
                         "aufgetreten: %2",
                         {path, error})
                    : TL(3762, "Beim Löschen der Datei '%1' ist ein Fehler aufgetreten: %2", {path, error});
            result.error = error;
            logActivity(result.message);
        });
    return result;
}

std::vector<NamedFile> nameFileRows(const ListTable<FileRow>& list, std::vector<int> rows,
                                    const std::string& listFolder) {
    // Sorting and dropping duplicates gives top-to-bottom order with each row once; e.g.
    // {5,2,5,-1} becomes {-1,2,5}, and the range check then skips -1.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<NamedFile> files;
    for (int r : rows) {
        if (r < 0 || static_cast<std::size_t>(r) >= list.size()) continue;
        const FileRow& row = list.at(static_cast<std::size_t>(r));
        // Path, identity and size are copied now, so later changes to the list do not change what
        // the action acts on.
        files.push_back({fileRowPath(row, listFolder), shownFileEntry(row), row.size});
    }
    return files;
}

std::string deletionQuestion(const std::vector<NamedFile>& files, bool toRecycleBin) {
    std::int64_t size = 0;
    for (const NamedFile& f : files)
        size += f.size;
    // An empty vector reaches the plural text below with count 0 and size 0.
    const std::string sizeText = formatSizeAuto(size, true);
    const auto count = static_cast<std::int64_t>(files.size());
    if (count == 1)
        return toRecycleBin
                   ? TL(4470, "Die Datei '%1' (%2) in den Papierkorb verschieben?",
                        {files.front().path, sizeText})
                   : TL(4472, "Die Datei '%1' (%2) endgültig löschen? Sie kommt nicht in den Papierkorb.",
                        {files.front().path, sizeText});
    return toRecycleBin ? TL(4471, "%1 Dateien (%2) in den Papierkorb verschieben?", {count, sizeText})
                        : TL(4473, "%1 Dateien (%2) endgültig löschen? Sie kommen nicht in den Papierkorb.",
                             {count, sizeText});
}

SelectionDeletion deleteNamedFiles(ListTable<FileRow>& list, const std::vector<NamedFile>& files,
                                   const std::string& listFolder, const ScannedRoots& roots,
                                   bool toRecycleBin,
                                   const std::function<void(const std::string& message)>& onFailure) {
    SelectionDeletion result;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        // The identity has to be read before the deletion; afterwards the stat fails and no
        // identity is left to take.
        std::string id = linkedIdentity(it->path);
        const FileDeletion done = deleteListedFile(roots, it->path, it->shown, toRecycleBin);
        // A file that was already gone and deleted for good has no error, so its rows are removed
        // like those of any deleted file.
        if (!done.error.empty()) {
            ++result.failed;
            if (onFailure) onFailure(done.message);
            continue;
        }
        // Whatever row shows the path now shows a file that is gone.
        for (std::size_t i = list.size(); i-- > 0;)
            if (fileRowPath(list.at(i), listFolder) == it->path) list.removeAt(i);
        // The rows above are removed counting down, so no removal shifts a row not yet visited.
        // The path is recorded even with an empty id, so other lists can still drop its rows.
        result.deleted.push_back({it->path, std::move(id)});
    }
    return result;
}

void forgetDeletedFiles(ListTable<FileRow>& list, const std::string& listFolder,
                        const std::vector<DeletedFile>& deleted) {
    // Nothing to match, or nothing to remove.
    if (deleted.empty() || list.empty()) return;
    std::set<std::string> paths, ids;
    for (const DeletedFile& d : deleted) {
        paths.insert(d.path);
        if (!d.id.empty()) ids.insert(d.id);
    }
    // Counting down keeps removeAt from shifting rows not yet visited.
    for (std::size_t i = list.size(); i-- > 0;)
        if (paths.count(fileRowPath(list.at(i), listFolder))) list.removeAt(i);
    // With no hard-linked file deleted, no surviving row can have a changed link count.
    if (ids.empty()) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FileRow& row = list.at(i);
        if (row.id.empty() || !ids.count(row.id)) continue;
        EntryInfo info;
        int err = 0;
        // Rows that share a deleted identity are the remaining links; each is stat'ed again, and
        // only a changed count is written, e.g. 3 becomes 2 after one link went. A failed stat
        // leaves the row as it is.
        if (!statPath(fileRowPath(row, listFolder), info, err) || info.nlink == row.links) continue;
        list.modify(i, [&](FileRow& r) { r.links = info.nlink; });
    }
}

std::string renameFileInFolder(const ScannedRoots& roots, const FileRow& row, const std::string& folder,
                               const std::string& newName) {
    // The path is built from the given folder, not from the row's path cell, and the shown
    // identity keeps the rename off any other entry.
    return renameShownEntry(roots, folder + row.name, shownFileEntry(row), newName);
}

int followRename(ListTable<FileRow>& list, const std::string& listFolder, const std::string& oldPath,
                 const std::string& newName, const std::string& newType) {
    int changed = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Every row that matches is changed, since a list can show one path more than once; only
        // the name and the type change.
        if (fileRowPath(list.at(i), listFolder) != oldPath) continue;
        list.modify(i, [&](FileRow& r) {
            r.name = newName;
            r.type = newType;
        });
        ++changed;
    }
    return changed;
}

void shadeLinkGroups(ListTable<FileRow>& list) {
    trap({.routine = "List_Hardlinks_ShowDups", .module = kModule}, [&] {
        // With fewer than two rows the list's sort is left as it was.
        if (list.size() < 2) return;
        const SortDefinition byIdentity{"id", SortType::Numeric, 0};
        list.setSortDefinition(byIdentity);
        list.sort();
        // The shade flips between 0 and 1 whenever a row's id differs from the one before; e.g.
        // ids A,A,B,C,C give 0,0,1,0,0.
        std::int8_t shade = 0;
        const std::string* previous = nullptr;
        list.modifyAll([&](FileRow& r) {
            if (previous && r.id != *previous) shade = static_cast<std::int8_t>(1 - shade);
            previous = &r.id;
            r.shade = shade;
        });
    });
}
