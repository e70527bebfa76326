#include "foundation/text/RtfReader.h"

#include "foundation/text/CodePage.h"
#include "foundation/text/Utf8Text.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace {

// Deeper groups than this are read without their own state (they share their parent's), so that
// a file of nothing but braces cannot take the memory.
constexpr size_t kMaxDepth = 256;

constexpr int kWindows1252 = 1252;

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The code page of a font's character set (\fcharsetN); 0 for the default (1) and symbol (2) sets
// and those we have no page for: their bytes are read in the document's page.
int codePageOfCharset(long charset) {
    switch (charset) {
    case 0:
        return 1252;
    case 77:
        return 10000; // Mac Roman
    case 88:
        return 10029; // Mac Central European
    case 89:
        return 10007; // Mac Cyrillic
    case 128:
        return 932; // Shift-JIS
    case 129:
        return 949; // Hangul
    case 130:
        return 1361; // Johab
    case 134:
        return 936; // GB 2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Central European
    case 254:
        return 437; // PC 437
    case 255:
        return 850; // OEM
    default:
        return 0;
    }
}

// The fonts whose private-use codes U+F020-U+F0FF (and, for Symbol and Wingdings, whose bytes)
// stand for characters of their own, by the font's name.
enum class SymbolFont { None, OpenSymbol, Symbol, Wingdings };

SymbolFont symbolFontNamed(std::string_view name) {
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    if (name == "OpenSymbol" || name == "StarSymbol") return SymbolFont::OpenSymbol;
    if (name == "Symbol") return SymbolFont::Symbol;
    if (name == "Wingdings") return SymbolFont::Wingdings;
    return SymbolFont::None;
}

// 0x20-0xFF of the Symbol font: Adobe's Symbol encoding, its glyph names read as Adobe's glyph list
// gives them (the pieces of tall brackets as Unicode's bracket pieces); 0 where Unicode has none.
constexpr char32_t kSymbolFont[224] = {
    0x20,   0x21,   0x2200, 0x23,   0x2203, 0x25,   0x26,   0x220B, 0x28,   0x29,   0x2217, 0x2B,   0x2C,
    0x2212, 0x2E,   0x2F,   0x30,   0x31,   0x32,   0x33,   0x34,   0x35,   0x36,   0x37,   0x38,   0x39,
    0x3A,   0x3B,   0x3C,   0x3D,   0x3E,   0x3F,   0x2245, 0x391,  0x392,  0x3A7,  0x394,  0x395,  0x3A6,
    0x393,  0x397,  0x399,  0x3D1,  0x39A,  0x39B,  0x39C,  0x39D,  0x39F,  0x3A0,  0x398,  0x3A1,  0x3A3,
    0x3A4,  0x3A5,  0x3C2,  0x3A9,  0x39E,  0x3A8,  0x396,  0x5B,   0x2234, 0x5D,   0x22A5, 0x5F,   0,
    0x3B1,  0x3B2,  0x3C7,  0x3B4,  0x3B5,  0x3C6,  0x3B3,  0x3B7,  0x3B9,  0x3D5,  0x3BA,  0x3BB,  0x3BC,
    0x3BD,  0x3BF,  0x3C0,  0x3B8,  0x3C1,  0x3C3,  0x3C4,  0x3C5,  0x3D6,  0x3C9,  0x3BE,  0x3C8,  0x3B6,
    0x7B,   0x7C,   0x7D,   0x223C, 0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0x20AC, 0x3D2,
    0x2032, 0x2264, 0x2044, 0x221E, 0x192,  0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
    0x2193, 0xB0,   0xB1,   0x2033, 0x2265, 0xD7,   0x221D, 0x2202, 0x2022, 0xF7,   0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A,
    0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0xAE,   0xA9,   0x2122, 0x220F,
    0x221A, 0x22C5, 0xAC,   0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0xAE,
    0xA9,   0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB,
    0x23AC, 0x23AD, 0,
};

