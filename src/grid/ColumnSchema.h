#pragma once
// The columns of a grid, addressed by position from 0. Position 0 carries no data; position 1 shows
// the row text; the keyed columns follow.
#include "grid/Column.h"

#include <string_view>
#include <vector>

class ColumnSchema {
public:
    ColumnSchema() = default;
    explicit ColumnSchema(int positions) : m_columns(static_cast<size_t>(positions)) {}

    int count() const { return static_cast<int>(m_columns.size()); }
    Column& at(int position) { return m_columns.at(static_cast<size_t>(position)); }
    const Column& at(int position) const { return m_columns.at(static_cast<size_t>(position)); }

    // Positions 1.. that are visible, in order.
    std::vector<int> visiblePositions() const;

private:
    std::vector<Column> m_columns;
};
