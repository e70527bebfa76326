/*
 * Keeps the folder box's entries in one vector with a selected index, and every insertion goes
 * through add, which refuses a key already present, so keys stay unique. Mount points come in
 * through addDrive, while typed and queued folders come in through addFolder, which selects an
 * existing entry rather than adding a second one. load reads the numbered settings keys until the
 * missing-key sentinel comes back, filters and dedupes them, then appends them oldest first. save
 * clears the section and writes valuesToSave, which reads the box from its end so the newest entry
 * becomes "O0".
 */
#include "app/FolderHistory.h"

#include "foundation/errors/Logs.h"
#include "foundation/files/FileOperations.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Utf8Text.h"

#include <algorithm>

namespace {

// Returned for a missing key: no path can look like it.
constexpr std::string_view kMissing = "!(nix].-.";

} // namespace

void FolderHistory::select(int index) {
    // Any index outside 0..size()-1 clears the selection: with 3 entries, select(3) and select(-5)
    // both give -1, so a failed indexOf can be passed straight in.
    m_selected = index >= 0 && index < size() ? index : -1;
}

void FolderHistory::clear() {
    m_entries.clear();
    m_selected = -1;
}

int FolderHistory::indexOf(std::string_view key) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) return static_cast<int>(i);
    return -1;
}

int FolderHistory::add(FolderBoxEntry entry) {
    // A duplicate key leaves the box unchanged and the entry is dropped.
    if (indexOf(entry.key) >= 0) return -1;
    m_entries.push_back(std::move(entry));
    return size() - 1;
}

// Types not listed here yield -1, which makes addDrive refuse the drive.
int FolderHistory::drivePicture(int driveType) {
    switch (driveType) {
    case 2:
        return 6;
    case 3:
        return 3;
    case 4:
        return 5;
    case 5:
        return 4;
    case 6:
        return 7;
    default:
        return -1;
    }
}

int FolderHistory::addDrive(const std::string& mountPoint, const std::string& text, int driveType) {
    const int picture = drivePicture(driveType);
    if (picture < 0 || mountPoint.empty()) return -1;
    const std::string key = withTrailingSlash(mountPoint); // shown and saved with its "/"
    return add({.key = key, .text = text, .image = picture, .selectedImage = picture, .tag = key});
}

int FolderHistory::addFolder(std::string path, int selectedImage) {
    if (path.empty()) return -1;
    // Normalising first makes "/home/a" and "/home/a/" find the same entry; an existing entry
    // keeps its pictures, so selectedImage only affects a new one.
    addTrailingSlash(path);
    int index = indexOf(path);
    if (index < 0)
        index = add({.key = path,
                     .text = path,
                     .image = kFolderPicture,
                     .selectedImage = selectedImage,
                     .tag = path});
    select(index);
    return index;
}

int FolderHistory::addSearchPath(std::string path) {
    return addFolder(std::move(path), kFolderPicture);
}

int FolderHistory::addQueuedFolder(std::string path) {
    return addFolder(std::move(path), kQueuedFolderPicture);
}

void FolderHistory::selectStartEntry(std::string_view comboText) {
    int index = -1;
    for (int i = 0; i < size() && index < 0; ++i)
        if (!at(i).isFolder() && at(i).text == comboText) index = i;
    select(index >= 0 ? index : indexOf("/"));
}

bool FolderHistory::deleteSelected() {
    if (m_selected < 0 || !m_entries[static_cast<size_t>(m_selected)].isFolder()) return false;
    int position = m_selected;
    m_entries.erase(m_entries.begin() + position);
    // For example, with 5 entries, erasing index 4 leaves size 4, so position becomes 3; erasing
    // the only entry gives -1, which select turns into no selection.
    if (position >= size()) position = size() - 1;
    select(position);
    return true;
}

void FolderHistory::load(const std::string& iniFile, std::string_view comboText, const FolderExists& exists) {
    // Saved newest first; the box keeps the newest at the end, where this run's scans append.
    struct Saved {
        std::string value, path;
    };
    std::vector<Saved> saved;
    for (int n = 0;; ++n) {
        const std::string key = "O" + std::to_string(n);
        const std::string value = readSetting(kHistorySection, key, kMissing, iniFile);
        // The first missing key ends the read, so any keys after a gap are never loaded.
        if (value == kMissing) break;
        if (value.empty() || value[0] != '/') {
            logDebugEntry("Malformed setting, entry skipped", {std::string(kHistorySection), key, value});
            continue;
        }
        if (!exists(value)) continue; // gone since: drops out at the next save
        std::string path = withTrailingSlash(value);
        // A folder saved twice keeps its newer place.
        if (std::any_of(saved.begin(), saved.end(), [&](const Saved& s) { return s.path == path; })) continue;
        saved.push_back({value, std::move(path)});
    }
    // Iterating in reverse appends the oldest first; add silently skips keys already in the box,
    // such as a mount point "/".
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        const int index = add({.key = it->path,
                               .text = it->path,
                               .image = kFolderPicture,
                               .selectedImage = kFolderPicture,
                               .tag = it->path});
        // Matching either the raw value or the slashed path lets comboText be found with or
        // without its trailing "/".
        if (index >= 0 && (it->value == comboText || it->path == comboText)) select(index);
    }
}

void FolderHistory::load(const std::string& iniFile, std::string_view comboText) {
    load(iniFile, comboText, [](const std::string& path) { return folderExists(path); });
}

std::vector<std::string> FolderHistory::valuesToSave() const {
    std::vector<std::string> values;
    // With 15 folder entries, only the last 10 in the box are written, the newest first.
    for (auto it = m_entries.rbegin(); it != m_entries.rend() && values.size() < kHistoryMaxSaved; ++it) {
        if (!it->isFolder() || trimBlanks(it->text).empty()) continue;
        // The explicit length of 3 puts the NUL into the searched set; a literal-built view would
        // stop before it.
        if (it->text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) continue;
        values.push_back(it->text);
    }
    return values;
}

bool FolderHistory::save(const std::string& iniFile) const {
    // Removing the section first matters because load reads until the first missing key, so stale
    // higher keys from a longer earlier save would otherwise come back.
    bool ok = removeSettingsSection(kHistorySection, iniFile);
    const std::vector<std::string> values = valuesToSave();
    for (size_t n = 0; n < values.size(); ++n)
        ok = writeSetting(kHistorySection, "O" + std::to_string(n), values[n], iniFile) && ok;
    return ok;
}
