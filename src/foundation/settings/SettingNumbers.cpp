#include "foundation/settings/SettingNumbers.h"

#include "foundation/errors/Logs.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a number beyond the double range (its syntax checked) lies below it rather than above
// it: its first significant digit stands for a negative power of ten. The mantissa's digits and
// the exponent decide together ("1000...0e-7" can still be too large).
bool belowDoubleRange(std::string_view number) {
    std::size_t i = 0, point = number.find('.');
    const std::size_t e = number.find_first_of("eE");
    const std::size_t mantissaEnd = e == std::string_view::npos ? number.size() : e;
    if (point == std::string_view::npos || point > mantissaEnd) point = mantissaEnd;
    while (i < mantissaEnd && (number[i] == '0' || number[i] == '.'))
        ++i;
    if (i == mantissaEnd) return true; // zero (not out of range, but never above it)
    // The power of ten of the first significant digit, then the exponent added; both saturate.
    long long power = i < point ? static_cast<long long>(point - i) - 1 : -static_cast<long long>(i - point);
    if (e != std::string_view::npos) {
        std::size_t k = e + 1;
        const bool negative = k < number.size() && number[k] == '-';
        if (k < number.size() && (number[k] == '+' || number[k] == '-')) ++k;
        long long exponent = 0;
        for (; k < number.size() && exponent < 1'000'000'000; ++k)
            exponent = exponent * 10 + (number[k] - '0');
        power += negative ? -exponent : exponent;
    }
    return power < 0;
}

} // namespace

std::optional<double> parseSettingNumber(std::string_view text) {
    text = trimBlanks(text);
    // The syntax is checked here: from_chars alone would also take "inf", "nan" and hexadecimal.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t numberStart = i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + numberStart, text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large stays too large for every range.
        value = belowDoubleRange(text.substr(numberStart)) ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return text.front() == '-' ? -value : value;
}

std::optional<std::int64_t> settingWholeNumber(std::string_view text) {
    const std::optional<double> number = parseSettingNumber(text);
    if (!number) return std::nullopt;
    const double whole = std::nearbyint(*number); // the default rounding mode: halves to even
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

std::int64_t readSettingNumber(std::string_view section, std::string_view key, std::int64_t defaultValue,
                               std::int64_t lowest, std::int64_t highest, const std::string& file) {
    // A sentinel no number can equal tells a missing key from a present one.
    static constexpr std::string_view kMissing = "\x01missing";
    const std::string text = readSetting(section, key, kMissing, file);
    if (text == kMissing) return defaultValue;
    const std::optional<std::int64_t> value = settingWholeNumber(text);
    if (value && *value >= lowest && *value <= highest) return *value;
    logDebugEntry("Malformed setting, default used",
                  {std::string(section), std::string(key), text, static_cast<long long>(defaultValue)});
    return defaultValue;
}

std::int32_t readSettingInt(std::string_view section, std::string_view key, std::int32_t defaultValue,
                            const std::string& file) {
    return static_cast<std::int32_t>(readSettingNumber(section, key, defaultValue,
                                                       std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max(), file));
}
