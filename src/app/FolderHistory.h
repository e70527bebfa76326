#pragma once
// The entries of the folder box: the mount points first, then the folders scanned before (the
// history), newest at the end. The window's combo box shows this list; the rules live here.
// Keys are exact paths: Linux names differ by letter case, so nothing is lower-cased.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Pictures of the folder box (indices into its image list).
inline constexpr int kFolderPicture = 8;        // a folder entry (history, typed or queued)
inline constexpr int kQueuedFolderPicture = 10; // selected picture of a folder added by the scan queue

// Section and count of the saved history.
inline constexpr std::string_view kHistorySection = "ComboOrdner";
inline constexpr int kHistoryMaxSaved = 10;

struct FolderBoxEntry {
    std::string key;  // unique in the box
    std::string text; // shown text
    int image = kFolderPicture;
    int selectedImage = kFolderPicture;
    std::string tag; // the folder a scan of this entry reads

    bool isFolder() const { return image == kFolderPicture; } // history entry, not a mount point
    bool operator==(const FolderBoxEntry&) const = default;
};

class FolderHistory {
public:
    using FolderExists = std::function<bool(const std::string& path)>;

    const std::vector<FolderBoxEntry>& entries() const { return m_entries; }
    int size() const { return static_cast<int>(m_entries.size()); }
    const FolderBoxEntry& at(int index) const { return m_entries.at(static_cast<size_t>(index)); }
    // -1 when nothing is selected (the user typed a text of his own).
    int selected() const { return m_selected; }
    void select(int index);
    void clear();

    // The entry with exactly this key, first to last; -1 when none.
    int indexOf(std::string_view key) const;
    // Appends the entry unless its key is present; its index, or -1 for a present key.
    int add(FolderBoxEntry entry);

    // A mount point: key and tag the mount point with "/" at the end, the shown text as given,
    // the picture of its drive type (2 removable, 3 fixed, 4 network, 5 optical, 6 RAM disk;
    // other types are not added: -1).
    int addDrive(const std::string& mountPoint, const std::string& text, int driveType);
    static int drivePicture(int driveType); // -1 for a type without an entry

    // The selection after the mount points are in: the mount point whose shown text equals
    // comboText (the box's text at the last close), else "/".
    void selectStartEntry(std::string_view comboText);

    // A typed or browsed folder: "/" appended unless present; an entry with that exact key is
    // selected, otherwise a folder entry (pictures 8 and 8) is added and selected. The selected
    // index, or -1 for an empty path (nothing changes then).
    int addSearchPath(std::string path);
    // The scan queue's add: the same, except that a new entry gets selected picture 10.
    int addQueuedFolder(std::string path);

    // The Delete key in the box: removes the selected entry when it is a folder entry (mount
    // points stay) and selects the entry that took its place, or the one before it when it was
    // the last. True when an entry was removed.
    bool deleteSelected();

    // Appends the saved history ("O0", "O1", ... until the first missing key; "O0" is the newest)
    // below the present entries, oldest first, so the newest ends up last as in a running box.
    // Folders that do not exist now and keys already in the box are skipped without a word (a
    // folder saved twice keeps its newer place); a value that is no absolute path is skipped with
    // a debug-log line. A "/" is appended like for a typed folder. An entry whose saved value or
    // text equals comboText exactly is selected.
    void load(const std::string& iniFile, std::string_view comboText, const FolderExists& exists);
    // The same with the real file system (folderExists).
    void load(const std::string& iniFile, std::string_view comboText);
    // Rewrites the section with the ten newest folder entries, newest first ("O0"): the last ten
    // of the box, read from its end. Entries that are blank, or that the settings file cannot hold
    // (a line break), are left out. False when a write failed.
    bool save(const std::string& iniFile) const;

    // The values save writes, in key order ("O0", the newest, first).
    std::vector<std::string> valuesToSave() const;

private:
    int addFolder(std::string path, int selectedImage);

    std::vector<FolderBoxEntry> m_entries;
    int m_selected = -1;
};
