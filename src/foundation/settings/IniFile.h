#pragma once
// One settings file of the private-profile form: "[Section]" lines, each followed by "key=value"
// lines. Section and key names match without regard to case (Unicode simple case folding: "GRÖßE"
// finds "[Größe]") and surrounding blanks; the first matching section and the first matching key
// in it win. Lines starting with ";" are comments; "#" is an ordinary first character of a key.
// Every edit keeps all other bytes of the file and replaces the file atomically.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct stat;

class IniFile {
public:
    IniFile() = default;
    // Loads the file at once (a missing file reads as empty).
    explicit IniFile(std::string path);

    const std::string& path() const { return m_path; }

    // Reads the file anew. A missing file reads as empty and counts as success; false when the
    // file exists but cannot be read (it then reads as empty, and every edit is refused so the
    // unread contents are never overwritten).
    bool load();
    // Reads the file anew only when it changed on disk since it was last read or written.
    bool refresh();
    // True when the file on disk is still the one last read or written.
    bool isCurrent() const;

    // The key's value: blanks and tabs trimmed, one pair of enclosing quotes (double or single)
    // dropped, stray non-UTF-8 bytes read as Latin-1. nullopt when the key is missing. Answers from
    // memory.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The value, or the default without its trailing blanks when the key is missing.
    std::string get(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // Writes the key: its line is rewritten in place, or a line is added at the end of the
    // section's keys, or a new section is appended. A value with leading or trailing blanks, or
    // enclosed in quotes, is written in double quotes so it reads back unchanged. Refused (false,
    // nothing changed) for values holding a line break or NUL, and for names that would not read
    // back: empty, with a line break or NUL, a section with "]", a key with "=" or starting with
    // "[" or ";". The file is re-read first when it changed on disk.
    bool set(std::string_view section, std::string_view key, std::string_view value);

    // Removes every section of that name with its header and all its lines. A missing section
    // leaves the file untouched and counts as success.
    bool removeSection(std::string_view section);

    // While writes are held, edits change only the file in memory (reads see them) and the file on
    // disk is neither read again nor written. releaseWrites(true) then writes the edits in one
    // atomic replace; releaseWrites(false) drops them and reads the file anew. False when the write
    // failed.
    void holdWrites() { m_holding = true; }
    bool releaseWrites(bool write);

    // Why the last write to disk failed (the atomic writer's one line, naming the file), and forgets
    // it; "" when no write failed since the last call. A refused edit writes nothing and sets none.
    std::string takeWriteError() { return std::exchange(m_writeError, std::string()); }

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text; // bytes without the line ending
        std::string eol;  // "\n", "\r\n" or "" (last line without ending)
        Kind kind = Kind::Other;
        std::string name;    // folded section or key name
        size_t valuePos = 0; // Key: where the value starts (after "=" and blanks)
    };
    // What identifies one state of the file on disk.
    struct Stamp {
        bool exists = false;
        uint64_t dev = 0, ino = 0;
        int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    static Line parseLine(std::string text, std::string eol);
    void buildIndex();
    std::string defaultEol() const;
    size_t findKeyLine(std::string_view foldedSection, std::string_view foldedKey) const;
    bool writeLines(std::vector<Line> lines);
    static std::optional<Stamp> stampOf(const std::string& path);
    static Stamp stampOf(const struct stat& st);

    std::string m_path;
    std::string m_bom; // a UTF-8 byte-order mark at the start, kept as it was
    std::vector<Line> m_lines;
    std::unordered_map<std::string, size_t> m_index; // folded section + "\n" + folded key -> line
    Stamp m_stamp;
    bool m_readable = true;
    bool m_holding = false;
    bool m_pending = false; // held edits not yet on disk
    std::string m_writeError;
};
