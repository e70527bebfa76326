#pragma once
// Texts read from files the user may have edited with any editor: valid UTF-8 passes unchanged,
// every byte that is not part of a valid UTF-8 sequence is taken as a Latin-1 character.
#include <string>
#include <string_view>

// The bytes as UTF-8: valid sequences kept, each stray byte converted from Latin-1.
std::string utf8FromBytes(std::string_view bytes);

// A text file's bytes as UTF-8 for showing, in the encoding they were written in:
// - UTF-32 and UTF-16 by their byte-order mark, UTF-16 also without one where its zero bytes show
//   it: they fall on the high side of the units (on the other side at most one in eight of them),
//   more than half the units are below U+2000 and none is zero (so a text with a few NULs is not
//   taken for it);
// - UTF-8 as it is (its byte-order mark dropped), also where a few bytes in it are not UTF-8
//   (no more of them than characters of more than one byte): those bytes are read in the page;
// - anything else in the encoding the detector names (EncodingDetection), or in the page when it
//   is unsure or the bytes are no text in the encoding it names.
// cut: the bytes end where a limit cut the file, so a character left incomplete at the end is
// dropped rather than mistaken. page: the code page (by its Windows number) to fall back to.
std::string textFromFileBytes(std::string_view bytes, bool cut, int page);
// The same, falling back to the program's page (fallbackCodePage).
std::string textFromFileBytes(std::string_view bytes, bool cut);

// Appends a code point as UTF-8; a surrogate or a value above U+10FFFF becomes U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the byte there starts none.
// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// True when the text is valid UTF-8 throughout (strict, as utf8SequenceLength).
bool isValidUtf8(std::string_view text);

// Number of characters of UTF-8 text, as the columns of a text file count them: each valid
// sequence is one, and so is each byte that belongs to none.
std::size_t utf8Length(std::string_view text);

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

// The value of a hexadecimal digit (either case), -1 for any other character.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
