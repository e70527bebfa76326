/*
 * Holds the case-insensitive ordering and matching rules that sorts and searches share. Each cell
 * becomes a SortKey once, carrying an 8-byte folded prefix that settles most text comparisons with
 * one integer compare. compare orders empty cells first, whole numbers exactly, other numbers by
 * value, and texts without ASCII case.
 */
#include "grid/RowOrder.h"

#include <algorithm>
#include <cstdlib>

namespace {

inline unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Packs the first 8 folded bytes with the first byte highest, so integer order matches byte order.
// "Ab" gives 0x6162000000000000, and the zero padding puts a shorter text first.
std::uint64_t prefixOf(std::string_view text) {
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < text.size() ? fold(static_cast<unsigned char>(text[i])) : 0u);
    return p;
}

} // namespace

int compareTextNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = fold(static_cast<unsigned char>(a[i]));
        unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

// compareTextNoCase, deciding by the prefixes where they differ: a text that ends within them has
// zero bytes there, so it comes first as the shorter one.
int compareTexts(const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    return compareTextNoCase(a.text, b.text);
}

} // namespace

int compareCells(const CellValue& a, const CellValue& b, SortType type) {
    std::string plainA, plainB;
    return SortKey::compare(SortKey::of(a, type, plainA), SortKey::of(b, type, plainB), type);
}

SortKey SortKey::of(const CellValue& cell, SortType type, std::string& plainText) {
    SortKey k;
    if (cell.isEmpty()) return k;
    // A numeric sort takes the cell's number for every kind of cell, which for a text is its
    // leading number.
    if (type == SortType::Numeric) k.number = cell.number();
    if (cell.isText()) {
        k.kind = Text;
        k.text = cell.text();
    } else {
        k.kind = cell.isInteger() ? Whole : Number;
        if (k.kind == Whole) k.whole = cell.integer();
        if (type != SortType::Numeric) {
            // A number or a time seen by a text sort compares by its plain text, which is kept in
            // the caller's plainText.
            plainText = cell.plainText();
            k.text = plainText;
        }
    }
    k.prefix = prefixOf(k.text);
    return k;
}

SortKey SortKey::ofText(const std::string& text, SortType type) {
    SortKey k;
    k.kind = Text;
    k.text = text;
    k.prefix = prefixOf(text);
    if (type == SortType::Numeric) k.number = std::strtod(text.c_str(), nullptr);
    return k;
}

int SortKey::compare(const SortKey& a, const SortKey& b, SortType type) {
    if (a.kind == Empty || b.kind == Empty) return a.kind == b.kind ? 0 : (a.kind == Empty ? -1 : 1);
    if (type == SortType::Numeric) {
        // Two whole numbers compare as integers, because a double cannot tell apart large int64
        // values such as 2^53 and 2^53 + 1.
        if (a.kind == Whole && b.kind == Whole) return a.whole == b.whole ? 0 : (a.whole < b.whole ? -1 : 1);
        if (a.number != b.number) return a.number < b.number ? -1 : 1;
        if (a.kind == Text && b.kind == Text) return compareTexts(a, b);
        // Equal numbers of mixed kinds tie, so a stable sort keeps them in their former order.
        return 0;
    }
    return compareTexts(a, b);
}

bool textMatches(std::string_view text, std::string_view search) {
    if (search.empty()) return false;
    if (search.size() > text.size()) return false;
    for (size_t i = 0; i + search.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < search.size() &&
               fold(static_cast<unsigned char>(text[i + j])) == fold(static_cast<unsigned char>(search[j])))
            ++j;
        if (j == search.size()) return true;
    }
    return false;
}

long searchStartRow(long referenceRow, long rowCount) {
    // A reference of -1 with 5 rows starts the search at row 1. A reference of 4 gives 5, which
    // lies past the last row, so the search starts at row 0.
    const long start = (referenceRow < 0 ? 0 : referenceRow) + 1;
    return start >= rowCount ? 0 : start;
}