// 0x20-0xFF of the Wingdings font where Unicode has the character; 0 elsewhere.
constexpr char32_t kWingdingsFont[224] = {
    0x20,    0x270F,  0x2702,  0x2701,  0x1F453, 0x1F514, 0x1F4D6, 0,       0x260E,  0x2706,  0x2709,
    0,       0x1F4EA, 0x1F4EB, 0x1F4EC, 0x1F4ED, 0x1F4C1, 0x1F4C2, 0x1F4C4, 0,       0,       0,
    0x231B,  0x2328,  0,       0,       0x1F4BB, 0,       0x1F4BE, 0,       0x2707,  0x270D,  0,
    0x270C,  0x1F44C, 0x1F44D, 0x1F44E, 0x261C,  0x261E,  0x261D,  0x261F,  0x270B,  0x263A,  0x1F610,
    0x2639,  0x1F4A3, 0x2620,  0x2690,  0x1F6A9, 0x2708,  0x263C,  0x1F4A7, 0x2744,  0,       0x271E,
    0,       0x2720,  0x2721,  0x262A,  0x262F,  0x950,   0x2638,  0x2648,  0x2649,  0x264A,  0x264B,
    0x264C,  0x264D,  0x264E,  0x264F,  0x2650,  0x2651,  0x2652,  0x2653,  0x26,    0x26,    0x25CF,
    0x274D,  0x25A0,  0x25A1,  0,       0x2751,  0x2752,  0x2B27,  0x29EB,  0x25C6,  0x2756,  0x2B25,
    0x2327,  0x2353,  0x2318,  0x2740,  0x273F,  0x275D,  0x275E,  0,       0x24EA,  0x2460,  0x2461,
    0x2462,  0x2463,  0x2464,  0x2465,  0x2466,  0x2467,  0x2468,  0x2469,  0x24FF,  0x2776,  0x2777,
    0x2778,  0x2779,  0x277A,  0x277B,  0x277C,  0x277D,  0x277E,  0x277F,  0,       0,       0,
    0,       0,       0,       0,       0,       0xB7,    0x2022,  0x25AA,  0x25CB,  0x2B55,  0,
    0x25C9,  0x25CE,  0,       0x25AA,  0x25FB,  0,       0x2726,  0x2605,  0x2736,  0x2734,  0x2739,
    0x2735,  0,       0x2316,  0x27E1,  0x2311,  0,       0x272A,  0x2730,  0x1F550, 0x1F551, 0x1F552,
    0x1F553, 0x1F554, 0x1F555, 0x1F556, 0x1F557, 0x1F558, 0x1F559, 0x1F55A, 0x1F55B, 0,       0,
    0,       0,       0,       0,       0,       0,       0,       0,       0,       0,       0,
    0,       0,       0,       0,       0,       0x232B,  0x2326,  0,       0x27A2,  0,       0,
    0,       0x27B2,  0,       0,       0,       0,       0,       0,       0,       0,       0,
    0,       0,       0x2794,  0,       0,       0,       0,       0,       0,       0x21E6,  0x21E8,
    0x21E7,  0x21E9,  0x2B04,  0x21F3,  0x2B01,  0x2B00,  0x2B03,  0x2B02,  0x25AD,  0x25AB,  0x2717,
    0x2713,  0x2612,  0x2611,  0,
};

// The character a code 0x20-0xFF of a symbol font stands for; 0 where there is none. LibreOffice
// writes a character of its OpenSymbol font as its Windows-1252 byte in the symbol area (U+F095,
// "\u61589", for the bullet U+2022).
char32_t symbolFontCharacter(SymbolFont font, unsigned code) {
    if (code < 0x20 || code > 0xFF) return 0;
    switch (font) {
    case SymbolFont::OpenSymbol: {
        const char32_t c = fromWindows1252(static_cast<unsigned char>(code));
        return c == 0xFFFD ? 0 : c;
    }
    case SymbolFont::Symbol:
        return kSymbolFont[code - 0x20];
    case SymbolFont::Wingdings:
        return kWingdingsFont[code - 0x20];
    case SymbolFont::None:
        break;
    }
    return 0;
}

