#pragma once
// Finding in a result list: the next row after the reference row whose text, or whose keyed cell,
// holds the search text (the find rule of the tree and the lists: anywhere, ASCII case ignored).
#include "grid/ListTable.h"
#include "grid/RowOrder.h"

#include <string_view>

template <class Row> bool rowMatches(const Row& row, std::string_view text, std::string_view cellKey) {
    if (textMatches(row.text(), text)) return true;
    if (cellKey.empty()) return false;
    const CellValue cell = row.cell(cellKey);
    return cell.isText() && textMatches(cell.text(), text);
}

// The search starts at searchStartRow (after the reference row) and runs to the last row; when
// that finds nothing and it did not start at row 0, one more pass runs from row 0. cellKey: a cell searched
// besides the row text
// ("" none). The index of the hit, -1 when none (also for an empty list or text).
template <class Row>
long findNextRow(const ListTable<Row>& list, long referenceRow, std::string_view text,
                 std::string_view cellKey = {}) {
    if (list.empty() || text.empty()) return -1;
    const long last = static_cast<long>(list.size()) - 1;
    const long start = searchStartRow(referenceRow, last + 1);
    const auto pass = [&](long from) {
        for (long i = from; i <= last; ++i)
            if (rowMatches(list.at(static_cast<std::size_t>(i)), text, cellKey)) return i;
        return -1L;
    };
    const long hit = pass(start);
    return hit >= 0 || start == 0 ? hit : pass(0);
}
