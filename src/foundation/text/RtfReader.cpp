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
};

// A font table entry's code page: \cpgN where given, else its character set's.
struct FontPage {
    int charset = 0;
    int explicitPage = 0;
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
                                                    "footnote",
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
        if (b < 0x80) {
            emit(b);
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

    void appendText(char32_t c) {
        RtfParagraph& p = m_doc.paragraphs.back();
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
        RtfParagraph& p = m_doc.paragraphs.back();
        if (p.runs.empty() && (hiddenMark || m_paragraphHasHidden)) {
            m_paragraphHasHidden = false;
            return;
        }
        p.alignment = state().alignment;
        m_paragraphHasHidden = false;
        m_doc.paragraphs.emplace_back();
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
        if (const auto it = m_fonts.find(font); font >= 0 && it != m_fonts.end())
            if (CodePageDecoder* page = decoder(it->second.page())) return *page;
        if (CodePageDecoder* page = decoder(m_documentPage)) return *page;
        if (CodePageDecoder* page = decoder(m_characterSetPage)) return *page;
        return *decoder(kWindows1252);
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
        } else if (w == "ansicpg") {
            m_documentPage = static_cast<int>(std::clamp<long>(param, 0, 65535));
        } else if (w == "deff") {
            m_defaultFont = param;
        } else if (w == "f") {
            if (s.destination == Destination::FontTable)
                m_definingFont = param;
            else
                s.font = param;
        } else if (w == "fcharset") {
            if (s.destination == Destination::FontTable)
                m_fonts[m_definingFont].charset = codePageOfCharset(param);
        } else if (w == "cpg") {
            if (s.destination == Destination::FontTable)
                m_fonts[m_definingFont].explicitPage = static_cast<int>(std::clamp<long>(param, 0, 65535));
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
