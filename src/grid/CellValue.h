#pragma once
// The value of one cell: nothing, a whole number, a floating-point number, a text or a file time.
// Cells are produced on demand from the typed rows; no row keeps a map of them.
#include "foundation/files/EntryInfo.h"

#include <cstdint>
#include <string>
#include <variant>

class CellValue {
public:
    CellValue() = default;
    CellValue(std::int64_t n) : m_v(n) {}
    CellValue(int n) : m_v(static_cast<std::int64_t>(n)) {}
    CellValue(double d) : m_v(d) {}
    CellValue(std::string s) : m_v(std::move(s)) {}
    CellValue(const char* s) : m_v(std::string(s)) {}
    CellValue(const FileTime& t) : m_v(t) {
        if (!t.valid) m_v = std::monostate{};
    }

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_v); }
    bool isDouble() const { return std::holds_alternative<double>(m_v); }
    bool isText() const { return std::holds_alternative<std::string>(m_v); }
    bool isTime() const { return std::holds_alternative<FileTime>(m_v); }

    std::int64_t integer() const { return std::get<std::int64_t>(m_v); }
    // Numbers as they are, texts by their leading number, empty 0; times as seconds of the date they
    // show (a time beyond the date range as the date shown in its place).
    double number() const;
    const std::string& text() const { return std::get<std::string>(m_v); }
    const FileTime& time() const { return std::get<FileTime>(m_v); }

    // Plain text form without any format: numbers in decimal, times as seconds, empty as "".
    std::string plainText() const;

    bool operator==(const CellValue& o) const;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, FileTime> m_v;
};
