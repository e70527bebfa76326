/*
 * Keeps a settings file in memory as its lines, each with its raw text, its own line ending and
 * what it parsed as. An index maps each folded section and key pair to the first key line of the
 * first section of that name. Every edit builds a changed copy of the lines and hands it to
 * writeLines, which replaces the file atomically and adopts the copy only when the write succeeds.
 * A Stamp taken from stat records which state of the file was read or written, and refresh reloads
 * the file whenever that state changed. While writes are held, edits stay in memory until
 * releaseWrites.
 */
#include "foundation/settings/IniFile.h"

#include "foundation/files/AtomicFileWriter.h"
#include "foundation/files/FileRead.h"
#include "foundation/text/TextLines.h"
#include "foundation/text/UnicodeCase.h"
#include "foundation/text/Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <time.h>
#include <utility>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The form names are compared in: decoded, trimmed, every letter case-folded.
std::string foldName(std::string_view raw) {
    return caseFolded(utf8FromBytes(trimBlanks(raw)));
}

// One pair of the same quotes around the whole value, double or single.
bool enclosedInQuotes(std::string_view v) {
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// Parsed names never hold a line break, so joining with "\n" keeps ("ab","c") and ("a","bc")
// apart.
std::string indexKey(std::string_view foldedSection, std::string_view foldedKey) {
    std::string k(foldedSection);
    k += '\n';
    k += foldedKey;
    return k;
}

bool hasAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

// The explicit length 3 is needed: without it the embedded NUL would end the view after two
// characters.
const std::string_view kLineBreakOrNul("\r\n\0", 3);

// Each refused name would parse back differently. A "]" ends the header early, an "=" splits the
// key, and a leading "[" or ";" reads as a section or a comment.
bool validSectionName(std::string_view name) {
    return !name.empty() && !hasAny(name, kLineBreakOrNul) && name.find(']') == std::string_view::npos;
}

bool validKeyName(std::string_view name) {
    return !name.empty() && !hasAny(name, kLineBreakOrNul) && name.find('=') == std::string_view::npos &&
           name.front() != '[' && name.front() != ';';
}

// The value as it goes into the file: quoted when reading would otherwise trim or unquote it.
std::string encodeValue(std::string_view value) {
    // For example, " x" is written as "\" x\"" and "'a'" as "\"'a'\"", so reading drops only the
    // outer pair. An empty value stays unquoted.
    bool quote =
        !value.empty() && (isBlank(value.front()) || isBlank(value.back()) || enclosedInQuotes(value));
    if (!quote) return std::string(value);
    std::string s = "\"";
    s += value;
    s += '"';
    return s;
}

int64_t nanoseconds(const struct timespec& t) {
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The file that is really replaced: a symbolic link is followed, so the link itself stays.
std::string writeTarget(const std::string& path) {
    struct stat st {};
    // lstat inspects the link itself rather than its target. When realpath fails, the path as
    // given is used.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r(real);
            std::free(real);
            return r;
        }
    }
    return path;
}

} // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {
    load();
}

std::optional<IniFile::Stamp> IniFile::stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file or folder is a valid state (exists false). Any other error gives nullopt,
        // which isCurrent treats as changed.
        if (errno == ENOENT || errno == ENOTDIR) return Stamp{};
        return std::nullopt;
    }
    return stampOf(st);
}

IniFile::Stamp IniFile::stampOf(const struct stat& st) {
    Stamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = nanoseconds(st.st_mtim);
    s.ctimeNs = nanoseconds(st.st_ctim);
    return s;
}

bool IniFile::load() {
    // Everything is reset first, so a failed read leaves an empty file in memory. m_readable then
    // stays false unless the file is only missing.
    m_bom.clear();
    m_lines.clear();
    m_index.clear();
    m_stamp = Stamp{};
    m_readable = true;

    struct stat st {};
    std::string data;
    if (int err = readRegularFile(m_path, data, &st)) {
        m_readable = err == ENOENT || err == ENOTDIR;
        return m_readable;
    }
    m_stamp = stampOf(st);

    std::string_view rest(data);
    // The mark is kept apart from the lines and put back before them on every write.
    if (rest.substr(0, kBom.size()) == kBom) {
        m_bom = kBom;
        rest.remove_prefix(kBom.size());
    }
    const TextLines lines(rest);
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        std::string_view text = *line;
        std::string eol;
        // A terminated line gets "\n" or "\r\n", and a last line without a break gets "". Writing
        // text plus eol therefore gives back the original bytes.
        if (line.ended()) {
            eol = "\n";
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                eol = "\r\n";
            }
        }
        m_lines.push_back(parseLine(std::string(text), std::move(eol)));
    }
    buildIndex();
    return true;
}

