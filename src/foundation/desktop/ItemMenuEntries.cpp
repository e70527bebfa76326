/*
 * Chooses the program's own right-click entries for a control and its selection. The entry and
 * separator helpers fill OwnMenuEntry records, each with a text number and German default for TL.
 * The tree's entries depend on the selected row's depth, and the file lists' entries on the item
 * count.
 */
#include "foundation/desktop/ItemMenuEntries.h"

#include <iterator>

namespace {

OwnMenuEntry entry(int id, int number, const char* german, bool rowText = false) {
    return {id, false, number, german, rowText};
}
OwnMenuEntry separator(int id) {
    return {id, true, 0, nullptr, false};
}

} // namespace

std::vector<OwnMenuEntry> ownMenuEntries(std::string_view controlName, std::size_t itemCount, int treeLevel) {
    if (controlName == "tvwPL") {
        // No selected row gives no entries.
        if (treeLevel < 0) return {};
        std::vector<OwnMenuEntry> entries{entry(MenuScanFolder, 3648, "Ordner neu einlesen", true)};
        if (treeLevel == 0) entries.push_back(entry(MenuRemoveSource, 3649, "Quelle entfernen", true));
        entries.insert(entries.end(),
                       {separator(1001), entry(MenuExpand, 3713, "Alle Unterordner aufklappen"),
                        entry(MenuCollapse, 3712, "Alle Unterordner zuklappen"), separator(1005)});
        // A root row (level 0) gets scan, remove source, expand and collapse only. Deeper rows
        // drop remove source and add rename, delete and trash.
        if (treeLevel == 0) return entries;
        entries.insert(entries.end(), {entry(MenuRenameFolder, 3718, "Ordner umbenennen"), separator(1008),
                                       entry(MenuDeleteFolder, 3657, "Ordner löschen"),
                                       entry(MenuTrashFolder, 3656, "Ordner in den Papierkorb verschieben"),
                                       separator(1002)});
        return entries;
    }
    if (controlName == "lvwFiles" || controlName == "lvwTOP" || controlName == "lvwHardlinks") {
        if (itemCount == 0) return {};
        const OwnMenuEntry deleteEntries[] = {
            entry(MenuDeleteFiles, 3654, "Datei(en) löschen"),
            entry(MenuTrashFiles, 3655, "Datei(en) in den Papierkorb verschieben"), separator(1002)};
        std::vector<OwnMenuEntry> entries;
        // Only a single item gets open-path and rename. For example, itemCount 1 gives eight
        // entries with separators, while itemCount 3 gives only delete, trash and a separator.
        if (itemCount == 1)
            entries = {entry(MenuOpenFileFolder, 3717, "Dateipfad öffnen"), separator(1005),
                       entry(MenuRenameFile, 3716, "Datei umbenennen"), separator(1003)};
        entries.insert(entries.end(), std::begin(deleteEntries), std::end(deleteEntries));
        return entries;
    }
    // The drive list ignores itemCount and treeLevel.
    if (controlName == "lvwDiskinfo")
        return {entry(MenuScanDrive, 3666, "Laufwerk einlesen"), separator(2001)};
    return {};
}
