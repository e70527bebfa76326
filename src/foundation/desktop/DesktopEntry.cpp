/*
 * Reads and writes key files of the desktop-entry form: bracketed groups holding key=value lines.
 * parse turns text into groups in file order, keeping each key's first value and noting malformed
 * lines by number; load reads a file, turns stray bytes into UTF-8 and parses it. The getters find
 * a raw value and unescape it, with localeString trying locale-suffixed keys first and strings
 * splitting at unescaped semicolons. The setters store escaped values and text writes the groups
 * back in order; unescapeDesktopString and escapeDesktopString are the two directions of one
 * escape scheme.
 */
#include "foundation/desktop/DesktopEntry.h"

#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
#include "foundation/text/TextLines.h"
#include "foundation/text/Utf8Text.h"

namespace {

// Locale "lang_COUNTRY.ENCODING@MODIFIER" split into its parts (encoding dropped).
struct LocaleParts {
    std::string lang, country, modifier;
};

// The modifier is cut first, then the encoding, then the country: "de_AT.UTF-8@euro" gives lang
// de, country AT, modifier euro.
LocaleParts splitLocale(std::string_view locale) {
    LocaleParts p;
    size_t at = locale.find('@');
    if (at != std::string_view::npos) {
        p.modifier = std::string(locale.substr(at + 1));
        locale = locale.substr(0, at);
    }
    size_t dot = locale.find('.');
    if (dot != std::string_view::npos) locale = locale.substr(0, dot);
    size_t under = locale.find('_');
    if (under != std::string_view::npos) {
        p.country = std::string(locale.substr(under + 1));
        locale = locale.substr(0, under);
    }
    p.lang = std::string(locale);
    return p;
}

// A raw value as its line writes it. A CR at the end would be read as part of a CR LF line end
// and lost, so it is written as the escape "\r" (a lone backslash before it doubled, so that it
// still reads as one backslash).
std::string valueForLine(const std::string& raw) {
    // For the raw x, backslash, CR the one trailing backslash is odd and gets a second one, giving
    // x, two backslashes, backslash, r, which reads back as x, backslash, CR; without the doubling
    // it would read as x, backslash, r.
    if (raw.empty() || raw.back() != '\r') return raw;
    std::string out(raw, 0, raw.size() - 1);
    // npos means the rest is all backslashes, so every character counts.
    const std::size_t lastOther = out.find_last_not_of('\\');
    const std::size_t backslashes = out.size() - (lastOther == std::string::npos ? 0 : lastOther + 1);
    if (backslashes % 2 == 1) out += '\\';
    out += "\\r";
    return out;
}

// "[Name]": a name of at least one character, none of them a bracket or a control character.
bool isGroupLine(std::string_view trimmed) {
    // At least three characters: both brackets and one character of name.
    if (trimmed.size() < 3 || trimmed.front() != '[' || trimmed.back() != ']') return false;
    for (const char c : trimmed.substr(1, trimmed.size() - 2))
        if (c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

} // namespace

DesktopEntry DesktopEntry::parse(std::string_view text, std::string* error) {
    DesktopEntry entry;
    std::string problems;
    Group* current = nullptr;
    // Stays set until the next valid group line, so every key line under a broken header is
    // dropped.
    bool inBrokenGroup = false;
    size_t lineNo = 0;
    auto noteProblem = [&] {
        problems += (problems.empty() ? "" : ", ") + std::string("line ") + std::to_string(lineNo);
    };
    for (std::string_view line : TextLines(text)) {
        ++lineNo;
        // The CR of a CR LF line end is cut here, which is why valueForLine escapes a value's own
        // final CR.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view trimmed = trimBlanks(line);
        // A comment line may be indented; a "#" after other text is part of the value.
        if (trimmed.empty() || trimmed.front() == '#') continue;
        if (trimmed.front() == '[') {
            // A broken group line still ends the group above it: its entries belong to the group
            // it failed to name, so they go with it rather than into the one before.
            current = nullptr;
            inBrokenGroup = !isGroupLine(trimmed);
            if (inBrokenGroup) {
                noteProblem();
                continue;
            }
            std::string name(trimmed.substr(1, trimmed.size() - 2));
            for (Group& g : entry.m_groups)
                if (g.name == name) current = &g; // a repeated group adds to the first
            if (!current) {
                entry.m_groups.push_back({name, {}});
                current = &entry.m_groups.back();
            }
            continue;
        }
        if (inBrokenGroup) continue;
        // The key ends at the first "=" of the line; a key line before any group, or without "=",
        // is malformed.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || !current) {
            noteProblem();
            continue;
        }
        std::string key(trimBlanks(line.substr(0, eq)));
        // Only leading blanks of the value are dropped; trailing blanks stay part of it.
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && isBlank(value.front()))
            value.remove_prefix(1);
        // A repeated key keeps its first value; a line with an empty key is dropped without a
        // note.
        bool seen = false;
        for (const auto& kv : current->entries)
            if (kv.first == key) seen = true;
        if (!seen && !key.empty()) current->entries.emplace_back(key, std::string(value));
    }
    // The entry is returned even with problems; error only reports them.
    if (error) *error = problems.empty() ? std::string() : "malformed " + problems;
    return entry;
}

