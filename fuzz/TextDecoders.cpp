// Texts read from files: any bytes become valid UTF-8 (valid UTF-8 unchanged, each stray byte one
// character), UTF-16 and UTF-32 files and cut ends included, a file that is not UTF-8 read in the
// encoding the detector names or in a page, the same whatever page the program's language has
// when the file is UTF-8; case folding keeps text valid and folds once.
// Numbers shown as texts read back exactly.
#include "FuzzSupport.h"

#include "foundation/text/TextValue.h"
#include "foundation/text/UnicodeCase.h"

#include <charconv>
#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string text = utf8FromBytes(bytes);
    FUZZ_CHECK(fuzz::validUtf8(text));
    FUZZ_CHECK(fuzz::validUtf8(bytes) == (text == bytes));
    FUZZ_CHECK(utf8Length(text) == utf8Length(bytes));
    FUZZ_CHECK(utf8FromBytes(text) == text);
    for (bool cut : {false, true}) {
        const std::string shown = textFromFileBytes(bytes, cut);
        FUZZ_CHECK(fuzz::validUtf8(shown));
    }
    for (const int page : {1252, 1251, 932})
        FUZZ_CHECK(fuzz::validUtf8(textFromFileBytes(bytes, size % 2 == 0, page)));
    // Without a byte-order mark, zero bytes (UTF-16) or escapes (ISO-2022), UTF-8 is shown as it is.
    const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                        bytes.starts_with("\xFE\xFF") ||
                        bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4));
    if (!marked && fuzz::validUtf8(bytes) && bytes.find('\0') == std::string_view::npos &&
        bytes.find('\x1B') == std::string_view::npos)
        FUZZ_CHECK(textFromFileBytes(bytes, false, 1251) == bytes);

    const std::string folded = caseFolded(text);
    FUZZ_CHECK(fuzz::validUtf8(folded));
    FUZZ_CHECK(caseFolded(folded) == folded);
    FUZZ_CHECK(compareLowerCase(text, text) == 0);

    if (size >= 4) {
        char32_t c;
        std::memcpy(&c, data, sizeof c);
        std::string one;
        appendUtf8(one, c);
        FUZZ_CHECK(fuzz::validUtf8(one) && utf8Length(one) == 1);
    }
    if (size >= 8) {
        double d;
        std::memcpy(&d, data, sizeof d);
        const std::string shown = TextValue(d).text();
        if (std::isfinite(d)) {
            double back = 0;
            const auto r = std::from_chars(shown.data(), shown.data() + shown.size(), back);
            FUZZ_CHECK(r.ec == std::errc() && r.ptr == shown.data() + shown.size() && back == d);
        }
    }
    return 0;
}
