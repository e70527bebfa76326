#include "foundation/text/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Utf8Text, FileBytesBecomeShowableText) {
    const struct {
        const char* name;
        std::string bytes;
        bool cut;
        std::string text;
    } cases[] = {
        {"UTF-8", "gr\xC3\xBC\xC3\x9F", false, "gr\xC3\xBC\xC3\x9F"},
        {"Latin-1 bytes", "gr\xFC\xDF", false, "gr\xC3\xBC\xC3\x9F"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFhi", false, "hi"},
        {"UTF-16LE", "\xFF\xFEh\0\xFC\0"s, false, "h\xC3\xBC"},
        {"UTF-16BE", "\xFE\xFF\0h\0\xFC"s, false, "h\xC3\xBC"},
        {"UTF-16LE pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, false, "\xF0\x9F\x98\x80"},
        {"UTF-16 odd end", "\xFF\xFEh\0x"s, false, "h\xEF\xBF\xBD"},
        {"UTF-16 cut odd", "\xFF\xFEh\0x"s, true, "h"},
        {"UTF-16 cut pair", "\xFF\xFEh\0\x3D\xD8"s, true, "h"},
        {"UTF-16 lone half", "\xFF\xFE\x3D\xD8h\0"s, false, "\xEF\xBF\xBDh"},
        // A cut through a character drops its start instead of showing it as Latin-1.
        {"cut 2 of 3", "a\xE2\x82", true, "a"},
        {"cut 1 of 2", "a\xC3", true, "a"},
        {"cut 3 of 4", "a\xF0\x9F\x98", true, "a"},
        {"whole at the cut", "a\xC3\xBC", true, "a\xC3\xBC"},
        {"not cut: stray byte kept", "a\xC3", false, "a\xC3\x83"},
        // A file that is not UTF-8 is Windows-1252 throughout, as iconv -f WINDOWS-1252 reads it;
        // where the page has no character (0x81; iconv stops there) a replacement character.
        {"Windows-1252", "Media\x99 \x93q\x94 \x97 \x80", false,
         "Media\xE2\x84\xA2 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xE2\x82\xAC"},
        {"UTF-8 and a stray byte", "gr\xC3\xBC\xDF", false, "gr\xC3\x83\xC2\xBC\xC3\x9F"},
        {"no character in 1252", "a\x81", false, "a\xEF\xBF\xBD"},
        // UTF-32 by its mark, as iconv -f UTF-32 reads it; its mark starts like UTF-16LE's.
        {"UTF-32LE", "\xFF\xFE\0\0h\0\0\0\xFC\0\0\0\x00\xF6\x01\x00"s, false, "h\xC3\xBC\xF0\x9F\x98\x80"},
        {"UTF-32BE", "\0\0\xFE\xFF\0\0\0h\0\0\0\xFC"s, false, "h\xC3\xBC"},
        {"UTF-32 beyond Unicode", "\0\0\xFE\xFF\0\x11\0\0\0\0\0h"s, false, "\xEF\xBF\xBDh"},
        {"UTF-32 cut in a unit", "\xFF\xFE\0\0h\0\0\0x\0"s, true, "h"},
        {"UTF-32 short end", "\xFF\xFE\0\0h\0\0\0x\0"s, false, "h\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textFromFileBytes(c.bytes, c.cut), c.text) << c.name;
}

TEST(Utf8Text, LengthCountsCharacters) {
    const struct {
        const char* text;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"Größe", 5},
        {"\xE2\x80\xAF", 1},      // a narrow no-break space, as a thousands separator
        {"\xF0\x9F\x98\x80x", 2}, // four bytes, one character
        {"a\xFF\xC3", 3},         // stray bytes count one each
        {"\xC0\xAF", 2},          // an overlong form is no character: two stray bytes
        {"\xE2\x82"
         "a",
         3}, // a sequence cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8Length(c.text), c.length) << c.text;
}

TEST(Utf8Text, CodePointsAsUtf8) {
    const struct {
        char32_t c;
        const char* utf8;
    } cases[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendUtf8(out, c.c);
        EXPECT_EQ(out, c.utf8) << std::hex << static_cast<std::uint32_t>(c.c);
    }
}

} // namespace
