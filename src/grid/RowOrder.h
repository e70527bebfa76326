#pragma once
// Comparison and matching rules shared by the folder tree and every list, so that sorting and
// finding behave the same in all of them.
#include "grid/CellValue.h"
#include "grid/SortDefinition.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

// Text comparison ignoring ASCII letter case; other bytes compare by value.
int compareTextNoCase(std::string_view a, std::string_view b);

// Compares two cells by a sort type: numbers by value (texts by their leading number, then by text
// so that non-numeric texts still get a stable order), texts without regard to ASCII case. An empty
// cell sorts before every value.
int compareCells(const CellValue& a, const CellValue& b, SortType type);

// Stable sorting of rows by a sort definition: each row's sort cell (and its number for a numeric
// sort) is worked out once, not once per comparison; the order is that of comparing the cells with
// compareCells, or the row texts with compareTextNoCase when sorting by the text as text. The
// buffers are kept for the next sort.
class RowSorter {
public:
    // The rows' new order: entry i is the position before the sort of the row that goes to i.
    // cellOf(i) gives the sort cell of row i, textOf(i) its text (a reference that stays valid).
    template <class CellOf, class TextOf>
    const std::vector<std::uint32_t>& order(std::size_t count, const SortDefinition& def, CellOf&& cellOf,
                                            TextOf&& textOf) {
        m_order.resize(count);
        std::iota(m_order.begin(), m_order.end(), std::uint32_t{0});
        const bool descending = def.direction == 1;
        if (def.key.empty() && def.type == SortType::Text) {
            std::stable_sort(m_order.begin(), m_order.end(), [&](std::uint32_t a, std::uint32_t b) {
                const int c = compareTextNoCase(textOf(a), textOf(b));
                return descending ? c > 0 : c < 0;
            });
            return m_order;
        }
        m_keys.clear();
        m_keys.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            m_keys.push_back(Key::of(cellOf(i), def.type));
        std::stable_sort(m_order.begin(), m_order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = Key::compare(m_keys[a], m_keys[b], def.type);
            return descending ? c > 0 : c < 0;
        });
        return m_order;
    }

private:
    struct Key {
        CellValue cell;
        double number = 0; // the cell's number, for a numeric sort
        static Key of(CellValue cell, SortType type);
        static int compare(const Key& a, const Key& b, SortType type);
    };
    std::vector<Key> m_keys;
    std::vector<std::uint32_t> m_order;
};

// The find rule of the tree and the lists: the text contains the search text, ignoring ASCII case.
bool textMatches(std::string_view text, std::string_view search);
