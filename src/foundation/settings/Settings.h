#pragma once
// The settings file functions every subsystem keeps its settings through. Each call works on the
// file as it is on disk now; the parsed file is cached per path and re-read only when it changed.
#include <string>
#include <string_view>

// The key's value; the default when the key (or section, or file) is missing; "" for a key that
// is present with an empty value.
std::string readSetting(std::string_view section, std::string_view key, std::string_view defaultValue,
                        const std::string& file);

// Writes the key, creating the file and the section as needed (not the folder). False when the
// write failed or was refused (a value with a line break, an unusable name); the file is then
// unchanged.
bool writeSetting(std::string_view section, std::string_view key, std::string_view value,
                  const std::string& file);

// Removes the whole section with all its keys. True also when there was no such section.
bool removeSettingsSection(std::string_view section, const std::string& file);

// Writes to one settings file collected in memory and put on disk once, in one atomic replace, by
// commit(). Meanwhile reads through the functions above see the new values and the file on disk
// stays as it was; destroyed without a commit, the edits are dropped.
class ProfileWriteBatch {
public:
    explicit ProfileWriteBatch(std::string file);
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;

    // Writes the collected edits; false when the file could not be written.
    bool commit();

private:
    std::string m_file;
    bool m_open = true;
};
