#pragma once
// Comparison and matching rules shared by the folder tree and every list, so that sorting and
// finding behave the same in all of them.
#include "grid/CellValue.h"
#include "grid/SortDefinition.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text comparison ignoring ASCII letter case; other bytes compare by value.
int compareTextNoCase(std::string_view a, std::string_view b);

// Compares two cells by a sort type: numbers by value (texts by their leading number, then by text
// so that non-numeric texts still get a stable order), texts without regard to ASCII case. An empty
// cell sorts before every value.
int compareCells(const CellValue& a, const CellValue& b, SortType type);

// A cell as a sort compares it: what kind of value, its number for a numeric sort, its text (a
// view of text kept elsewhere).
struct SortKey {
    enum Kind : std::uint8_t { Empty, Whole, Number, Text };
    Kind kind = Empty;
    std::int64_t whole = 0;   // Whole
    double number = 0;        // numeric sort: the cell's number (texts by their leading number)
    std::string_view text;    // Text; a text sort also sees a number or a time by its plain text
    std::uint64_t prefix = 0; // the text's first 8 bytes without case, first byte highest, 0-padded

    // The key of a cell; plainText receives the text of a number or a time for a text sort and
    // must outlive the key, as must the cell.
    static SortKey of(const CellValue& cell, SortType type, std::string& plainText);
    // The key of a text kept elsewhere, which must outlive the key.
    static SortKey ofText(const std::string& text, SortType type);
    // The order of compareCells.
    static int compare(const SortKey& a, const SortKey& b, SortType type);
};

// Stable sorting of rows by a sort definition. Each row's sort key is worked out once, not once
// per comparison, the keys' texts are copied side by side and the keys themselves are sorted, so
// that comparing reads memory in sequence. The order is that of comparing the cells with
// compareCells, or the row texts with compareTextNoCase when sorting by the text as text. The
// buffers are kept for the next sort.
class RowSorter {
public:
    // The rows' new order: entry i is the position before the sort of the row that goes to i.
    // textOf(i) gives row i's text, the sort cell when the definition has no key; cellOf(i) gives
    // its sort cell otherwise.
    template <class CellOf, class TextOf>
    const std::vector<std::uint32_t>& order(std::size_t count, const SortDefinition& def, CellOf&& cellOf,
                                            TextOf&& textOf) {
        m_entries.clear();
        m_entries.reserve(count);
        m_texts.clear();
        std::string plain;
        for (std::size_t i = 0; i < count; ++i) {
            SortKey key;
            if (def.key.empty()) {
                key = SortKey::ofText(textOf(i), def.type);
                m_texts.append(key.text);
            } else {
                const CellValue cell = cellOf(i);
                key = SortKey::of(cell, def.type, plain);
                m_texts.append(key.text);
            }
            m_entries.push_back({key, static_cast<std::uint32_t>(i)});
        }
        // The buffer holds every text now: point the keys at their copies.
        std::size_t at = 0;
        for (Entry& e : m_entries) {
            e.key.text = std::string_view(m_texts).substr(at, e.key.text.size());
            at += e.key.text.size();
        }
        const bool descending = def.direction == 1;
        std::stable_sort(m_entries.begin(), m_entries.end(), [&](const Entry& a, const Entry& b) {
            const int c = SortKey::compare(a.key, b.key, def.type);
            return descending ? c > 0 : c < 0;
        });
        m_order.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m_order[i] = m_entries[i].row;
        return m_order;
    }

private:
    struct Entry {
        SortKey key;
        std::uint32_t row;
    };
    std::vector<Entry> m_entries;
    std::string m_texts;
    std::vector<std::uint32_t> m_order;
};

// The find rule of the tree and the lists: the text contains the search text, ignoring ASCII case.
bool textMatches(std::string_view text, std::string_view search);

// Where a search of the tree or a list begins: the row after the reference row (the current row,
// else the first selected one; without either, -1, which counts as row 0, so that row 0 is found
// only after the wrap), or row 0 when that lies past the last row.
long searchStartRow(long referenceRow, long rowCount);
