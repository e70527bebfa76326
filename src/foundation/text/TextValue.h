#pragma once
// A value handed to a text or log routine: strings pass as they are, numbers become plain decimal text.
#include <concepts>
#include <string>
#include <string_view>

class TextValue {
public:
    TextValue(std::string_view s) : m_text(s) {}
    TextValue(const char* s) : m_text(s ? s : "") {}
    TextValue(const std::string& s) : m_text(s) {}
    TextValue(bool b) : m_text(b ? "True" : "False") {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextValue(T n) : m_text(std::to_string(n)) {}
    TextValue(double d);

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};
