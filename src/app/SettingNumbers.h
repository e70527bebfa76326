#pragma once
// Numbers kept as text in the settings file, read tolerantly: a value that is not a number never
// aborts a load, it takes the key's default and leaves one line in "debug.log".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal number: optional blanks, an optional sign, digits with an optional "." fraction (at
// least one digit in all). nullopt for anything else, also for an empty text.
std::optional<double> parseSettingNumber(std::string_view text);

// The number rounded to a whole 32-bit number, halves to the even neighbour ("2.5" gives 2).
// nullopt when the text is no number or the result leaves the 32-bit range.
std::optional<std::int32_t> parseSettingInt(std::string_view text);

// Reads a whole number from the settings file. A missing key gives the default silently; a
// malformed value gives the default and a debug-log line naming section, key and value.
std::int32_t readSettingInt(std::string_view section, std::string_view key, std::int32_t defaultValue,
                            const std::string& file);
