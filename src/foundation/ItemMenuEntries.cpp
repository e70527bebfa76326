/*
 * Builds the context-menu entries that a control shows, chosen by control name, selected item
 * count and tree level. Each entry carries an id, a text number and a default text. A separator
 * carries only an id. An unknown control, a negative tree level or an empty selection gives no
 * entries.
 */
#include "foundation/ItemMenuEntries.h"

namespace {

// The second field marks a separator, so a text entry always passes false. rowText is passed
// through as the last field.
OwnMenuEntry entry(int id, int number, const char* german, bool rowText = false) {
    return {id, false, number, german, rowText};
}
OwnMenuEntry separator(int id) {
    return {id, true, 0, nullptr, false};
}

} // namespace

std::vector<OwnMenuEntry> ownMenuEntries(std::string_view controlName, std::size_t itemCount, int treeLevel) {
    if (controlName == "tvwPL") {
        if (treeLevel < 0) return {};
        // Only level 0 has the entry with id 1000. Deeper levels have no 1000 entry and instead
        // get the rename and delete entries.
        if (treeLevel == 0)
            return {entry(999, 3648, "Ordner neu einlesen", true),
                    entry(1000, 3649, "Quelle entfernen", true),
                    separator(1001),
                    entry(1007, 3713, "Alle Unterordner aufklappen"),
                    entry(1006, 3712, "Alle Unterordner zuklappen"),
                    separator(1005)};
        return {entry(999, 3648, "Ordner neu einlesen", true),
                separator(1001),
                entry(1007, 3713, "Alle Unterordner aufklappen"),
                entry(1006, 3712, "Alle Unterordner zuklappen"),
                separator(1005),
                entry(1008, 3718, "Ordner umbenennen"),
                separator(1008),
                entry(1004, 3657, "Ordner löschen"),
                entry(1003, 3656, "Ordner in den Papierkorb verschieben"),
                separator(1002)};
    }
    if (controlName == "lvwFiles" || controlName == "lvwTOP" || controlName == "lvwHardlinks") {
        if (itemCount == 0) return {};
        // With more than one item, the single-item entries for opening the path and renaming are
        // left out. Only the delete and move entries remain.
        if (itemCount > 1)
            return {entry(1001, 3654, "Datei(en) löschen"),
                    entry(1000, 3655, "Datei(en) in den Papierkorb verschieben"), separator(1002)};
        return {entry(1006, 3717, "Dateipfad öffnen"),
                separator(1005),
                entry(1004, 3716, "Datei umbenennen"),
                separator(1003),
                entry(1001, 3654, "Datei(en) löschen"),
                entry(1000, 3655, "Datei(en) in den Papierkorb verschieben"),
                separator(1002)};
    }
    // This control always gets the same entries, whatever the item count or tree level.
    if (controlName == "lvwDiskinfo") return {entry(2000, 3666, "Laufwerk einlesen"), separator(2001)};
    return {};
}
