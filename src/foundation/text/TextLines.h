#pragma once
// The lines of a text, each without its "\n":
//
//     for (std::string_view line : TextLines(text)) ...
//
// A "\r" before the "\n" stays in the line: what it means is the reader's to decide. A text that
// ends in "\n" has no empty line after it, and an empty text has no lines at all.
#include <cstddef>
#include <iterator>
#include <string_view>

class TextLines {
public:
    explicit TextLines(std::string_view text) : m_text(text) {}

    class iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(std::string_view rest) : m_rest(rest) { cut(); }

        std::string_view operator*() const { return m_line; }
        iterator& operator++() {
            m_rest.remove_prefix(ended() ? m_line.size() + 1 : m_line.size());
            cut();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return m_rest.empty(); }
        // True when a "\n" ended this line; false for a last line without one.
        bool ended() const { return m_line.size() < m_rest.size(); }

    private:
        void cut() { m_line = m_rest.substr(0, m_rest.find('\n')); }

        std::string_view m_rest; // this line and all after it
        std::string_view m_line;
    };

    iterator begin() const { return iterator(m_text); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::string_view m_text;
};
