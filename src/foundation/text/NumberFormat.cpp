#include "foundation/text/NumberFormat.h"

#include "foundation/text/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

using numbermask_detail::Layout;
using numbermask_detail::Section;

namespace {

// The program's separators, one per program: set once at start-up on the main thread before any
// other thread runs, then only read, from any thread.
NumberSeparators g_programSeparators;

// Decimals worked out exactly; "0" placeholders beyond them show 0.
constexpr int kMaxDecimals = 100;

// One token of a section: a quoted text, an escaped byte, a "*" marker or any other single byte.
enum class TokenKind { Byte, Quoted, Escaped, Marker };
struct Token {
    TokenKind kind;
    std::uint32_t pos;     // where the token starts in the mask
    std::string_view text; // what the token shows when it is taken as text
    bool inArea;           // inside the mask area (always true in a section without markers)
};

class Lexer {
public:
    Lexer(std::string_view mask, const Section& s)
        : m_mask(mask), m_i(s.begin), m_end(s.end), m_inArea(!s.markers) {}
    Lexer(std::string_view mask, std::uint32_t begin, std::uint32_t end)
        : m_mask(mask), m_i(begin), m_end(end), m_inArea(true) {}

    bool next(Token& t) {
        if (m_i >= m_end) return false;
        t.pos = m_i;
        t.inArea = m_inArea;
        char c = m_mask[m_i];
        if (c == '"') {
            std::uint32_t close = m_i + 1;
            while (close < m_end && m_mask[close] != '"')
                ++close;
            t.kind = TokenKind::Quoted;
            t.text = m_mask.substr(m_i + 1, close - m_i - 1);
            m_i = close < m_end ? close + 1 : m_end;
        } else if (c == '\\') {
            t.kind = TokenKind::Escaped;
            t.text = m_i + 1 < m_end ? m_mask.substr(m_i + 1, 1) : std::string_view();
            m_i = m_i + 1 < m_end ? m_i + 2 : m_end;
        } else if (c == '*') {
            t.kind = TokenKind::Marker;
            t.text = {};
            m_inArea = !m_inArea;
            ++m_i;
        } else {
            t.kind = TokenKind::Byte;
            t.text = m_mask.substr(m_i, 1);
            ++m_i;
        }
        return true;
    }

private:
    std::string_view m_mask;
    std::uint32_t m_i, m_end;
    bool m_inArea;
};

bool isPlaceholder(char c) {
    return c == '#' || c == '0';
}

Section parseSection(std::string_view mask, std::uint32_t begin, std::uint32_t end) {
    Section s;
    s.begin = begin;
    s.end = end;
    s.fieldBegin = s.fieldEnd = end;
    Token t;
    for (Lexer lx(mask, begin, end); lx.next(t);)
        if (t.kind == TokenKind::Marker) s.markers = true;

    // The digit field runs from the first placeholder (or a decimal point just before it) to the
    // last placeholder.
    std::uint32_t first = end, lastEnd = end, pointBefore = end;
    for (Lexer lx(mask, s); lx.next(t);) {
        if (t.kind != TokenKind::Byte || !t.inArea) continue;
        char c = mask[t.pos];
        if (isPlaceholder(c)) {
            if (first == end) first = t.pos;
            lastEnd = t.pos + 1;
        } else if (c == '.' && first == end && pointBefore == end) {
            pointBefore = t.pos;
        }
    }
    if (first == end) return s;
    s.fieldBegin = pointBefore < first ? pointBefore : first;
    s.fieldEnd = lastEnd;

    int intCount = 0, firstZero = -1, fracCount = 0, lastZero = -1;
    bool point = false;
    for (Lexer lx(mask, s); lx.next(t);) {
        if (t.kind != TokenKind::Byte || !t.inArea || t.pos < s.fieldBegin || t.pos >= s.fieldEnd) continue;
        char c = mask[t.pos];
        if (isPlaceholder(c)) {
            if (!point) {
                if (c == '0' && firstZero < 0) firstZero = intCount;
                ++intCount;
            } else {
                if (c == '0') lastZero = fracCount;
                ++fracCount;
            }
        } else if (c == '.') {
            point = true;
        } else if (c == ',' && !point) {
            s.grouping = true;
        }
    }
    s.intCount = static_cast<std::uint16_t>(intCount);
    s.minInt = static_cast<std::uint16_t>(firstZero < 0 ? 0 : intCount - firstZero);
    s.fracCount = static_cast<std::uint16_t>(fracCount);
    s.minFrac = static_cast<std::uint16_t>(lastZero + 1);
    return s;
}

// The section a value of this sign is shown with; nullptr when the value shows the empty text.
// minus: the value is negative and its section has no negative form of its own.
const Section* chooseSection(const Layout& layout, int sign, bool& minus) {
    minus = false;
    const Section* s = &layout.sections[0];
    if (sign < 0) {
        if (layout.count >= 2)
            s = &layout.sections[1];
        else
            minus = true;
    } else if (sign == 0 && layout.count >= 3) {
        s = &layout.sections[2];
    }
    return s->begin == s->end ? nullptr : s;
}

void appendToken(std::string& out, const Token& t) {
    if (t.kind != TokenKind::Marker) out += t.text;
}

void appendSectionText(std::string& out, std::string_view mask, const Section& s) {
    Token t;
    for (Lexer lx(mask, s.begin, s.end); lx.next(t);)
        appendToken(out, t);
}

// The section a value of this sign is shown with when it has digit places. Otherwise nullptr, and
// text holds what shows instead: the section's own text, or nothing for the empty text.
const Section* digitSection(const Layout& layout, std::string_view mask, int sign, bool& minus,
                            std::string& text) {
    const Section* s = chooseSection(layout, sign, minus);
    if (s == nullptr || s->hasDigits()) return s;
    appendSectionText(text, mask, *s);
    return nullptr;
}

// The integer digits with `pad` zeros in front of them.
struct IntDigits {
    std::string_view digits;
    std::size_t pad;
    std::size_t size() const { return digits.size() + pad; }
    char at(std::size_t k) const { return k < pad ? '0' : digits[k - pad]; }
};

// Shows rounded digits in a section. intDigits: the whole part (leading zeros allowed);
// fracDigits: the decimals, at least as many as the section shows (missing ones count as 0).
std::string renderNumber(std::string_view mask, const Section& s, bool minus, std::string_view intDigits,
                         std::string_view fracDigits, const NumberSeparators& seps) {
    while (!intDigits.empty() && intDigits.front() == '0')
        intDigits.remove_prefix(1);
    std::size_t fracLimit = std::min<std::size_t>(s.fracCount, fracDigits.size());
    std::size_t shownFrac = s.minFrac;
    bool allZero = intDigits.empty();
    for (std::size_t f = 0; f < fracLimit; ++f) {
        if (fracDigits[f] != '0') {
            allZero = false;
            if (f + 1 > shownFrac) shownFrac = f + 1;
        }
    }
    if (allZero) minus = false; // a negative value rounded to zero shows no minus sign

    IntDigits ints{intDigits, intDigits.size() < s.minInt ? s.minInt - intDigits.size() : 0};
    const std::size_t n = ints.size();

    std::string out;
    out.reserve(s.end - s.begin + n / 3 * seps.grouping.size() + n + 8);
    if (minus) out += '-';
    auto emitDigit = [&](std::size_t k) {
        out += ints.at(k);
        std::size_t fromRight = n - 1 - k;
        if (s.grouping && fromRight > 0 && fromRight % 3 == 0) out += seps.grouping;
    };

    std::size_t intIdx = 0, fracIdx = 0;
    bool point = false;
    Token t;
    for (Lexer lx(mask, s); lx.next(t);) {
        bool inField = t.kind == TokenKind::Byte && t.inArea && t.pos >= s.fieldBegin && t.pos < s.fieldEnd;
        if (!inField) {
            appendToken(out, t);
            continue;
        }
        char c = mask[t.pos];
        if (isPlaceholder(c)) {
            if (!point) {
                // Placeholders are filled from the right; the first one also takes every digit
                // that has no placeholder of its own.
                std::size_t j = intIdx++;
                std::size_t fromRight = s.intCount - 1 - j;
                if (j == 0) {
                    for (std::size_t k = 0; k + fromRight < n; ++k)
                        emitDigit(k);
                } else if (fromRight < n) {
                    emitDigit(n - 1 - fromRight);
                }
            } else {
                std::size_t f = fracIdx++;
                if (f < shownFrac) out += f < fracDigits.size() ? fracDigits[f] : '0';
            }
        } else if (c == '.' && !point) {
            if (s.intCount == 0)
                for (std::size_t k = 0; k < n; ++k)
                    emitDigit(k);
            out += seps.decimal;
            point = true;
        } else if (c == ',' && !point) {
            // grouping flag only
        } else {
            out += c;
        }
    }
    return out;
}

std::string generalWhole(bool negative, std::uint64_t magnitude) {
    char buf[24];
    char* p = buf;
    if (negative && magnitude != 0) *p++ = '-';
    auto r = std::to_chars(p, buf + sizeof buf, magnitude);
    return std::string(buf, r.ptr);
}

std::string generalDouble(double value, const NumberSeparators& seps) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string out;
    for (const char* p = buf; p != r.ptr; ++p) {
        if (*p == '.')
            out += seps.decimal;
        else
            out += *p;
    }
    return out;
}

