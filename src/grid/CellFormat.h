#pragma once
// The display format of a column, parsed once: number masks ("*###,###,##0*;;;"), date masks
// ("*dd/MM/yyyy hh:nn:ss *;;;") and text sections ("Einhängepunkt;Verknüpfung;Symbolischer Link;").
// Views, exports and printing all show cells through it.
#include "foundation/formats/DateFormat.h"
#include "foundation/text/NumberFormat.h"
#include "grid/CellValue.h"

#include <string>
#include <string_view>

class CellFormat {
public:
    CellFormat() = default; // no format: the plain value
    explicit CellFormat(std::string_view format);

    const std::string& text() const { return m_number.text(); }

    std::string format(const CellValue& value, const NumberSeparators& numbers,
                       const DateSeparators& dates) const;
    // With the program-wide separators.
    std::string format(const CellValue& value) const;

private:
    NumberMask m_number;
    std::string m_datePattern; // the first section's marked-out part, for time cells
    std::string m_dateBefore, m_dateAfter;
};
