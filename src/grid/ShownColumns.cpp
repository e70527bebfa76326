/*
 * Picks the row-text column and the visible keyed columns of a schema, and keeps one formatter for
 * each picked column at the same index.
 */
#include "grid/ShownColumns.h"

ShownColumns::ShownColumns(const ColumnSchema& columns) {
    for (int p = 1; p < columns.count(); ++p) {
        const Column& c = columns.at(p);
        if (p > 1 && !c.visible) continue;
        m_columns.push_back(c);
        m_formats.emplace_back(c.format);
    }
}

std::string ShownColumns::text(const GridRows& rows, std::size_t row, std::size_t i) const {
    const Column& c = m_columns[i];
    if (c.key.empty()) return rows.rowText(row);
    return m_formats[i].format(rows.cell(row, c.key));
}
