#pragma once
// The "key or position" argument of the string collection: an integer is a 1-based position, a string is
// a key. The integer 3 reads the third item; the string "3" looks up the key "3".
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

class KeyOrPosition {
public:
    // Any integer type is a position. Plain char, the character types and bool are refused at compile
    // time: '3' or true as a position would be a silent surprise.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
             !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>)
        KeyOrPosition(T position)
        : m_position(static_cast<std::int64_t>(position)), m_isPosition(true) {
        // An unsigned value beyond the int64 range can never be a valid position.
        if constexpr (std::unsigned_integral<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (position > static_cast<T>(INT64_MAX)) m_position = -1;
        }
    }
    KeyOrPosition(std::string key) : m_key(std::move(key)) {}
    KeyOrPosition(std::string_view key) : m_key(key) {}
    KeyOrPosition(const char* key) : m_key(key ? key : "") {}

    bool isPosition() const { return m_isPosition; }
    // The position; meaningful only when isPosition().
    std::int64_t position() const { return m_position; }
    // The key; empty when isPosition().
    const std::string& key() const { return m_key; }
    // The argument as it appears in error descriptions: the key, or the position in decimal.
    std::string text() const { return m_isPosition ? std::to_string(m_position) : m_key; }

private:
    std::string m_key;
    std::int64_t m_position = 0;
    bool m_isPosition = false;
};