std::string formatDouble(const Layout& layout, std::string_view mask, double value,
                         const NumberSeparators& seps) {
    if (!std::isfinite(value)) return {};
    if (layout.count == 0) return generalDouble(value, seps);
    int sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
    bool minus = false;
    std::string text;
    const Section* s = digitSection(layout, mask, sign, minus, text);
    if (s == nullptr) return text;
    double a = std::fabs(value);
    if (a < 18446744073709551616.0 && a == std::floor(a)) {
        char ib[24];
        auto r = std::to_chars(ib, ib + sizeof ib, static_cast<std::uint64_t>(a));
        return renderNumber(mask, *s, minus, std::string_view(ib, r.ptr - ib), {}, seps);
    }

    // Exact decimal digits of the binary value, far enough beyond the shown decimals that a value
    // which is not exactly halfway cannot look halfway (2F+20 digits suffice for any double).
    const int decimals = std::min<int>(s->fracCount, kMaxDecimals);
    const int precision = 2 * decimals + 20;
    char buf[640];
    auto r = std::to_chars(buf + 1, buf + sizeof buf, a, std::chars_format::fixed, precision);
    buf[0] = '0'; // room for a carry
    char* dot = buf + 1;
    while (dot != r.ptr && *dot != '.')
        ++dot;
    // Drop the point so that the whole part and the shown decimals are one run of digits.
    char* frac = dot + 1;
    std::size_t intLen = static_cast<std::size_t>(dot - buf); // carry slot included
    for (int f = 0; f < decimals; ++f)
        dot[f] = frac[f];
    char* last = dot + decimals; // one past the shown digits; frac[decimals] is the next digit
    if (frac[decimals] >= '5') { // half away from zero on the magnitude
        char* p = last - 1;
        while (*p == '9')
            *p-- = '0';
        ++*p;
    }
    return renderNumber(mask, *s, minus, std::string_view(buf, intLen),
                        std::string_view(buf + intLen, static_cast<std::size_t>(decimals)), seps);
}

} // namespace