bool DesktopEntry::load(const std::string& path, DesktopEntry& entry, std::string* error) {
    std::string bytes;
    // A read failure is the only false result; malformed lines still give true, with their numbers
    // in error.
    if (int err = readRegularFile(path, bytes)) {
        if (error) *error = systemErrorText(true, err) + " (" + path + ")";
        return false;
    }
    std::string problems;
    // Converting first means every value parse stores is valid UTF-8, Latin-1 bytes included.
    entry = parse(utf8FromBytes(bytes), &problems);
    if (error) *error = problems.empty() ? std::string() : problems + " (" + path + ")";
    return true;
}

const DesktopEntry::Group* DesktopEntry::group(std::string_view name) const {
    for (const Group& g : m_groups)
        if (g.name == name) return &g;
    return nullptr;
}

// A new group is appended, so text writes it after all groups read.
DesktopEntry::Group& DesktopEntry::groupForWrite(std::string_view name) {
    for (Group& g : m_groups)
        if (g.name == name) return g;
    m_groups.push_back({std::string(name), {}});
    return m_groups.back();
}

bool DesktopEntry::hasGroup(std::string_view name) const {
    return group(name) != nullptr;
}

std::vector<std::string> DesktopEntry::groupNames() const {
    std::vector<std::string> names;
    for (const Group& g : m_groups)
        names.push_back(g.name);
    return names;
}

std::vector<std::string> DesktopEntry::keys(std::string_view name) const {
    std::vector<std::string> out;
    if (const Group* g = group(name))
        for (const auto& kv : g->entries)
            out.push_back(kv.first);
    return out;
}

// parse merges a repeated group into its first, so the first group of that name is the only one to
// search.
const std::string* DesktopEntry::rawValue(std::string_view key, std::string_view name) const {
    if (const Group* g = group(name))
        for (const auto& kv : g->entries)
            if (kv.first == key) return &kv.second;
    return nullptr;
}

std::string DesktopEntry::string(std::string_view key, std::string_view name) const {
    const std::string* raw = rawValue(key, name);
    return raw ? unescapeDesktopString(*raw) : std::string();
}

std::string DesktopEntry::localeString(std::string_view key, std::string_view locale,
                                       std::string_view name) const {
    // For "de_AT@euro" it tries Name[de_AT@euro], Name[de_AT], Name[de@euro], Name[de], then plain
    // Name; an empty language tries only the plain key.
    const LocaleParts p = splitLocale(locale);
    std::vector<std::string> tries;
    if (!p.lang.empty()) {
        if (!p.country.empty() && !p.modifier.empty())
            tries.push_back(p.lang + "_" + p.country + "@" + p.modifier);
        if (!p.country.empty()) tries.push_back(p.lang + "_" + p.country);
        if (!p.modifier.empty()) tries.push_back(p.lang + "@" + p.modifier);
        tries.push_back(p.lang);
    }
    for (const std::string& suffix : tries)
        if (const std::string* raw = rawValue(std::string(key) + "[" + suffix + "]", name))
            return unescapeDesktopString(*raw);
    return string(key, name);
}

