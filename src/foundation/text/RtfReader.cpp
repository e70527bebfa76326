#include "foundation/text/RtfReader.h"

#include "foundation/text/Utf8Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Deeper groups than this are read without their own state (they share their parent's), so that
// a file of nothing but braces cannot take the memory.
constexpr size_t kMaxDepth = 256;

// Windows-1252 at 0x80-0x9F; the other bytes are Latin-1. Unassigned bytes give U+FFFD.
char32_t fromWindows1252(unsigned char b) {
    static constexpr std::array<char16_t, 32> k80 = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return b >= 0x80 && b <= 0x9F ? k80[b - 0x80] : char32_t(b);
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class Destination { Text, ColorTable, Skip };

struct GroupState {
    RtfCharFormat format;
    RtfAlignment alignment = RtfAlignment::Left;
    Destination destination = Destination::Text;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
};

// Groups whose text is no document text.
bool isSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {"fonttbl",
                                                    "stylesheet",
                                                    "info",
                                                    "pict",
                                                    "object",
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
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                m_pendingSkip = 0;
                openGroup();
                break;
            case '}':
                m_pendingSkip = 0;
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
                if (skipFallback()) break;
                character(c == '\t' ? U'\t' : fromWindows1252(static_cast<unsigned char>(c)), c);
                break;
            }
        }
        flushSurrogate();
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
        flushSurrogate();
        if (m_stack.size() > 1) m_stack.pop_back();
    }

    // A character of the text, or of the colour table; raw: the byte as written (for ';').
    void character(char32_t c, char raw = 0) {
        switch (state().destination) {
        case Destination::Skip:
            return;
        case Destination::ColorTable:
            if (raw == ';') endColor();
            return;
        case Destination::Text:
            flushSurrogate();
            appendText(c);
            return;
        }
    }

    void appendText(char32_t c) {
        RtfParagraph& p = m_doc.paragraphs.back();
        p.alignment = state().alignment; // the last text's group may close before the paragraph ends
        if (p.runs.empty() || !(p.runs.back().format == state().format))
            p.runs.push_back({{}, state().format});
        appendUtf8(p.runs.back().text, c);
    }

    void finishParagraph() { m_doc.paragraphs.back().alignment = state().alignment; }

    void newParagraph() {
        if (state().destination != Destination::Text) return;
        flushSurrogate();
        finishParagraph();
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
        if (state().destination != Destination::Text) return;
        if (c >= 0xD800 && c <= 0xDBFF) {
            flushSurrogate();
            m_highSurrogate = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF && m_highSurrogate) {
            const char32_t high = m_highSurrogate;
            m_highSurrogate = 0;
            appendText(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
            return;
        }
        flushSurrogate();
        appendText(c);
    }

    // A high surrogate without its partner.
    void flushSurrogate() {
        if (!m_highSurrogate) return;
        m_highSurrogate = 0;
        appendText(0xFFFD);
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
        if (word == "bin") {
            // Binary data follow: step over them, whatever they hold.
            m_pos =
                param > 0 && static_cast<size_t>(param) < m_in.size() - m_pos ? m_pos + param : m_in.size();
            return;
        }
        if (word == "u" && hasParam) {
            unicode(param);
            return;
        }
        if (skipFallback()) return;
        apply(word, hasParam, param);
    }

    void controlSymbol(char c) {
        switch (c) {
        case '\'': {
            const int hi = m_pos < m_in.size() ? hexDigitValue(m_in[m_pos]) : -1;
            const int lo = m_pos + 1 < m_in.size() ? hexDigitValue(m_in[m_pos + 1]) : -1;
            if (hi < 0 || lo < 0) return;
            m_pos += 2;
            if (skipFallback()) return;
            character(fromWindows1252(static_cast<unsigned char>(hi * 16 + lo)));
            return;
        }
        case '*':
            // An optional destination: none of them holds document text.
            state().destination = Destination::Skip;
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
            character(static_cast<unsigned char>(c));
            return;
        case '~':
            character(0x00A0);
            return;
        case '_':
            character(0x2011);
            return;
        case '-': // an optional hyphen: shown only where a line breaks
        default:
            return;
        }
    }

    void apply(std::string_view w, bool hasParam, long param) {
        GroupState& s = state();
        RtfCharFormat& f = s.format;
        const bool on = !hasParam || param != 0;
        if (isSkippedDestination(w)) {
            s.destination = Destination::Skip;
        } else if (w == "colortbl") {
            s.destination = Destination::ColorTable;
            m_colors.clear();
        } else if (w == "red" || w == "green" || w == "blue") {
            if (s.destination != Destination::ColorTable) return;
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
        } else if (w == "fs") {
            if (hasParam && param > 0) f.halfPoints = static_cast<int>(std::min<long>(param, 3276));
        } else if (w == "cf") {
            f.color = color(param);
        } else if (w == "highlight" || w == "cb") {
            f.background = color(param);
        } else if (w == "uc") {
            s.unicodeSkip = static_cast<int>(std::clamp<long>(param, 0, 16));
        } else if (w == "line") {
            character(U'\n');
        } else if (w == "tab" || w == "cell") {
            character(U'\t');
        } else if (w == "emdash") {
            character(0x2014);
        } else if (w == "endash") {
            character(0x2013);
        } else if (w == "bullet") {
            character(0x2022);
        } else if (w == "lquote") {
            character(0x2018);
        } else if (w == "rquote") {
            character(0x2019);
        } else if (w == "ldblquote") {
            character(0x201C);
        } else if (w == "rdblquote") {
            character(0x201D);
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            character(U' ');
        }
    }

    std::string_view m_in;
    size_t m_pos = 0;
    std::vector<GroupState> m_stack{GroupState{}};
    size_t m_extraDepth = 0;
    int m_pendingSkip = 0;
    char32_t m_highSurrogate = 0;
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
