/*
 * Turns settings text into numbers. parseSettingNumber checks and evaluates a plain decimal by
 * hand, and parseSettingInt rounds that result to a 32-bit integer. readSettingInt fetches a key's
 * text through ProfileGetItem and returns the caller's default when the key is missing or its text
 * does not parse.
 */
#include "app/SettingNumbers.h"

#include "foundation/Logs.h"
#include "foundation/Settings.h"
#include "foundation/Utf8Text.h"

#include <cmath>
#include <limits>

std::optional<double> parseSettingNumber(std::string_view text) {
    text = trimBlanks(text);
    size_t i = 0;
    bool negative = false;
    // At most one sign is taken: "-" sets negative, and "+" is only skipped.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value += (text[i++] - '0') * scale;
            scale /= 10;
            ++digits;
        }
    }
    // Integer and fraction digits count together, so ".5" and "5." pass, while "." or "-" alone
    // fail, as does trailing text such as "5x".
    if (digits == 0 || i != text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::int32_t> parseSettingInt(std::string_view text) {
    std::optional<double> number = parseSettingNumber(text);
    if (!number) return std::nullopt;
    // nearbyint rounds by the current rounding mode, which is ties-to-even by default: "2.5" gives
    // 2 and "-3.7" gives -4. The range check then runs on the rounded value.
    double whole = std::nearbyint(*number);
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

std::int32_t readSettingInt(std::string_view section, std::string_view key, std::int32_t defaultValue,
                            const std::string& file) {
    // A sentinel no number can equal tells a missing key from a present one.
    static constexpr std::string_view kMissing = "\x01missing";
    std::string text = ProfileGetItem(section, key, kMissing, file);
    if (text == kMissing) return defaultValue;
    if (std::optional<std::int32_t> value = parseSettingInt(text)) return *value;
    LogDebug("Malformed setting, default used",
             {std::string(section), std::string(key), text, static_cast<int>(defaultValue)});
    return defaultValue;
}