std::vector<std::string> DesktopEntry::strings(std::string_view key, std::string_view name) const {
    std::vector<std::string> items;
    const std::string* raw = rawValue(key, name);
    if (!raw) return items;
    std::string item; // raw escapes kept, except "\;" already turned into ";"
    // pending marks an item begun since the last ";", so "a;" gives only a, while "a;;b" gives a,
    // an empty item and b.
    bool pending = false;
    for (size_t i = 0; i < raw->size(); ++i) {
        const char c = (*raw)[i];
        // The backslash and its follower are taken as one pair, so in "\\;" the escaped backslash
        // is kept and the ";" still splits.
        if (c == '\\' && i + 1 < raw->size()) {
            if ((*raw)[i + 1] == ';') {
                item += ';';
            } else {
                item += c;
                item += (*raw)[i + 1];
            }
            ++i;
            pending = true;
        } else if (c == ';') {
            items.push_back(unescapeDesktopString(item));
            item.clear();
            pending = false;
        } else {
            item += c;
            pending = true;
        }
    }
    if (pending) items.push_back(unescapeDesktopString(item));
    return items;
}

bool DesktopEntry::boolean(std::string_view key, std::string_view name, std::string* error) const {
    if (error) error->clear();
    const std::string* raw = rawValue(key, name);
    if (!raw) return false;
    std::string_view value = *raw;
    // Trailing whitespace is ignored, leading is not; a missing key or any value other than true
    // or 1 gives false, with a message only for values other than false and 0.
    while (!value.empty() && std::string_view(" \t\n\r\f\v").find(value.back()) != std::string_view::npos)
        value.remove_suffix(1);
    if (value == "true" || value == "1") return true;
    if (value != "false" && value != "0" && error)
        *error =
            "invalid boolean \"" + *raw + "\" for " + std::string(key) + " in [" + std::string(name) + "]";
    return false;
}

void DesktopEntry::setRaw(std::string_view key, std::string value, std::string_view name) {
    // value is stored as given, already escaped; an existing key keeps its place in the group.
    Group& g = groupForWrite(name);
    for (auto& kv : g.entries)
        if (kv.first == key) {
            kv.second = std::move(value);
            return;
        }
    g.entries.emplace_back(std::string(key), std::move(value));
}

void DesktopEntry::setString(std::string_view key, std::string_view value, std::string_view name) {
    setRaw(key, escapeDesktopString(value), name);
}

void DesktopEntry::remove(std::string_view key, std::string_view name) {
    // Every group of that name is searched; a missing key or group changes nothing.
    for (Group& g : m_groups)
        if (g.name == name) std::erase_if(g.entries, [&](const auto& kv) { return kv.first == key; });
}

std::string DesktopEntry::text() const {
    std::string out;
    for (const Group& g : m_groups) {
        // A blank line separates groups.
        if (!out.empty()) out += '\n';
        out += "[" + g.name + "]\n";
        for (const auto& kv : g.entries)
            out += kv.first + "=" + valueForLine(kv.second) + "\n";
    }
    return out;
}

std::string unescapeDesktopString(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        switch (raw[i + 1]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // An unknown escape keeps its backslash and the next character is read normally, so
            // "\;" stays "\;" for strings to split on.
            out += '\\';
            continue; // kept, the next character is read on its own
        }
        ++i;
    }
    return out;
}

std::string escapeDesktopString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            // Only a leading space needs "\s", because parse drops a value's leading blanks; a
            // leading tab is already written as "\t".
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}
