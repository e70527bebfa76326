#include "foundation/text/UnicodeCase.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeCase, OneLetterMapsToOneLetter) {
    const struct {
        char32_t letter, lower, folded;
    } cases[] = {
        {U'A', U'a', U'a'},
        {U'z', U'z', U'z'},
        {U'7', U'7', U'7'},
        {U'Ä', U'ä', U'ä'},
        {U'Þ', U'þ', U'þ'},
        {U'Ÿ', U'ÿ', U'ÿ'}, // far from its small letter
        {U'ß', U'ß', U'ß'}, // no "ss": one letter to one letter
        {U'ẞ', U'ß', U'ß'},
        {U'İ', U'i', U'İ'}, // lower case exists, folding has none of one letter
        {U'Σ', U'σ', U'σ'},
        {U'ς', U'ς', U'σ'}, // final sigma: a small letter, folded with the others
        {U'ſ', U'ſ', U's'},
        {U'K', U'k', U'k'}, // Kelvin sign
        {U'Ω', U'ω', U'ω'}, // Ohm sign
        {U'ǅ', U'ǆ', U'ǆ'}, // title case
        {U'Ё', U'ё', U'ё'},
        {U'Ꭰ', U'ꭰ', U'Ꭰ'}, // Cherokee: folding keeps the capitals
        {U'ꭰ', U'ꭰ', U'Ꭰ'},
        {U'Ａ', U'ａ', U'ａ'}, // full width
        {U'𐐀', U'𐐨', U'𐐨'},    // beyond the first plane
        {U'\u0100', U'\u0101', U'\u0101'},
        {U'\u0101', U'\u0101', U'\u0101'}, // between two capitals of a range with steps of two
    };
    for (const auto& c : cases) {
        EXPECT_EQ(simpleLowerCase(c.letter), c.lower) << std::hex << static_cast<unsigned>(c.letter);
        EXPECT_EQ(simpleCaseFold(c.letter), c.folded) << std::hex << static_cast<unsigned>(c.letter);
    }
}

TEST(UnicodeCase, TextsFoldAndCompareByLetters) {
    EXPECT_EQ(caseFolded("GRÖẞE Straße ΣΟΦΙΑΣ"), "größe straße σοφιασ");
    EXPECT_EQ(caseFolded("A\xC4\xFF\xE2\x82"), "a\xC4\xFF\xE2\x82"); // stray bytes stay as they are

    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"ÄRGER", "ärger", 0},
        {"ärger", "Ärgernis", -1},
        {"Zebra", "äpfel", -1}, // code point order of the lower-case forms
        {"a", "B", -1},
        {"", "a", -1},
        {"Ё", "е", 1},
        {"A\xC4", "a\xE4", -1}, // stray bytes order by their value, after every letter
        {"A\xC4", "a\xC3\xA4", 1},
        {"Ǆ", "ǆ", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareLowerCase(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(compareLowerCase(c.b, c.a), -c.order) << c.b << " / " << c.a;
    }
}

} // namespace
