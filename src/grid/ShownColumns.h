#pragma once
// The columns a grid shows, left to right, with the texts of their cells as the grid shows them:
// the row text for the column without key, the cell through its column's format otherwise (the
// one formatter of views, exports and printing). The row-text column (position 1) is always shown;
// the keyed columns follow when visible.
#include "grid/CellFormat.h"
#include "grid/Column.h"
#include "grid/ColumnSchema.h"
#include "grid/GridRows.h"

#include <cstddef>
#include <string>
#include <vector>

class ShownColumns {
public:
    explicit ShownColumns(const ColumnSchema& columns);

    std::size_t count() const { return m_columns.size(); }
    const Column& column(std::size_t i) const { return m_columns[i]; }
    // The text of shown column i in a row.
    std::string text(const GridRows& rows, std::size_t row, std::size_t i) const;

private:
    std::vector<Column> m_columns;
    std::vector<CellFormat> m_formats;
};
