/*
 * Lists the visible columns, leaving out position 0.
 */
#include "grid/ColumnSchema.h"

std::vector<int> ColumnSchema::visiblePositions() const {
    std::vector<int> out;
    // Starts at 1: position 0 carries no data and is never listed.
    for (int i = 1; i < count(); ++i)
        if (m_columns[static_cast<size_t>(i)].visible) out.push_back(i);
    return out;
}