NumberSeparators separatorsFromLocaleFacts(std::string_view thousands, std::string_view radix) {
    NumberSeparators s;
    if (!thousands.empty()) s.grouping = utf8FromBytes(thousands);
    if (!radix.empty()) s.decimal = utf8FromBytes(radix);
    return s;
}

NumberSeparators localeSeparators() {
    locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return {};
    const char* thousands = ::nl_langinfo_l(THOUSEP, loc);
    const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
    NumberSeparators s = separatorsFromLocaleFacts(thousands ? thousands : "", radix ? radix : "");
    ::freelocale(loc);
    return s;
}

void setProgramSeparators(const NumberSeparators& separators) {
    g_programSeparators = separators;
}

const NumberSeparators& programSeparators() {
    return g_programSeparators;
}

namespace numbermask_detail {

Layout parseMask(std::string_view mask) {
    Layout layout;
    if (mask.empty()) return layout;
    const auto n = static_cast<std::uint32_t>(mask.size());
    std::uint32_t start = 0, i = 0;
    while (i < n && layout.count < 4) {
        char c = mask[i];
        if (c == '"') {
            ++i;
            while (i < n && mask[i] != '"')
                ++i;
        } else if (c == '\\') {
            ++i;
        } else if (c == ';') {
            layout.sections[layout.count++] = parseSection(mask, start, i);
            start = i + 1;
        }
        ++i;
    }
    if (layout.count < 4) layout.sections[layout.count++] = parseSection(mask, start, n);
    return layout;
}

std::string formatWhole(const Layout& layout, std::string_view mask, bool negative, std::uint64_t magnitude,
                        const NumberSeparators& seps) {
    if (layout.count == 0) return generalWhole(negative, magnitude);
    int sign = magnitude == 0 ? 0 : (negative ? -1 : 1);
    bool minus = false;
    std::string text;
    const Section* s = digitSection(layout, mask, sign, minus, text);
    if (s == nullptr) return text;
    char ib[24];
    auto r = std::to_chars(ib, ib + sizeof ib, magnitude);
    return renderNumber(mask, *s, minus, std::string_view(ib, r.ptr - ib), {}, seps);
}

} // namespace numbermask_detail

