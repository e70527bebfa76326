#pragma once
// Case of letters beyond ASCII, the same on every machine (no locale): Unicode's simple lower-case
// mapping and simple case folding, one code point to one code point ("Ä" to "ä", "ẞ" to "ß"; "ß"
// stays "ß"). Texts are UTF-8; a byte that is not part of a valid sequence stays as it is.
#include <string>
#include <string_view>

char32_t simpleLowerCase(char32_t c);
char32_t simpleCaseFold(char32_t c);

// The text with every letter case-folded: two names that differ only in case fold alike.
std::string caseFolded(std::string_view utf8);

// Compares the lower-case forms of two texts code point by code point: <0, 0 or >0. A byte of no
// valid sequence orders after every code point, by its value.
int compareLowerCase(std::string_view a, std::string_view b);
