/*
 * Holds a cell value as a variant whose index picks the alternative: 0 nothing, 1 whole number, 2
 * floating-point number, 3 text, 4 file time. Each method below switches on that index, so the
 * order of the variant's alternatives and these case numbers must stay in step.
 */
#include "grid/CellValue.h"

#include "foundation/formats/DateFormat.h"

#include <charconv>
#include <cstdlib>

double CellValue::number() const {
    switch (m_v.index()) {
    case 1:
        return static_cast<double>(std::get<std::int64_t>(m_v));
    case 2:
        return std::get<double>(m_v);
    case 3:
        // strtod reads only the leading number, so "12abc" gives 12 and a text with no leading
        // number gives 0.
        return std::strtod(std::get<std::string>(m_v).c_str(), nullptr);
    case 4: {
        // The date shown: a time beyond the date range stands as the date shown in its place.
        const FileTime& t = std::get<FileTime>(m_v);
        if (!givesValidDate(t)) return static_cast<double>(invalidDateSubstituteSeconds());
        return static_cast<double>(t.seconds) + t.nanoseconds * 1e-9;
    }
    default:
        return 0.0;
    }
}

std::string CellValue::plainText() const {
    switch (m_v.index()) {
    case 1:
        return std::to_string(std::get<std::int64_t>(m_v));
    case 2: {
        char buf[64];
        // to_chars without a precision writes the shortest form that reads back to the same
        // double; 64 chars leave room for any double.
        auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(m_v));
        return std::string(buf, r.ptr);
    }
    case 3:
        return std::get<std::string>(m_v);
    case 4:
        return std::to_string(std::get<FileTime>(m_v).seconds);
    default:
        return {};
    }
}

bool CellValue::operator==(const CellValue& o) const {
    // Different alternatives never compare equal, so the whole number 3 and the double 3.0 differ;
    // two empty values are equal.
    if (m_v.index() != o.m_v.index()) return false;
    switch (m_v.index()) {
    case 1:
        return integer() == o.integer();
    case 2:
        return std::get<double>(m_v) == std::get<double>(o.m_v);
    case 3:
        return text() == o.text();
    case 4:
        return time().seconds == o.time().seconds && time().nanoseconds == o.time().nanoseconds;
    default:
        return true;
    }
}
