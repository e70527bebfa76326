#pragma once
// How the rows of one level (or of a list) are ordered: by the cell of a key (empty key: the row
// text), compared as text or as numbers, ascending or descending.
#include <string>

enum class SortType { Text = 1, Numeric = 2 };

struct SortDefinition {
    std::string key; // "" sorts by the row text
    SortType type = SortType::Numeric;
    int direction = 1; // 1 descending, 0 ascending
    bool operator==(const SortDefinition&) const = default;
};

struct Column;

// The sort a click on a column's title asks for: by the column's cell (any size column by the byte
// count, whatever unit it shows: the order is the same), as numbers or as text as the column
// sorts, the other way round than lastDirection.
SortDefinition titleClickSort(const Column& column, int lastDirection);
