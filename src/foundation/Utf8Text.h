#pragma once
// Texts read from files the user may have edited with any editor: valid UTF-8 passes unchanged,
// every byte that is not part of a valid UTF-8 sequence is taken as a Latin-1 character.
#include <string>
#include <string_view>

// The bytes as UTF-8: valid sequences kept, each stray byte converted from Latin-1.
std::string utf8FromBytes(std::string_view bytes);

// A blank in the files we read: space or tab.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text without leading and trailing blanks.
inline std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}
