#pragma once
// Several writers of one settings file, and the file replaced once. The writers work on a copy
// beside the file (through path()); commit() renames the copy over the file, so the file on disk
// changes in one step, and an interrupted close leaves the old one whole. Without a commit the
// copy is removed.
#include <string>

class SettingsBatch {
public:
    // Copies the file (when it exists) to a new file in its folder. When no copy can be made the
    // batch writes the file itself: path() is then the file, and commit() has nothing to do.
    explicit SettingsBatch(std::string file);
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    // Where the writers write meanwhile.
    const std::string& path() const { return m_copy.empty() ? m_file : m_copy; }
    // True when the writers work on a copy.
    bool onCopy() const { return !m_copy.empty(); }

    // Puts the copy in the file's place; an existing file's permissions are kept. False when the
    // rename failed (the file is then as it was).
    bool commit();

private:
    std::string m_file;
    std::string m_copy;
    int m_mode = -1; // permission bits of the file when it existed
};