// FontTable: the entries' character sets are noted, their names are no text. Object: an object's
// data are no text, its result is.
enum class Destination { Text, ColorTable, FontTable, Object, Skip };

struct GroupState {
    RtfCharFormat format;
    RtfAlignment alignment = RtfAlignment::Left;
    Destination destination = Destination::Text;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
    long font = -1;      // \fN; -1: the document's default font
    bool hidden = false; // \v
    bool note = false;   // in a footnote's text, which follows the document
};

// A font table entry: its code page (\cpgN where given, else its character set's), and whether
// it is a symbol font.
struct FontPage {
    int charset = 0;
    int explicitPage = 0;
    SymbolFont symbols = SymbolFont::None;
    int page() const { return explicitPage > 0 ? explicitPage : charset; }
};

// Groups whose text is no document text.
bool isSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {"stylesheet",
                                                    "info",
                                                    "pict",
                                                    "header",
                                                    "headerl",
                                                    "headerr",
                                                    "headerf",
                                                    "footer",
                                                    "footerl",
                                                    "footerr",
                                                    "footerf",
                                                    "listtable",
                                                    "listoverridetable",
                                                    "revtbl",
                                                    "rsidtbl",
                                                    "filetbl",
                                                    "themedata",
                                                    "colorschememapping",
                                                    "latentstyles",
                                                    "datastore",
                                                    "xmlnstbl",
                                                    "generator",
                                                    "fldinst",
                                                    "nonshppict",
                                                    "xe",
                                                    "tc",
                                                    "private",
                                                    "userprops",
                                                    "docvar",
                                                    "template",
                                                    "annotation",
                                                    "atnid"};
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) { m_doc.paragraphs.emplace_back(); }

    RtfDocument run() {
        while (m_pos < m_in.size() && !m_documentClosed) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                m_pendingSkip = 0;
                m_starred = false;
                openGroup();
                break;
            case '}':
                m_pendingSkip = 0;
                m_starred = false;
                closeGroup();
                break;
            case '\\':
                controlWord();
                break;
            case '\r':
            case '\n':
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
                m_starred = false;
                if (skipFallback()) break;
                if (c == '\t')
                    emit(U'\t');
                else
                    textByte(static_cast<unsigned char>(c), true);
                break;
            }
        }
        flushPending();
        // A closing \par leaves an empty paragraph that is no paragraph of the text.
        if (m_doc.paragraphs.size() > 1 && m_doc.paragraphs.back().runs.empty()) m_doc.paragraphs.pop_back();
        // The footnotes' texts follow the document, each starting a paragraph.
        for (RtfParagraph& p : m_notes.paragraphs)
            if (!p.runs.empty()) m_doc.paragraphs.push_back(std::move(p));
        return std::move(m_doc);
    }

