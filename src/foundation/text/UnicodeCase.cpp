/*
 * Maps code points to lower case or case-folded form by binary search over range tables, and uses
 * that to fold or compare UTF-8 texts. decode turns UTF-8 into code points and gives each invalid
 * byte a value above every code point. lowerOf and simpleCaseFold check ASCII first and search
 * their table only for other code points. caseFolded re-encodes each folded code point, and
 * compareLowerCase skips decoding while both bytes are ASCII.
 */
#include "foundation/text/UnicodeCase.h"

#include "foundation/text/Utf8Text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// A run of code points where every stride-th one from first maps by adding delta: with first 0x100
// and stride 2, 0x102 maps and 0x101 stays.
struct CaseRange {
    char32_t first, last;
    std::int32_t delta;
    std::uint32_t stride;
};

#include "foundation/text/UnicodeCaseTables.inc"

// upper_bound needs the table sorted by first; the range before it is the last one starting at or
// below c.
template <std::size_t N> char32_t mapped(const CaseRange (&table)[N], char32_t c) {
    auto it = std::upper_bound(std::begin(table), std::end(table), c,
                               [](char32_t v, const CaseRange& r) { return v < r.first; });
    if (it == std::begin(table)) return c;
    const CaseRange& r = *std::prev(it);
    if (c > r.last || (c - r.first) % r.stride != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + r.delta);
}

// Where a stray byte orders: after every code point.
constexpr char32_t kStrayByte = 0x110000;

// The code point at i, moving i past it. A byte of no valid sequence gives kStrayByte + byte, and
// *stray is set.
char32_t decode(std::string_view s, std::size_t& i, bool* stray = nullptr) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    const std::size_t len = utf8SequenceLength(s, i);
    if (len == 0) {
        ++i;
        if (stray) *stray = true;
        return kStrayByte + b0;
    }
    // The lead byte's bits below its length marker, then six bits of each continuation byte.
    char32_t c = len == 1 ? b0 : b0 & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k)
        c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    i += len;
    return c;
}

// Stray values return unchanged, so they still order after every code point.
char32_t lowerOf(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return c >= kStrayByte ? c : mapped(kLowerCase, c);
}

} // namespace

char32_t simpleLowerCase(char32_t c) {
    return c < 0x110000 ? lowerOf(c) : c;
}

char32_t simpleCaseFold(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return c < 0x110000 ? mapped(kCaseFold, c) : c;
}

std::string caseFolded(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        bool stray = false;
        const char32_t c = decode(utf8, i, &stray);
        // The stray byte is copied raw, since appendUtf8 would turn kStrayByte plus the byte into
        // U+FFFD.
        if (stray)
            out += utf8[start];
        else
            appendUtf8(out, simpleCaseFold(c));
    }
    return out;
}

int compareLowerCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        char32_t la, lb;
        if ((ca | cb) < 0x80) { // both ASCII: the common case, no decoding
            la = ca >= 'A' && ca <= 'Z' ? ca + 32u : ca;
            lb = cb >= 'A' && cb <= 'Z' ? cb + 32u : cb;
            ++i, ++j;
        } else {
            // When only one side is ASCII, decode reads that side's single byte too.
            la = lowerOf(decode(a, i));
            lb = lowerOf(decode(b, j));
        }
        if (la != lb) return la < lb ? -1 : 1;
    }
    // A text that is a prefix of the other sorts first: "ab" against "abc" gives -1.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}