NumberMask::NumberMask(std::string_view mask)
    : m_text(mask), m_layout(numbermask_detail::parseMask(m_text)) {}

std::string NumberMask::format(double value, const NumberSeparators& separators) const {
    return formatDouble(m_layout, m_text, value, separators);
}

std::string NumberMask::formatBinaryFraction(std::int64_t value, int shift,
                                             const NumberSeparators& seps) const {
    if (shift == 0) return format(value, seps);
    if (shift < 0 || shift > 62 || m_layout.count == 0)
        return format(std::ldexp(static_cast<double>(value), -shift), seps);
    int sign = value == 0 ? 0 : (value < 0 ? -1 : 1);
    bool minus = false;
    std::string text;
    const Section* s = digitSection(m_layout, m_text, sign, minus, text);
    if (s == nullptr) return text;
    const int decimals = s->fracCount;
    if (decimals > 18) return format(std::ldexp(static_cast<double>(value), -shift), seps);

    // magnitude * 10^decimals / 2^shift, rounded half away from zero, in 128 bits: exact.
    unsigned __int128 scaled = magnitudeOf(value);
    for (int d = 0; d < decimals; ++d)
        scaled *= 10;
    scaled = (scaled + (static_cast<unsigned __int128>(1) << (shift - 1))) >> shift;

    char buf[64];
    char* end = buf + sizeof buf;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(scaled % 10));
        scaled /= 10;
    } while (scaled != 0);
    while (end - p < decimals + 1)
        *--p = '0';
    std::string_view digits(p, static_cast<std::size_t>(end - p));
    std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    return renderNumber(m_text, *s, minus, digits.substr(0, intLen), digits.substr(intLen), seps);
}

std::string NumberMask::formatEmpty() const {
    std::string out;
    if (m_layout.count >= 4) appendSectionText(out, m_text, m_layout.sections[3]);
    return out;
}

std::string formatNumber(double value, std::string_view mask, const NumberSeparators& separators) {
    return formatDouble(numbermask_detail::parseMask(mask), mask, value, separators);
}

double roundHalfEven2(double x) {
    if (!std::isfinite(x)) return x;
    const double p = x * 100.0;
    if (std::fabs(p) >= 4503599627370496.0) return x; // 2^52: no hundredths left to round
    const double err = std::fma(x, 100.0, -p);        // exact: x*100 - p
    double n = std::nearbyint(p);                     // ties to even (default rounding mode)
    // p may be exactly halfway only because x*100 was rounded; the exact product then decides.
    if (p - std::floor(p) == 0.5 && err != 0.0) n = err > 0.0 ? p + 0.5 : p - 0.5;
    return n / 100.0;
}
