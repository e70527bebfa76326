#include "foundation/text/EncodingDetection.h"

#include "foundation/text/CodePage.h"
#include "foundation/text/UnicodeCase.h"
#include "foundation/text/Utf8Text.h"

#include <algorithm>
#include <memory>
#include <uchardet/uchardet.h>

namespace {

// What the detector names, read as the page that holds it and more.
struct WiderPage {
    std::string_view named;
    const char* read;
};
constexpr WiderPage kWiderPages[] = {
    {"ISO-8859-1", "CP1252"}, {"ISO-8859-9", "CP1254"}, {"TIS-620", "CP874"}, {"ISO-8859-11", "CP874"},
    {"SHIFT_JIS", "CP932"},   {"EUC-KR", "CP949"},      {"UHC", "CP949"},     {"GB2312", "GB18030"},
    {"GBK", "GB18030"},       {"KOI8-R", "KOI8-U"},
};

bool hasWindowsPunctuation(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 && b <= 0x9F;
    });
}

// The pages of Latin-script text the detector names, and the ones it does not know (the DOS and
// Mac pages of Western Europe): for these the reading that looks most like words wins.
constexpr std::string_view kLatinPages[] = {
    "CP1252", "WINDOWS-1252", "ISO-8859-15", "ISO-8859-2",  "WINDOWS-1250",
    "IBM852", "ISO-8859-3",   "ISO-8859-4",  "ISO-8859-10", "ISO-8859-13",
    "CP1257", "WINDOWS-1257", "ISO-8859-16", "CP1254",      "MAC-CENTRALEUROPE"};
constexpr const char* kOtherLatinPages[] = {"CP1252", "CP850", "MACINTOSH"};

bool isLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF);
}

bool isPunctuation(char32_t c) {
    return c == 0xA0 || c == 0xA1 || c == 0xAB || c == 0xB7 || c == 0xBB || c == 0xBF ||
           (c >= 0x2013 && c <= 0x2014) || (c >= 0x2018 && c <= 0x201F) || c == 0x2026 || c == 0x2039 ||
           c == 0x203A;
}

std::u32string codePoints(std::string_view utf8) {
    std::u32string text;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = std::max<size_t>(utf8SequenceLength(utf8, i), 1);
        auto b = [&](size_t k) { return char32_t(static_cast<unsigned char>(utf8[i + k])); };
        text += n == 1   ? b(0)
                : n == 2 ? (b(0) & 0x1F) << 6 | (b(1) & 0x3F)
                : n == 3 ? (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F)
                         : (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
        i += n;
    }
    return text;
}

// How unlike words a reading looks, counted over the characters beyond ASCII: one the page lacks
// or a control counts 3; a sign inside a word of letters, a punctuation mark between two letters
// (but the apostrophe and the middle dot) or a capital after a small letter counts 1.
std::size_t oddness(std::string_view utf8) {
    const std::u32string text = codePoints(utf8);
    std::size_t odd = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        bool letters = false;
        while (end < text.size() && text[end] > U' ') {
            letters = letters || isLetter(text[end]);
            ++end;
        }
        for (size_t i = start; i < end; ++i) {
            const char32_t c = text[i];
            if (c < 0x80) continue;
            const char32_t before = i > start ? text[i - 1] : U' ', after = i + 1 < end ? text[i + 1] : U' ';
            if (c == 0xFFFD || c <= 0x9F)
                odd += 3;
            else if (isPunctuation(c))
                odd += isLetter(before) && isLetter(after) && c != 0x2019 && c != 0xB7;
            else if (!isLetter(c))
                odd += letters;
            else if (simpleLowerCase(c) != c)
                odd += isLetter(before) && simpleLowerCase(before) == before;
        }
        start = end + 1;
    }
    return odd;
}

// The Latin page whose reading of the bytes looks most like words; the detector's on a tie. The
// beginning of a long text is enough to tell.
std::string likeliestLatinPage(std::string_view bytes, std::string detected) {
    bytes = bytes.substr(0, 64 * 1024);
    std::size_t least = oddness(utf8FromEncoding(bytes, detected.c_str(), false).value_or(""));
    for (const char* page : kOtherLatinPages) {
        if (least == 0) break;
        if (detected == page) continue;
        const std::optional<std::string> text = utf8FromEncoding(bytes, page, false);
        if (!text) continue;
        if (const std::size_t odd = oddness(*text); odd < least) {
            least = odd;
            detected = page;
        }
    }
    return detected;
}

} // namespace

std::string detectedEncoding(std::string_view bytes) {
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector) return {};
    // The detector is told until it has seen enough bytes beyond ASCII to judge: a long text costs
    // no more than its beginning.
    constexpr size_t kPiece = 64 * 1024, kEnoughHighBytes = 32 * 1024;
    size_t high = 0;
    for (size_t at = 0; at < bytes.size() && high < kEnoughHighBytes; at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        if (uchardet_handle_data(detector.get(), piece.data(), piece.size()) != 0) return {};
        high += static_cast<size_t>(std::count_if(
            piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    }
    uchardet_data_end(detector.get());
    std::string name = uchardet_get_charset(detector.get());
    // ASCII for a text that is not: the detector did not find what the other bytes are. The
    // Unicode forms are told by their marks, their zero bytes and their validity before it is asked.
    if (name == "ASCII" || name.starts_with("UTF")) return {};
    for (const WiderPage& p : kWiderPages)
        if (name == p.named) name = p.read;
    if (name == "ISO-8859-13" && hasWindowsPunctuation(bytes)) name = "CP1257";
    if (std::find(std::begin(kLatinPages), std::end(kLatinPages), name) != std::end(kLatinPages))
        return likeliestLatinPage(bytes, std::move(name));
    return name;
}