bool IniFile::isCurrent() const {
    auto now = stampOf(m_path);
    // A stat failure, a changed stamp or an unreadable last load all force a reload. A file that
    // is still missing is current.
    if (!now || !(*now == m_stamp) || !m_readable) return false;
    if (!now->exists) return true;
    // File times advance in coarse ticks: an in-place edit within the same tick as the one we read
    // keeps size and times. A file changed in the last two seconds is therefore never trusted.
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    // For example, a file modified 1.5 s ago is not trusted and will be re-read.
    return now->mtimeNs < nanoseconds(t) - 2'000'000'000 && now->ctimeNs < nanoseconds(t) - 2'000'000'000;
}

bool IniFile::refresh() {
    if (m_holding) return m_readable; // held edits are not thrown away by a re-read
    if (isCurrent()) return true;
    return load();
}

IniFile::Line IniFile::parseLine(std::string text, std::string eol) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    std::string_view t(line.text);
    size_t p = 0;
    while (p < t.size() && isBlank(t[p]))
        ++p;
    // Blank lines, and lines the checks below reject, stay Kind::Other and are kept only as text.
    if (p >= t.size()) return line;
    if (t[p] == ';') return line; // only ";" starts a comment: "#Farbe=1" is a key
    if (t[p] == '[') {
        size_t close = t.find(']', p + 1);
        // A "[" without a closing "]" is an ordinary line. Text after "]" is ignored.
        if (close == std::string_view::npos) return line;
        line.kind = Kind::Section;
        line.name = foldName(t.substr(p + 1, close - p - 1));
        return line;
    }
    size_t eq = t.find('=', p);
    if (eq == std::string_view::npos) return line;
    std::string name = foldName(t.substr(p, eq - p));
    // A line such as "=x" has no name and stays Other.
    if (name.empty()) return line;
    line.kind = Kind::Key;
    line.name = std::move(name);
    size_t v = eq + 1;
    while (v < t.size() && isBlank(t[v]))
        ++v;
    // valuePos skips blanks after "=". value() also trims trailing blanks.
    line.valuePos = v;
    return line;
}

void IniFile::buildIndex() {
    m_index.clear();
    std::unordered_map<std::string, bool> seenSection;
    const std::string* current = nullptr; // folded name of the section being read, when it is the first
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (l.kind == Kind::Section) {
            // Keys of a repeated section, and keys before any header (current starts null), are
            // never indexed.
            bool first = seenSection.emplace(l.name, true).second;
            current = first ? &l.name : nullptr;
        } else if (l.kind == Kind::Key && current) {
            m_index.emplace(indexKey(*current, l.name), i); // emplace keeps the first key
        }
    }
}

size_t IniFile::findKeyLine(std::string_view foldedSection, std::string_view foldedKey) const {
    auto it = m_index.find(indexKey(foldedSection, foldedKey));
    return it == m_index.end() ? std::string::npos : it->second;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    size_t i = findKeyLine(foldName(section), foldName(key));
    if (i == std::string::npos) return std::nullopt;
    std::string_view v = trimBlanks(std::string_view(m_lines[i].text).substr(m_lines[i].valuePos));
    // Only one matching pair is dropped: "\"\"x\"\"" reads as "\"x\"".
    if (enclosedInQuotes(v)) v = v.substr(1, v.size() - 2);
    return utf8FromBytes(v);
}

