#include "foundation/text/RtfReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A document as one line: paragraphs split by " | ", a run's format in brackets before its text:
// b bold, i italic, u underline, s strike, A all capitals, a small capitals, ^ superscript,
// _ subscript, fN size in half points when not 24, c/h colour and highlight as RRGGBB; an
// alignment other than left before the paragraph as <c>, <r>, <j>.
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
            if (f.allCaps) tags += "A";
            if (f.smallCaps) tags += "a";
            if (f.vertical == RtfVerticalAlignment::Superscript) tags += "^";
            if (f.vertical == RtfVerticalAlignment::Subscript) tags += "_";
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
        // What follows the document's closing brace is no part of it (LibreOffice 7.4 shows
        // none of it either).
        {R"({\rtf1 a}}}} b)", "a"},
        {R"({\rtf1 bad \'zz hex\)", "bad zz hex"},
        {R"({\rtf1 \u)", ""},
        {"", ""},
        {std::string(100000, '{') + "deep" + std::string(100000, '}') + "x", "deep"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf.substr(0, 40);
    EXPECT_TRUE(looksLikeRtf(R"({\rtf1\ansi})"));
    EXPECT_FALSE(looksLikeRtf("plain text"));
}

// Bytes in the code page of their font's character set, else of \ansicpg, else of \ansi, \mac, \pc
// or \pca. The expected texts are what LibreOffice 7.4 gave for each input (soffice --headless
// --convert-to txt) unless a comment names another reader.
TEST(RtfReader, BytesReadInTheirCodePage) {
    const struct {
        const char* rtf;
        const char* expected;
    } cases[] = {
        // As WordPad writes Russian: the font's character set 204 is code page 1251.
        {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'cf\'f0\'e8\'e2\'e5\'f2\par})",
         "Привет"},
        // Without a font: \ansicpg; bytes written as they are count the same as \'hh.
        {R"({\rtf1\ansi\ansicpg1253 \'e1\'e2\'e3 \'c1\'d9})", "αβγ ΑΩ"},
        {"{\\rtf1\\ansi\\ansicpg1251 \xCF\xF0\xE8}", "При"},
        // The font's set wins over \ansicpg, each font its own: 0 is Western, 204 Cyrillic.
        {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial;}})"
         R"({\f0\'e9}{\f1\'e9}{\f0\'e9})",
         "éйé"},
        {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset238 Arial;}}\f0\'8a\'e8\'f8})", "Ščř"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset161 Arial;}}\f0\'e1\plain\'e1})", "αá"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset162 Arial;}}\f0 \'f0\'fd\'fe})", "ğış"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset177 Arial;}}\f0 \'f9\'ec\'e5\'ed})", "שלום"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset222 Tahoma;}}\f0 \'a1\'d2})", "กา"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset77 Times;}}\f0 \'8a})", "ä"},
        // A font's \cpg names its page directly.
        {R"({\rtf1\ansi{\fonttbl{\f0\cpg1251 Arial;}}\f0 \'cf})", "П"},
        // The document's set: Mac Roman, DOS 437, DOS 850 (0xD5 left out: LibreOffice reads 850
        // with the euro sign there, iconv's CP850 has "ı" as the page defines it); \ansicpg wins.
        {R"({\rtf1\mac \'8a\'9f\'a5\'d2})", "äü•“"},
        {R"({\rtf1\pc \'81\'94\'e1\'c9})", "üöß╔"},
        {R"({\rtf1\pca \'9b\'81})", "øü"},
        {R"({\rtf1\mac\ansicpg1252 \'8a})", "Š"},
        // Double-byte pages: a lead byte's trail byte is a \'hh or a character as it is.
        {R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'93\'fa\'96\'7b\'8c\'ea \'83e\'83X\'83g})",
         "日本語 テスト"},
        {R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fcharset134 SimSun;}}\f0 \'d6\'d0\'ce\'c4})", "中文"},
        {R"({\rtf1\ansi\ansicpg949{\fonttbl{\f0\fcharset129 Batang;}}\f0 \'c7\'d1\'b1\'db})", "한글"},
        {R"({\rtf1\ansi\ansicpg950{\fonttbl{\f0\fcharset136 MingLiU;}}\f0 \'a4\'a4\'a4\'e5})", "中文"},
        // A lead byte without its trail byte.
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 a\'93\par b})", "a\xEF\xBF\xBD | b"},
        // The trail byte 0x5C written as an escaped backslash: iconv -f CP932 reads 95 5C as "表"
        // (LibreOffice shows a replacement character and the backslash).
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0\'95\\})", "表"},
        // Two pages that are not ASCII throughout, as iconv -f CP864 and -f JOHAB read them: the Arabic
        // percent sign at 0x25, the won sign at 0x5C (LibreOffice 7.4 and pandoc 2.17 show "%" and "\").
        {R"({\rtf1\ansi\ansicpg864 50\'25 \'d1})", "50٪ ﺭ"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset130 Gulim;}}\f0 1000\'5c})", "1000₩"},
        // \uN still wins over the bytes of its fallback, also in a double-byte page.
        {R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0\uc2 \u26085\'93\'fa\uc1 x\u-3?})",
         "日x\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf;
}

