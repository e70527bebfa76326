#include "foundation/settings/Settings.h"

#include "foundation/errors/Logs.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/ProgramGlobals.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// The settings' cache, one per program; any thread reads and writes it under mutex.
struct SettingsCache {
    std::mutex mutex;
    // Parsed files by path; each is re-read when the file on disk changed since.
    std::unordered_map<std::string, std::unique_ptr<IniFile>> files;
};
SettingsCache g_cache;

// The cached file for path, brought up to date. Call with g_cache.mutex held.
IniFile& current(const std::string& path) {
    auto& slot = g_cache.files[path];
    if (!slot)
        slot = std::make_unique<IniFile>(path);
    else
        slot->refresh();
    return *slot;
}

// A write that failed leaves the file as it was and says why in one line; a refused edit (a value
// with a line break, an unusable name) wrote nothing and says nothing. Call with g_cache.mutex held.
bool reported(IniFile& ini, bool ok, std::string_view routine) {
    if (!ok)
        if (const std::string why = ini.takeWriteError(); !why.empty()) logFileNotSaved(routine, why);
    return ok;
}

} // namespace

std::string readSetting(std::string_view section, std::string_view key, std::string_view defaultValue,
                        const std::string& file) {
    std::lock_guard lock(g_cache.mutex);
    return current(file).get(section, key, defaultValue);
}

bool writeSetting(std::string_view section, std::string_view key, std::string_view value,
                  const std::string& file) {
    std::lock_guard lock(g_cache.mutex);
    IniFile& ini = current(file);
    return reported(ini, ini.set(section, key, value), "ProfileSaveItem");
}

bool removeSettingsSection(std::string_view section, const std::string& file) {
    std::lock_guard lock(g_cache.mutex);
    IniFile& ini = current(file);
    return reported(ini, ini.removeSection(section), "ProfileDeleteSection");
}

ProfileWriteBatch::ProfileWriteBatch(std::string file) : m_file(std::move(file)) {
    std::lock_guard lock(g_cache.mutex);
    current(m_file).holdWrites();
}

ProfileWriteBatch::~ProfileWriteBatch() {
    if (!m_open) return;
    std::lock_guard lock(g_cache.mutex);
    current(m_file).releaseWrites(false);
}

bool ProfileWriteBatch::commit() {
    if (!std::exchange(m_open, false)) return true;
    std::lock_guard lock(g_cache.mutex);
    IniFile& ini = current(m_file);
    return reported(ini, ini.releaseWrites(true), "ProfileWriteBatch");
}
