/*
 * Builds the sort a column-title click requests: size columns sort by the byte-count key, and the
 * direction flips.
 */
#include "grid/SortDefinition.h"

#include "grid/Column.h"

SortDefinition titleClickSort(const Column& column, int lastDirection) {
    return {.key = column.key.starts_with("size") ? std::string("size") : column.key,
            .type = column.numeric ? SortType::Numeric : SortType::Text,
            .direction = lastDirection == 1 ? 0 : 1};
}
