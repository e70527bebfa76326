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
