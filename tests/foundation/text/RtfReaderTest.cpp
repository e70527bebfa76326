#include "foundation/text/RtfReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A document as one line: paragraphs split by " | ", a run's format in brackets before its text:
// b bold, i italic, u underline, s strike, fN size in half points when not 24, c/h colour and
// highlight as RRGGBB; an alignment other than left before the paragraph as <c>, <r>, <j>.
std::string describe(const RtfDocument& doc) {
    std::ostringstream out;
    auto hex = [](const RtfColor& c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.red, c.green, c.blue);
        return std::string(buf);
    };
    for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
        const RtfParagraph& para = doc.paragraphs[p];
        if (p > 0) out << " | ";
        if (para.alignment == RtfAlignment::Center) out << "<c>";
        if (para.alignment == RtfAlignment::Right) out << "<r>";
        if (para.alignment == RtfAlignment::Justify) out << "<j>";
        for (const RtfRun& r : para.runs) {
            const RtfCharFormat& f = r.format;
            std::string tags;
            if (f.bold) tags += "b";
            if (f.italic) tags += "i";
            if (f.underline) tags += "u";
            if (f.strike) tags += "s";
            if (f.halfPoints != 24) tags += "f" + std::to_string(f.halfPoints);
            if (f.color) tags += "c" + hex(*f.color);
            if (f.background) tags += "h" + hex(*f.background);
            if (!tags.empty()) out << "[" << tags << "]";
            out << r.text;
        }
    }
    return out.str();
}

TEST(RtfReader, TextAndFormats) {
    const struct {
        const char* rtf;
        const char* expected;
    } cases[] = {
        {R"({\rtf1\ansi Hello World\par})", "Hello World"},
        // Paragraphs; a closing \par leaves no empty paragraph, but an empty one between stays.
        {R"({\rtf1 one\par\par two\par three})", "one |  | two | three"},
        // Character formats switch on and off, also by group.
        {R"({\rtf1 a\b b\b0 c{\i d}e\ul f\ulnone g\strike h\strike0})", "a[b]bc[i]de[u]fg[s]h"},
        {R"({\rtf1\b\i x\plain y})", "[bi]xy"},
        {R"({\rtf1 {\fs40 big}{\fs16 small}})", "[f40]big[f16]small"},
        // Colour table: index 0 is the automatic colour, 1 red, 2 a mix.
        {R"({\rtf1{\colortbl;\red255\green0\blue0;\red1\green2\blue3;}\cf1 red\cf2 mix\cf0 auto})",
         "[cFF0000]red[c010203]mix"
         "auto"},
        {R"({\rtf1{\colortbl;\red0\green0\blue255;}\highlight1 marked\highlight0  plain})",
         "[h0000FF]marked plain"},
        // A colour index beyond the table is the automatic colour.
        {R"({\rtf1{\colortbl;\red9\green9\blue9;}\cf7 x})", "x"},
        // Alignment is the paragraph's, \pard resets it.
        {R"({\rtf1\qc centre\par\pard left\par\qr right\par\qj just})",
         "<c>centre | left | <r>right | <j>just"},
        // Escapes: Windows-1252 bytes, Unicode with its fallback skipped, symbols.
        {R"({\rtf1 caf\'e9 \'80 \'93q\'94})", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
        {R"({\rtf1 \u1055?\u1088?\u1080?})", "\xD0\x9F\xD1\x80\xD0\xB8"},
        {R"({\rtf1\uc2 \u8364\'80\'80!})", "\xE2\x82\xAC!"},
        {R"({\rtf1\uc0 \u8364 x})", "\xE2\x82\xAC"
                                    "x"},
        {R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"}, // a surrogate pair: U+1F600
        {R"({\rtf1 \u-10179? x})", "\xEF\xBF\xBD"
                                   " x"}, // a lone first half
        {R"({\rtf1 a\{b\}c\\d\~e\emdash\bullet\ldblquote\rdblquote})",
         "a{b}c\\d\xC2\xA0"
         "e\xE2\x80\x94\xE2\x80\xA2\xE2\x80\x9C\xE2\x80\x9D"},
        {R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
        // Line breaks of the source are no text; a blank ends a control word and is eaten.
        {"{\\rtf1 one\r\ntwo\\b\r\n three}", "onetwo[b] three"},
        // Destinations without text are skipped, also the unknown "\*" ones and pictures.
        {R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\stylesheet{\s0 Normal;}}{\info{\title T}}A)"
         R"({\*\generator Writer;}{\*\unknown junk}{\pict\wmetafile8 0123abcdef}B})",
         "AB"},
        // A field shows its result, not its instruction.
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}}})", "link"},
        // Binary data are stepped over whatever they hold.
        {"{\\rtf1 a{\\*\\blipuid x}{\\bin4 }{\\}b}", "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf;
}

TEST(RtfReader, ToleratesBrokenInput) {
    const struct {
        std::string rtf;
        const char* expected;
    } cases[] = {
        {R"({\rtf1 cut in the \b midd)", "cut in the [b]midd"},
        {R"({\rtf1 a}}}} b)", "a b"},
        {R"({\rtf1 bad \'zz hex\)", "bad zz hex"},
        {R"({\rtf1 \u)", ""},
        {"", ""},
        {std::string(100000, '{') + "deep" + std::string(100000, '}') + "x", "deepx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf.substr(0, 40);
    EXPECT_TRUE(looksLikeRtf(R"({\rtf1\ansi})"));
    EXPECT_FALSE(looksLikeRtf("plain text"));
}

} // namespace
