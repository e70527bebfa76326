#pragma once
// Numbers kept as text in the settings file: one rule for every key. A numeric text converts as
// VB's integer conversion does (rounded, halves to the even neighbour: "2.5" gives 2, "9.4" gives
// 9); a text that is no number, or a number outside the key's range, never aborts a load: it takes
// the key's default and leaves one line in "debug.log".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal number: optional blanks around it, an optional sign, digits with an optional "."
// fraction (at least one digit in all) and an optional exponent ("1e3"). "." is the decimal point
// whatever the locale. nullopt for anything else, also for an empty text.
std::optional<double> parseSettingNumber(std::string_view text);

// The number rounded to a whole number, halves to the even neighbour. nullopt when the text is no
// number or the result leaves the 64-bit range.
std::optional<std::int64_t> settingWholeNumber(std::string_view text);

// The whole number of a key of the settings file. A missing key gives the default silently; a
// value that is no number, or whose whole number lies outside [lowest, highest], gives the default
// and a debug-log line naming section, key and value.
std::int64_t readSettingNumber(std::string_view section, std::string_view key, std::int64_t defaultValue,
                               std::int64_t lowest, std::int64_t highest, const std::string& file);

// readSettingNumber over the 32-bit range.
std::int32_t readSettingInt(std::string_view section, std::string_view key, std::int32_t defaultValue,
                            const std::string& file);