private:
    GroupState& state() { return m_stack.back(); }

    void openGroup() {
        if (m_stack.size() >= kMaxDepth) {
            ++m_extraDepth;
            return;
        }
        m_stack.push_back(m_stack.back());
    }

    void closeGroup() {
        if (m_extraDepth > 0) {
            --m_extraDepth;
            return;
        }
        if (m_stack.size() <= 1) return;
        m_stack.pop_back();
        m_documentClosed = m_stack.size() == 1;
    }

    bool inText() { return state().destination == Destination::Text; }

    // Notes hidden content of the paragraph; true when the text is shown.
    bool shown() {
        if (!state().hidden) return true;
        m_paragraphHasHidden = true;
        return false;
    }

    // A byte of text, to be read in the code page in force; literal: written as itself (not as
    // \'hh or an escaped symbol), which only matters for the colour table's ';'.
    void textByte(unsigned char b, bool literal) {
        switch (state().destination) {
        case Destination::ColorTable:
            if (literal && b == ';') endColor();
            return;
        case Destination::FontTable:
            if (b != ';') {
                if (m_fontName.size() < 64) m_fontName += static_cast<char>(b);
            } else if (m_definingFont >= 0) {
                m_fonts[m_definingFont].symbols = symbolFontNamed(std::exchange(m_fontName, {}));
                forgetTextPage();
            }
            return;
        case Destination::Object:
        case Destination::Skip:
            return;
        case Destination::Text:
            break;
        }
        if (!shown()) return;
        if (m_leadPage) {
            // The second byte of a double-byte character, whether written as \'hh or as itself.
            CodePageDecoder& page = *std::exchange(m_leadPage, nullptr);
            flushSurrogate();
            const char32_t c = page.decode(m_leadByte, b);
            appendText(c);
            if (c == CodePageDecoder::kInvalid && b < 0x80) appendText(b); // no trail byte: itself
            return;
        }
        const SymbolFont symbols = currentSymbolFont();
        if (symbols == SymbolFont::Symbol || symbols == SymbolFont::Wingdings) {
            // The bytes of these fonts are their own characters.
            const char32_t c = symbolFontCharacter(symbols, b);
            emit(c ? c : b < 0x80 ? char32_t(b) : CodePageDecoder::kInvalid);
            return;
        }
        CodePageDecoder& page = textPage();
        if (page.isLeadByte(b)) {
            flushPending();
            m_leadPage = &page;
            m_leadByte = b;
            return;
        }
        emit(page.decode(b));
    }

    // A character of the text that is no byte of a code page.
    void emit(char32_t c) {
        if (!inText() || !shown()) return;
        flushPending();
        appendText(c);
    }

    // The text goes to the document, or in a footnote to the notes that follow it.
    RtfDocument& target() { return state().note ? m_notes : m_doc; }

    void appendText(char32_t c) {
        RtfParagraph& p = target().paragraphs.back();
        p.alignment = state().alignment; // the last text's group may close before the paragraph ends
        if (p.runs.empty() || !(p.runs.back().format == state().format))
            p.runs.push_back({{}, state().format});
        appendUtf8(p.runs.back().text, c);
    }

    void newParagraph() {
        if (!inText()) return;
        flushPending();
        // A paragraph of nothing but hidden content is hidden itself, mark and all.
        const bool hiddenMark = !shown();
        RtfParagraph& p = target().paragraphs.back();
        if (p.runs.empty() && (hiddenMark || m_paragraphHasHidden)) {
            m_paragraphHasHidden = false;
            return;
        }
        p.alignment = state().alignment;
        m_paragraphHasHidden = false;
        target().paragraphs.emplace_back();
    }

    // The fallback characters after \uN: true when c is one of them and is dropped.
    bool skipFallback() {
        if (m_pendingSkip == 0) return false;
        --m_pendingSkip;
        return true;
    }

    void unicode(long value) {
        if (value < 0) value += 65536;
        const char32_t c = static_cast<char32_t>(value);
        m_pendingSkip = state().unicodeSkip;
        if (!inText() || !shown()) return;
        if (c >= 0xF020 && c <= 0xF0FF) {
            // A symbol font's private-use code: the character it stands for, where there is one.
            if (const char32_t symbol = symbolFontCharacter(currentSymbolFont(), c - 0xF000)) {
                emit(symbol);
                return;
            }
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            flushPending();
            m_highSurrogate = c;
            return;
        }
        // The second half may come in another group: writers give each \uN a group of its own.
        if (c >= 0xDC00 && c <= 0xDFFF && m_highSurrogate) {
            const char32_t high = std::exchange(m_highSurrogate, 0);
            appendText(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
            return;
        }
        emit(c);
    }

    // A first byte or a high surrogate without its partner.
    void flushPending() {
        if (m_leadPage) {
            m_leadPage = nullptr;
            appendText(CodePageDecoder::kInvalid);
        }
        flushSurrogate();
    }

    void flushSurrogate() {
        if (!m_highSurrogate) return;
        m_highSurrogate = 0;
        appendText(0xFFFD);
    }

    // The page of the text's font, else the document's, else that of its character set; one
    // the machine has no converter for counts as not given.
    CodePageDecoder& textPage() {
        const long font = state().font >= 0 ? state().font : m_defaultFont;
        if (m_pageFont == font && m_page) return *m_page;
        m_pageFont = font;
        m_page = nullptr;
        m_symbols = SymbolFont::None;
        if (const auto it = m_fonts.find(font); font >= 0 && it != m_fonts.end()) {
            m_page = decoder(it->second.page());
            m_symbols = it->second.symbols;
        }
        if (!m_page) m_page = decoder(m_documentPage);
        if (!m_page) m_page = decoder(m_characterSetPage);
        if (!m_page) m_page = decoder(kWindows1252);
        return *m_page;
    }

    // The text's font again after the font table or the document's page changed.
    void forgetTextPage() { m_page = nullptr; }

    SymbolFont currentSymbolFont() {
        textPage();
        return m_symbols;
    }

    // A footnote's mark: its number in the text, and again where the note's text begins.
    void footnoteMark() {
        if (!state().note) {
            ++m_noteCount;
            m_markShown = true;
        }
        for (const char digit : std::to_string(m_noteCount))
            emit(static_cast<char32_t>(digit));
    }

    // A footnote begins: its text starts a paragraph of the notes. A note without a mark in the text
    // (one the writer marked with a character of its own) still counts.
    void startFootnote(GroupState& s) {
        if (!std::exchange(m_markShown, false)) ++m_noteCount;
        flushPending();
        s.destination = Destination::Text;
        s.note = true;
        if (m_notes.paragraphs.empty() || !m_notes.paragraphs.back().runs.empty())
            m_notes.paragraphs.emplace_back();
    }

    CodePageDecoder* decoder(int number) {
        if (number <= 0) return nullptr;
        auto [it, added] = m_decoders.try_emplace(number);
        if (added) it->second = CodePageDecoder::open(number);
        return it->second.get();
    }

    void endColor() {
        m_colors.push_back(m_colorSet ? std::optional<RtfColor>(m_color) : std::nullopt);
        m_color = {};
        m_colorSet = false;
    }

    std::optional<RtfColor> color(long index) const {
        return index >= 0 && static_cast<size_t>(index) < m_colors.size() ? m_colors[index] : std::nullopt;
    }

    void controlWord() {
        if (m_pos >= m_in.size()) return;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const size_t start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]) && m_pos - start < 32)
            ++m_pos;
        const std::string_view word = m_in.substr(start, m_pos - start);
        bool hasParam = false;
        long param = 0;
        if (m_pos < m_in.size() && (isDigit(m_in[m_pos]) || m_in[m_pos] == '-')) {
            const size_t numStart = m_pos;
            if (m_in[m_pos] == '-') ++m_pos;
            while (m_pos < m_in.size() && isDigit(m_in[m_pos]) && m_pos - numStart < 11)
                ++m_pos;
            const std::string number(m_in.substr(numStart, m_pos - numStart));
            hasParam = number != "-";
            param = hasParam ? std::strtol(number.c_str(), nullptr, 10) : 0;
        }
        if (m_pos < m_in.size() && m_in[m_pos] == ' ') ++m_pos; // the delimiting blank belongs to the word
        const bool starred = std::exchange(m_starred, false);
        if (word == "bin") {
            // Binary data follow: step over exactly as many bytes, whatever they hold.
            if (param > 0) m_pos += std::min(static_cast<size_t>(param), m_in.size() - m_pos);
            return;
        }
        if (word == "u" && hasParam) {
            unicode(param);
            return;
        }
        if (skipFallback()) return;
        // "\*" marks a destination that a reader which does not know it skips whole.
        if (!apply(word, hasParam, param) && starred) state().destination = Destination::Skip;
    }

    void controlSymbol(char c) {
        m_starred = c == '*';
        switch (c) {
        case '\'': {
            const int hi = m_pos < m_in.size() ? hexDigitValue(m_in[m_pos]) : -1;
            const int lo = m_pos + 1 < m_in.size() ? hexDigitValue(m_in[m_pos + 1]) : -1;
            if (hi < 0 || lo < 0) return;
            m_pos += 2;
            if (skipFallback()) return;
            textByte(static_cast<unsigned char>(hi * 16 + lo), false);
            return;
        }
        case '*':
            return;
        case '\r':
        case '\n':
            if (!skipFallback()) newParagraph();
            return;
        default:
            break;
        }
        if (skipFallback()) return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            textByte(static_cast<unsigned char>(c), false);
            return;
        case '~':
            emit(0x00A0);
            return;
        case '_':
            emit(0x2011);
            return;
        case '-': // an optional hyphen: shown only where a line breaks
        default:
            return;
        }
    }

    // Applies a control word; false when the reader does not know it.
    bool apply(std::string_view w, bool hasParam, long param) {
        GroupState& s = state();
        RtfCharFormat& f = s.format;
        const bool on = !hasParam || param != 0;
        if (isSkippedDestination(w)) {
            s.destination = Destination::Skip;
        } else if (w == "footnote") {
            if (s.destination == Destination::Text && !s.note) startFootnote(s);
        } else if (w == "chftn") {
            footnoteMark();
        } else if (w == "ftnstart") {
            if (hasParam) m_noteCount = std::clamp<long>(param, 1, 1000000) - 1;
        } else if (w == "fonttbl") {
            s.destination = Destination::FontTable;
        } else if (w == "object") {
            s.destination = Destination::Object;
        } else if (w == "result") {
            if (s.destination == Destination::Object) s.destination = Destination::Text;
        } else if (w == "rtf" || w == "field" || w == "fldrslt") {
            // A field shows its result (its instruction is skipped above).
        } else if (w == "ansi" || w == "mac" || w == "pc" || w == "pca") {
            m_characterSetPage = w == "ansi" ? kWindows1252 : w == "mac" ? 10000 : w == "pc" ? 437 : 850;
            forgetTextPage();
        } else if (w == "ansicpg") {
            m_documentPage = static_cast<int>(std::clamp<long>(param, 0, 65535));
            forgetTextPage();
        } else if (w == "deff") {
            m_defaultFont = param;
        } else if (w == "f") {
            if (s.destination == Destination::FontTable) {
                m_definingFont = param;
                m_fontName.clear();
            } else {
                s.font = param;
            }
        } else if (w == "fcharset") {
            if (s.destination == Destination::FontTable)
                m_fonts[m_definingFont].charset = codePageOfCharset(param);
            forgetTextPage();
        } else if (w == "cpg") {
            if (s.destination == Destination::FontTable)
                m_fonts[m_definingFont].explicitPage = static_cast<int>(std::clamp<long>(param, 0, 65535));
            forgetTextPage();
        } else if (w == "colortbl") {
            s.destination = Destination::ColorTable;
            m_colors.clear();
        } else if (w == "red" || w == "green" || w == "blue") {
            if (s.destination != Destination::ColorTable) return true;
            const auto v = static_cast<std::uint8_t>(std::clamp<long>(param, 0, 255));
            (w == "red" ? m_color.red : w == "green" ? m_color.green : m_color.blue) = v;
            m_colorSet = true;
        } else if (w == "par" || w == "page" || w == "sect" || w == "row") {
            newParagraph();
        } else if (w == "pard") {
            s.alignment = RtfAlignment::Left;
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            s.alignment = w == "qc"   ? RtfAlignment::Center
                          : w == "qr" ? RtfAlignment::Right
                          : w == "qj" ? RtfAlignment::Justify
                                      : RtfAlignment::Left;
        } else if (w == "plain") {
            f = RtfCharFormat{};
            s.font = -1;
            s.hidden = false;
        } else if (w == "b") {
            f.bold = on;
        } else if (w == "i") {
            f.italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth" ||
                   w == "ulwave") {
            f.underline = on;
        } else if (w == "ulnone") {
            f.underline = false;
        } else if (w == "strike") {
            f.strike = on;
        } else if (w == "caps") {
            f.allCaps = on;
        } else if (w == "scaps") {
            f.smallCaps = on;
        } else if (w == "v") {
            s.hidden = on;
        } else if (w == "super" || w == "up") {
            // \upN raises by N half points (6 without N); shown as superscript, \up0 is the baseline.
            f.vertical = on ? RtfVerticalAlignment::Superscript : RtfVerticalAlignment::Baseline;
        } else if (w == "sub" || w == "dn") {
            f.vertical = on ? RtfVerticalAlignment::Subscript : RtfVerticalAlignment::Baseline;
        } else if (w == "nosupersub") {
            f.vertical = RtfVerticalAlignment::Baseline;
        } else if (w == "fs") {
            if (hasParam && param > 0) f.halfPoints = static_cast<int>(std::min<long>(param, 3276));
        } else if (w == "cf") {
            f.color = color(param);
        } else if (w == "highlight" || w == "cb") {
            f.background = color(param);
        } else if (w == "uc") {
            s.unicodeSkip = static_cast<int>(std::clamp<long>(param, 0, 16));
        } else if (w == "line") {
            emit(U'\n');
        } else if (w == "tab" || w == "cell") {
            emit(U'\t');
        } else if (w == "emdash") {
            emit(0x2014);
        } else if (w == "endash") {
            emit(0x2013);
        } else if (w == "bullet") {
            emit(0x2022);
        } else if (w == "lquote") {
            emit(0x2018);
        } else if (w == "rquote") {
            emit(0x2019);
        } else if (w == "ldblquote") {
            emit(0x201C);
        } else if (w == "rdblquote") {
            emit(0x201D);
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            emit(U' ');
        } else {
            return false;
        }
        return true;
    }

    std::string_view m_in;
    size_t m_pos = 0;
    std::vector<GroupState> m_stack{GroupState{}};
    size_t m_extraDepth = 0;
    bool m_documentClosed = false; // the outermost group has ended
    bool m_starred = false;        // "\*" came just before
    int m_pendingSkip = 0;
    char32_t m_highSurrogate = 0;
    CodePageDecoder* m_leadPage = nullptr; // a double-byte character's first byte waits in that page
    unsigned char m_leadByte = 0;
    bool m_paragraphHasHidden = false;
    int m_characterSetPage = kWindows1252; // \ansi, \mac, \pc, \pca
    int m_documentPage = 0;                // \ansicpgN
    long m_defaultFont = -1;               // \deffN
    long m_definingFont = -1;              // the font table entry being read
    std::map<long, FontPage> m_fonts;
    std::string m_fontName;                  // the name of the font table entry, up to its ';'
    long m_pageFont = -1;                    // the font m_page was looked up for
    CodePageDecoder* m_page = nullptr;       // none: look it up again
    SymbolFont m_symbols = SymbolFont::None; // the symbol font m_pageFont is, if any
    long m_noteCount = 0;                    // footnotes so far (\chftn shows the number)
    bool m_markShown = false;                // a mark in the text waits for its footnote
    RtfDocument m_notes;                     // the footnotes' paragraphs
    std::map<int, std::unique_ptr<CodePageDecoder>> m_decoders; // null: no converter for that page
    std::vector<std::optional<RtfColor>> m_colors;
    RtfColor m_color;
    bool m_colorSet = false;
    RtfDocument m_doc;
};

} // namespace

bool looksLikeRtf(std::string_view bytes) {
    return bytes.starts_with("{\\rtf");
}

RtfDocument readRtf(std::string_view bytes) {
    return Reader(bytes).run();
}
