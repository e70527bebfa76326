#include "grid/CellFormat.h"

namespace {

// The first c at or after from that is not inside "..." and not escaped by a backslash, as the
// date pattern reads its literals; npos when none.
std::size_t findUnquoted(std::string_view text, char c, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == c) return i;
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            i = text.find('"', i + 1);
            if (i == std::string_view::npos) return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

CellFormat::CellFormat(std::string_view format) : m_number(format) {
    // A time cell uses the first section: the part between the "*" is the date pattern, the rest
    // stands as it is. A ";" or "*" that the date pattern quotes is part of it.
    std::string_view first = format.substr(0, findUnquoted(format, ';'));
    auto open = findUnquoted(first, '*');
    auto close = open == std::string_view::npos ? open : findUnquoted(first, '*', open + 1);
    if (close != std::string_view::npos) {
        m_dateBefore = first.substr(0, open);
        m_datePattern = first.substr(open + 1, close - open - 1);
        m_dateAfter = first.substr(close + 1);
    } else {
        m_datePattern = first;
    }
}

std::string CellFormat::format(const CellValue& value, const NumberSeparators& numbers,
                               const DateSeparators& dates) const {
    if (value.isEmpty()) return m_number.text().empty() ? std::string() : m_number.formatEmpty();
    if (value.isText()) return value.text();
    if (value.isTime()) {
        DateTimeValue local = toLocalDateTime(value.time());
        if (m_datePattern.empty()) return formatDate(local, "dd/MM/yyyy hh:nn:ss", dates);
        return m_dateBefore + formatDate(local, m_datePattern, dates) + m_dateAfter;
    }
    if (m_number.text().empty()) return value.plainText();
    if (value.isInteger()) return m_number.format(value.integer(), numbers);
    return m_number.format(value.number(), numbers);
}

std::string CellFormat::format(const CellValue& value) const {
    return format(value, programSeparators(), programDateSeparators());
}
