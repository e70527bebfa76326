#pragma once
// A freedesktop desktop entry file (also the format of mimeapps.list): groups in brackets, each
// with "Key=Value" lines; "#" lines and blank lines are comments. Values keep their escapes as
// read; string() and strings() undo them (\s \n \t \r \\, and \; inside lists). Keys are compared
// exactly (they are case-sensitive); of two equal keys or groups the first counts. Writing gives
// the groups and keys in their order; comments are not kept.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DesktopEntry {
public:
    static constexpr std::string_view kMainGroup = "Desktop Entry";

    // Reads the text. A line that is neither group, entry nor comment, or an entry before the first
    // group, is skipped and named in error (when given; "" when every line was good). A line that
    // starts a group but does not name one ("[Group" without its "]", "[]", "[a]b", "[a[b]]") is
    // named too, and the entries below it, up to the next group, are skipped with it.
    static DesktopEntry parse(std::string_view text, std::string* error = nullptr);
    // Reads a file. False with error = "#code - text (path)" when it cannot be read.
    static bool load(const std::string& path, DesktopEntry& entry, std::string* error = nullptr);

    bool hasGroup(std::string_view group) const;
    std::vector<std::string> groupNames() const;
    // The keys of a group in file order.
    std::vector<std::string> keys(std::string_view group) const;
    // The value as written in the file, or nullptr when the key is missing.
    const std::string* rawValue(std::string_view key, std::string_view group = kMainGroup) const;
    // The string value with its escapes undone; "" when missing.
    std::string string(std::string_view key, std::string_view group = kMainGroup) const;
    // The value for a locale such as "de_AT.UTF-8@euro": Key[de_AT@euro], Key[de_AT], Key[de@euro],
    // Key[de], then Key.
    std::string localeString(std::string_view key, std::string_view locale,
                             std::string_view group = kMainGroup) const;
    // A ";"-separated list, each item unescaped; a trailing ";" ends the list.
    std::vector<std::string> strings(std::string_view key, std::string_view group = kMainGroup) const;
    // "true" and "1" are true, "false" and "0" false (blanks after them allowed); a missing key is
    // false. Any other value is false too, and error (when given) says why; "" otherwise.
    bool boolean(std::string_view key, std::string_view group = kMainGroup,
                 std::string* error = nullptr) const;

    // Sets the value as written (escapes kept); the group is added at the end when missing, the key
    // at the end of its group.
    void setRaw(std::string_view key, std::string value, std::string_view group = kMainGroup);
    // Sets a string value, escaping it.
    void setString(std::string_view key, std::string_view value, std::string_view group = kMainGroup);
    void remove(std::string_view key, std::string_view group = kMainGroup);

    // The file's text: "[Group]" lines and "Key=Value" lines, a blank line between groups. A value
    // ending in a CR is written with that CR as "\r", so it reads back with the same string value.
    std::string text() const;

private:
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Group* group(std::string_view name) const;
    Group& groupForWrite(std::string_view name);

    std::vector<Group> m_groups;
};

// \s \n \t \r \\ undone; any other backslash stays as it is.
std::string unescapeDesktopString(std::string_view raw);
// The reverse: backslash, line break, tab and carriage return escaped, and a leading blank as \s.
std::string escapeDesktopString(std::string_view text);