std::string IniFile::get(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const {
    auto v = value(section, key);
    if (v) return *v;
    while (!defaultValue.empty() && isBlank(defaultValue.back()))
        defaultValue.remove_suffix(1);
    return std::string(defaultValue);
}

std::string IniFile::defaultEol() const {
    // A CRLF file gets CRLF for new lines. An empty file, or one whose only line is unterminated,
    // gets "\n".
    for (const Line& l : m_lines)
        if (!l.eol.empty()) return l.eol;
    return "\n";
}

bool IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string_view sec = trimBlanks(section);
    std::string_view k = trimBlanks(key);
    if (!validSectionName(sec) || !validKeyName(k) || hasAny(value, kLineBreakOrNul)) return false;
    // Refused when the last load could not read the file, so unread contents are never
    // overwritten.
    if (!refresh()) return false;

    const std::string encoded = encodeValue(value);
    const std::string fsec = foldName(sec);
    const std::string fkey = foldName(k);
    // The edit works on a copy, so m_lines stays as it was when the write fails.
    std::vector<Line> lines = m_lines;
    const std::string eol = defaultEol();

    size_t keyLine = findKeyLine(fsec, fkey);
    if (keyLine != std::string::npos) {
        Line& l = lines[keyLine];
        // Everything before the value is kept, including the key's spelling and the blanks around
        // "=". Text after the value goes: "Size = 10 ; c" becomes "Size = 12".
        std::string text = l.text.substr(0, l.valuePos) + encoded;
        if (text == l.text) return true; // already holds the value: nothing to write
        lines[keyLine] = parseLine(std::move(text), l.eol);
        return writeLines(std::move(lines));
    }

    std::string newKey(k);
    newKey += '=';
    newKey += encoded;

    // The first section of that name: the new key goes after its last key, or after its header.
    size_t header = std::string::npos;
    // The first header wins, matching the index.
    for (size_t i = 0; i < lines.size() && header == std::string::npos; ++i)
        if (lines[i].kind == Kind::Section && lines[i].name == fsec) header = i;
    if (header != std::string::npos) {
        size_t after = header;
        // The insertion point is the last key before the next header, or the header itself. Blank
        // lines and comments after that key end up below the new one.
        for (size_t i = header + 1; i < lines.size() && lines[i].kind != Kind::Section; ++i)
            if (lines[i].kind == Kind::Key) after = i;
        // An unterminated line would otherwise run into the inserted one.
        if (lines[after].eol.empty()) lines[after].eol = eol;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                     parseLine(std::move(newKey), eol));
        return writeLines(std::move(lines));
    }

    // A new section at the end, set off by an empty line.
    if (!lines.empty()) {
        if (lines.back().eol.empty()) lines.back().eol = eol;
        // The separating empty line is added only when the last line is not already blank.
        if (!trimBlanks(lines.back().text).empty()) lines.push_back(parseLine("", eol));
    }
    // The header uses the trimmed name as given, not the folded one.
    lines.push_back(parseLine("[" + std::string(sec) + "]", eol));
    lines.push_back(parseLine(std::move(newKey), eol));
    return writeLines(std::move(lines));
}

bool IniFile::removeSection(std::string_view section) {
    std::string_view sec = trimBlanks(section);
    if (sec.empty()) return false;
    if (!refresh()) return false;
    const std::string fsec = foldName(sec);
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    bool inside = false, removed = false;
    for (const Line& l : m_lines) {
        // inside is recomputed at every header, so every section of that name goes. Lines before
        // the first header are always kept.
        if (l.kind == Kind::Section) inside = l.name == fsec;
        if (inside)
            removed = true;
        else
            kept.push_back(l);
    }
    if (!removed) return true;
    // A section removed from the end takes the empty lines that set it off along.
    if (inside)
        while (!kept.empty() && kept.back().kind == Kind::Other && trimBlanks(kept.back().text).empty())
            kept.pop_back();
    return writeLines(std::move(kept));
}

bool IniFile::writeLines(std::vector<Line> lines) {
    // Held edits touch only memory and the index; m_pending marks that the disk is behind.
    if (m_holding) {
        m_lines = std::move(lines);
        buildIndex();
        m_pending = true;
        return true;
    }
    std::string data = m_bom;
    for (const Line& l : lines) {
        data += l.text;
        data += l.eol;
    }
    AtomicFileWriter file(writeTarget(m_path));
    // The comma operator writes first, then commits. On failure the lines in memory stay unchanged
    // and the error is kept for takeWriteError.
    if (!file.open() || (file.write(data), !file.commit())) {
        m_writeError = file.error();
        return false;
    }
    m_lines = std::move(lines);
    buildIndex();
    // The stamp is taken after the write, so the program's own write counts as current.
    auto now = stampOf(m_path);
    m_stamp = now ? *now : Stamp{};
    return true;
}

bool IniFile::releaseWrites(bool write) {
    // m_holding is cleared first, so the writeLines call below goes to disk instead of memory.
    m_holding = false;
    if (!std::exchange(m_pending, false)) return true;
    // Dropping the edits means re-reading the file as it is on disk.
    if (!write) return load();
    return writeLines(m_lines);
}
