#pragma once
// Comparison and matching rules shared by the folder tree and every list, so that sorting and
// finding behave the same in all of them.
#include "grid/CellValue.h"
#include "grid/SortDefinition.h"

#include <string_view>

// Text comparison ignoring ASCII letter case; other bytes compare by value.
int compareTextNoCase(std::string_view a, std::string_view b);

// Compares two cells by a sort type: numbers by value (texts by their leading number, then by text
// so that non-numeric texts still get a stable order), texts without regard to ASCII case. An empty
// cell sorts before every value.
int compareCells(const CellValue& a, const CellValue& b, SortType type);

// The find rule of the tree and the lists: the text contains the search text, ignoring ASCII case.
bool textMatches(std::string_view text, std::string_view search);
