#include "foundation/text/Utf8Text.h"

#include "foundation/text/CodePage.h"
#include "foundation/text/EncodingDetection.h"

#include <algorithm>
#include <memory>
#include <optional>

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

// The byte order of UTF-16 without a byte-order mark, where its zero bytes show it (see
// textFromFileBytes); none where they do not.
std::optional<bool> utf16ByteOrderByZeros(std::string_view bytes) {
    const size_t units = bytes.size() / 2;
    size_t zeros[2] = {0, 0}; // zero bytes at even and at odd offsets
    size_t low[2] = {0, 0};   // units whose high byte is below 0x20, if that side is the high one
    for (size_t i = 0; i < units; ++i) {
        const auto even = static_cast<unsigned char>(bytes[2 * i]),
                   odd = static_cast<unsigned char>(bytes[2 * i + 1]);
        if (even == 0 && odd == 0) return std::nullopt;
        zeros[0] += even == 0;
        zeros[1] += odd == 0;
        low[0] += even < 0x20;
        low[1] += odd < 0x20;
    }
    for (const bool bigEndian : {true, false}) {
        const size_t high = bigEndian ? 0 : 1;
        if (zeros[high] > 0 && zeros[1 - high] * 8 <= zeros[high] && low[high] * 2 > units) return bigEndian;
    }
    return std::nullopt;
}

// True for seven-bit text that switches to a double-byte character set with an escape sequence:
// Japanese, Korean or Chinese mail and news as ISO-2022 writes them (ESC '$').
bool isIso2022(std::string_view bytes) {
    return bytes.find("\x1B$") != std::string_view::npos &&
           std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// True when a text that is not valid UTF-8 throughout is UTF-8 with a few stray bytes: it has
// characters of more than one byte, and not fewer than stray bytes.
bool isUtf8WithStrayBytes(std::string_view bytes) {
    size_t sequences = 0, stray = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = utf8SequenceLength(bytes, i);
        sequences += n > 1;
        stray += n == 0;
        i += n > 0 ? n : 1;
    }
    return sequences > 0 && stray <= sequences;
}

// Valid UTF-8 kept, each stray byte read in the page (Windows-1252 where we have no converter).
std::string utf8WithStrayBytesIn(std::string_view bytes, int page) {
    std::unique_ptr<CodePageDecoder> decoder = CodePageDecoder::open(page);
    if (!decoder) decoder = CodePageDecoder::open(1252);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = utf8SequenceLength(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            appendUtf8(out, decoder->decode(static_cast<unsigned char>(bytes[i++])));
        }
    }
    return out;
}

// A text in the encoding the detector names, else in the page.
std::string textInDetectedEncoding(std::string_view bytes, bool cut, int page) {
    const auto high = static_cast<size_t>(std::count_if(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    // One character beyond ASCII tells nothing of the encoding: it is the page's.
    const std::string detected = high > 1 || isIso2022(bytes) ? detectedEncoding(bytes) : std::string();
    if (!detected.empty()) {
        // A few sequences that are no character (a damaged spot) do not make the answer wrong.
        size_t invalid = 0;
        std::optional<std::string> text = utf8FromEncoding(bytes, detected.c_str(), cut, &invalid);
        if (text && invalid * 100 <= high) return std::move(*text);
    }
    const char* pageName = codePageName(page);
    return utf8FromEncoding(bytes, pageName ? pageName : "CP1252", cut).value_or(std::string());
}

} // namespace

std::string textFromFileBytes(std::string_view bytes, bool cut) {
    return textFromFileBytes(bytes, cut, fallbackCodePage());
}

std::string textFromFileBytes(std::string_view bytes, bool cut, int page) {
    // UTF-32LE first: its mark starts with UTF-16LE's.
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        return utf8FromUtf32(bytes.substr(4), false, cut);
    if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return utf8FromUtf32(bytes.substr(4), true, cut);
    if (bytes.starts_with("\xFF\xFE")) return utf8FromUtf16(bytes.substr(2), false, cut);
    if (bytes.starts_with("\xFE\xFF")) return utf8FromUtf16(bytes.substr(2), true, cut);
    if (const std::optional<bool> bigEndian = utf16ByteOrderByZeros(bytes))
        return utf8FromUtf16(bytes, *bigEndian, cut);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::string_view whole = bytes;
    if (cut) {
        // A lead byte in the last three bytes whose sequence runs past the end was cut off.
        for (size_t back = 1; back <= 3 && back <= whole.size(); ++back) {
            const auto c = static_cast<unsigned char>(whole[whole.size() - back]);
            if (c < 0x80) break;
            if (c >= 0xC0) {
                const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (need > back) whole.remove_suffix(back);
                break;
            }
        }
    }
    if (isValidUtf8(whole) && !isIso2022(whole)) return std::string(whole);
    if (isUtf8WithStrayBytes(whole)) return utf8WithStrayBytesIn(whole, page);
    return textInDetectedEncoding(bytes, cut, page);
}