// Symbol fonts' private-use codes (U+F020-U+F0FF) and, in Symbol and Wingdings, their bytes are the
// characters they stand for: LibreOffice 7.4 shows the bullet of its list (its list table gives U+2022
// for the OpenSymbol code U+F095 of the list text); Symbol as Adobe's Symbol encoding gives it
// (URW's Standard Symbols PS), Wingdings as Unicode has its characters. Elsewhere a private-use code stays.
TEST(RtfReader, SymbolFontCharacters) {
    const struct {
        const char* rtf;
        const char* expected;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f7\fnil\fcharset2 OpenSymbol;}})"
         R"({\listtext\pard\plain \rtlch\af7 \ltrch\hich\af7\loch\f7\dbch\af7 \u61589\'3f\tab}first\par})",
         "•\tfirst"},
        {R"({\rtf1\ansi{\fonttbl{\f1\fnil\fcharset2{\*\panose 05050102010706020507}Symbol;}})"
         R"({\listtext\f1\u61623\'b7\tab}{\pntext\f1\'b7\tab}{\f1 a\'b3\u61541\'65} pi})",
         "•\t•\tα≥ε pi"},
        {R"({\rtf1\ansi{\fonttbl{\f2\fnil\fcharset2 Wingdings;}{\f3 Arial;}})"
         R"({\f2\u61692\'fc\u61608\'a8\'a7 l\u61695\'ff}{\f3\u61589?})",
         "✓◻▪ ●\xEF\x83\xBF\xEF\x82\x95"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf;
}

// Footnotes: the mark (\chftn) where it stands, the notes' texts after the document, each its own
// paragraph led by its mark, as pandoc 2.17 shows them ("Text[1] more." ... "[1] Note text.").
// LibreOffice 7.4 shows the mark "1" raised; its text export puts the notes nowhere.
TEST(RtfReader, FootnotesFollowTheDocument) {
    const struct {
        const char* rtf;
        const char* expected;
    } cases[] = {
        // As pandoc and Word write them.
        {R"({\rtf1\ansi Text{\super\chftn}{\footnote\pard\plain{\super\chftn} Note text.} more.\par Next.\par})",
         "Text[^]1 more. | Next. | [^]1 Note text."},
        // As LibreOffice writes them: the note inside the mark's group, with "\*".
        {R"({\rtf1\ansi Intro.{\super \chftn{\*\footnote \chftn\pard\plain \tab The first note.}} And)"
         R"({\super \chftn{\*\footnote \chftn\pard\plain \tab Second, {\i italic}.}}.\par End.\par})",
         "Intro.[^]1 And[^]2. | End. | [^]1\tThe first note. | [^]2\tSecond, [i]italic."},
        // A note of two paragraphs, numbers from \ftnstart, a note marked by a sign of its own.
        {R"({\rtf1\ansi\ftnstart4 a{\super\chftn}{\footnote {\chftn} x\par y\par} b*{\footnote * z}\par})",
         "a[^]4 b* | 4 x | y | * z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf;
}

// Destinations are skipped only where they hold no text; binary data are exactly as long as said.
TEST(RtfReader, SkipsOnlyWhatIsNoText) {
    const struct {
        const char* rtf;
        const char* expected;
    } cases[] = {
        // pandoc 2.17 (-t plain) reads these as shown; LibreOffice 7.4 loses everything after
        // \bin0 and shows no object's result.
        {R"({\rtf1\ansi x\bin0 y})", "xy"},
        {R"({\rtf1\ansi x\bin y})", "xy"},
        {"{\\rtf1\\ansi x{\\bin3 a}\\}y}", "xy"},
        {R"({\rtf1\ansi A {\object\objemb{\*\objclass Paint}{\*\objdata 01050000})"
         R"({\result {\pict\wmetafile8 0102}shown}}B})",
         "A shownB"},
        // "\*" skips a destination the reader does not know, not one it knows (LibreOffice 7.4).
        {R"({\rtf1\ansi See {\field{\*\fldinst HYPERLINK "http://a"}{\*\fldrslt here}} and )"
         R"({\field{\*\fldinst{HYPERLINK "http://b"}}{\fldrslt{there}}}.})",
         "See here and there."},
        {R"({\rtf1\ansi a{\*\unknownword hidden}b{\*\b c}d})", "ab[b]cd"},
        // Each half of a surrogate pair in a group of its own, as pygments writes them (LibreOffice
        // 7.4: one character).
        {R"({\rtf1\ansi a{\u55357?}{\u56832?}b})", "a\xF0\x9F\x98\x80"
                                                   "b"},
        {R"({\rtf1\ansi\uc0 {\u-10179}{\u-8704} {\u-10179}x})", "\xF0\x9F\x98\x80 \xEF\xBF\xBDx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf;
}

// Hidden text, raised and lowered text and capitals as a word processor shows them: LibreOffice 7.4
// converted to PDF (pdftotext) for what is shown, to HTML for the formats (<sup>, <sub>,
// text-transform: uppercase, font-variant: small-caps); pandoc 2.17 shows the same paragraphs.
TEST(RtfReader, HiddenRaisedAndCapitalText) {
    const struct {
        const char* rtf;
        const char* expected;
    } cases[] = {
        {R"({\rtf1\ansi a{\v b\par c}d\par e{\v f}g}trailing)", "a | d | eg"},
        // A paragraph of nothing but hidden content is hidden, mark and all.
        {R"({\rtf1\ansi one\par {\v two\par}three})", "one | three"},
        {R"({\rtf1\ansi x\par {\v h}\par y})", "x | y"},
        {R"({\rtf1\ansi x\par {\v\par}y})", "x | y"},
        {R"({\rtf1\ansi x\par\par y})", "x |  | y"},
        {R"({\rtf1\ansi a\v b\v0 c\v d\plain e})", "ace"},
        {R"({\rtf1\ansi m{\super 2} H{\sub 2}O x{\up6 3} y{\dn6 4} {\up0 z} a\super b\nosupersub c})",
         "m[^]2 H[_]2O x[^]3 y[_]4 z a[^]bc"},
        {R"({\rtf1\ansi {\caps caps} {\scaps small} {\caps\caps0 no}})", "[A]caps [a]small no"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(readRtf(c.rtf)), c.expected) << c.rtf;
}

} // namespace
