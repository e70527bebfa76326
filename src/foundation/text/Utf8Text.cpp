#include "foundation/text/Utf8Text.h"

#include "foundation/text/CodePage.h"

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + need > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < need; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return need;
}

bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const size_t n = utf8SequenceLength(text, i);
        i += n > 0 ? n : 1;
    }
    return count;
}

std::string utf8FromBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t n = utf8SequenceLength(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            auto c = static_cast<unsigned char>(bytes[i++]);
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

std::string utf8FromUtf16(std::string_view bytes, bool bigEndian, bool cut) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    const size_t end = bytes.size() & ~size_t(1);
    for (size_t i = 0; i < end; i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 4 <= end && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            } else if (cut && i + 2 >= end) {
                break; // the pair's second half lies beyond the cut
            }
        }
        appendUtf8(out, c);
    }
    if (!cut && end != bytes.size()) appendUtf8(out, 0xFFFD); // an odd last byte
    return out;
}

std::string utf8FromUtf32(std::string_view bytes, bool bigEndian, bool cut) {
    std::string out;
    out.reserve(bytes.size());
    const size_t end = bytes.size() & ~size_t(3);
    for (size_t i = 0; i < end; i += 4) {
        char32_t c = 0;
        for (size_t k = 0; k < 4; ++k)
            c |= char32_t(static_cast<unsigned char>(bytes[i + k])) << (bigEndian ? 8 * (3 - k) : 8 * k);
        appendUtf8(out, c); // a surrogate or a value beyond Unicode becomes U+FFFD
    }
    if (!cut && end != bytes.size()) appendUtf8(out, 0xFFFD); // a last unit cut short
    return out;
}

} // namespace

std::string textFromFileBytes(std::string_view bytes, bool cut) {
    // UTF-32LE first: its mark starts with UTF-16LE's.
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        return utf8FromUtf32(bytes.substr(4), false, cut);
    if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return utf8FromUtf32(bytes.substr(4), true, cut);
    if (bytes.starts_with("\xFF\xFE")) return utf8FromUtf16(bytes.substr(2), false, cut);
    if (bytes.starts_with("\xFE\xFF")) return utf8FromUtf16(bytes.substr(2), true, cut);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (cut) {
        // A lead byte in the last three bytes whose sequence runs past the end was cut off.
        for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if (c < 0x80) break;
            if (c >= 0xC0) {
                const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (need > back) bytes.remove_suffix(back);
                break;
            }
        }
    }
    if (isValidUtf8(bytes)) return std::string(bytes);
    // Not UTF-8: the text of a Windows machine, in its most common page.
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes)
        appendUtf8(out, fromWindows1252(static_cast<unsigned char>(c)));
    return out;
}
