/*
 * Writes and reads the bar layout file of the command-bar sets. Saving builds the whole text in
 * memory and hands it to an atomic writer: a marker section first, then for each set its bar count
 * and each bar's name, visibility, row and position. Loading checks the marker and reads every
 * value through readCount. A set is changed only when its count matches, every value of every bar
 * reads and at least one bar is shown. Placements are applied first, visibility second, then one
 * recalcLayout per set.
 */
#include "commandbars/CommandBarsLayout.h"

#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "foundation/errors/Logs.h"
#include "foundation/files/AtomicFileWriter.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/SettingNumbers.h"

#include <optional>

namespace {

// The marker entry; load compares its value exactly, so a file whose marker differs in any way
// restores nothing.
constexpr const char* kMarkSection = "TB";
constexpr const char* kMarkKey = "Layout";
constexpr const char* kMarkValue = "Quolmar 1";

// A bar name as one quoted value: line breaks would end the line, the quotes keep blanks.
std::string quotedName(const QString& name) {
    std::string s = name.toStdString();
    // Each line break becomes a blank, so the title "A", line break, "B" is written as "A B" in
    // quotes; load never reads the name back.
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return "\"" + s + "\"";
}

// A whole number from 0 to max, by the settings files' number rule; nullopt (and a debug-log line)
// for anything else (a missing key is not logged).
std::optional<int> readCount(const IniFile& ini, const std::string& section, const std::string& key,
                             int max) {
    const std::optional<std::string> text = ini.value(section, key);
    if (!text) return std::nullopt;
    // The range check comes before the cast below, so the narrowing to int cannot overflow; with
    // max 1000, "-1" and "1001" both give nullopt and a log line.
    const std::optional<std::int64_t> n = settingWholeNumber(*text);
    if (!n || *n < 0 || *n > max) {
        logDebugEntry("loadCommandBarsLayout", {section, key, *text});
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

// One bar's values as read, held until the whole section has read, so a section that breaks off
// partway changes nothing.
struct Placement {
    bool visible;
    int row, position;
};

} // namespace

bool saveCommandBarsLayout(const std::string& path, const std::vector<const CommandBars*>& sets) {
    std::string data = std::string("[") + kMarkSection + "]\n" + kMarkKey + "=" + kMarkValue + "\n";
    for (const CommandBars* set : sets) {
        // Null entries are skipped on save as on load.
        if (!set) continue;
        data += "\n[" + set->objectName().toStdString() + "]\n";
        data += "Bars=" + std::to_string(set->barCount()) + "\n";
        for (int i = 1; i <= set->barCount(); ++i) {
            const CommandBar* bar = set->bar(i);
            const std::string key = "Bar" + std::to_string(i) + ".";
            data += key + "Name=" + quotedName(bar->title()) + "\n";
            data += key + "Visible=" + (bar->isVisible() ? "1" : "0") + "\n";
            data += key + "Row=" + std::to_string(bar->row()) + "\n";
            data += key + "Position=" + std::to_string(bar->position()) + "\n";
        }
    }
    AtomicFileWriter file(path);
    if (file.open()) {
        file.write(data);
        if (file.commit()) return true;
    }
    logFileNotSaved("saveCommandBarsLayout", file.error());
    return false;
}

int loadCommandBarsLayout(const std::string& path, const std::vector<CommandBars*>& sets) {
    IniFile ini(path);
    // A missing file, a missing marker or another marker value restores no set.
    if (ini.value(kMarkSection, kMarkKey).value_or("") != kMarkValue) return 0;
    int restored = 0;
    for (CommandBars* set : sets) {
        if (!set) continue;
        const std::string section = set->objectName().toStdString();
        const std::optional<int> count = readCount(ini, section, "Bars", 1000);
        // A section that does not describe this set's bars is skipped: with Bars=3, a set of 2
        // bars keeps its layout.
        if (!count || *count != set->barCount()) continue;
        std::vector<Placement> placements;
        bool ok = true;
        int shown = 0;
        // The loop stops at the first bar with an unreadable value, and the set is then skipped.
        for (int i = 1; i <= *count && ok; ++i) {
            const std::string key = "Bar" + std::to_string(i) + ".";
            auto visible = readCount(ini, section, key + "Visible", 1);
            auto row = readCount(ini, section, key + "Row", 1000);
            auto position = readCount(ini, section, key + "Position", 1000);
            ok = visible && row && position;
            if (ok) {
                placements.push_back({*visible == 1, *row, *position});
                // visible is 0 or 1 here, so shown counts the visible bars.
                shown += *visible;
            }
        }
        if (!ok || shown == 0) continue;
        for (int i = 1; i <= *count; ++i) {
            // ok held for every bar, so placements has exactly count entries.
            const Placement& p = placements[size_t(i - 1)];
            set->bar(i)->setPlacement(p.row, p.position);
        }
        // Visibility last: each change lays the set out again with the placements above.
        for (int i = 1; i <= *count; ++i)
            set->bar(i)->setVisible(placements[size_t(i - 1)].visible);
        // One final layout after all placements and visibility changes.
        set->recalcLayout();
        ++restored;
    }
    return restored;
}
