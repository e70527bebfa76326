#include "grid/RowOrder.h"

#include <algorithm>

namespace {
inline unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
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

// compareCells with the cells' numbers at hand (worked out only for a numeric sort).
int compareWithNumbers(const CellValue& a, double x, const CellValue& b, double y, SortType type) {
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    if (type == SortType::Numeric) {
        if (a.isInteger() && b.isInteger()) {
            auto i = a.integer(), j = b.integer();
            return i == j ? 0 : (i < j ? -1 : 1);
        }
        if (x != y) return x < y ? -1 : 1;
        if (a.isText() && b.isText()) return compareTextNoCase(a.text(), b.text());
        return 0;
    }
    return compareTextNoCase(a.isText() ? a.text() : a.plainText(), b.isText() ? b.text() : b.plainText());
}

double numberFor(const CellValue& cell, SortType type) {
    return type == SortType::Numeric ? cell.number() : 0.0;
}

} // namespace

int compareCells(const CellValue& a, const CellValue& b, SortType type) {
    return compareWithNumbers(a, numberFor(a, type), b, numberFor(b, type), type);
}

RowSorter::Key RowSorter::Key::of(CellValue cell, SortType type) {
    // A text sort compares a number or a time by its plain text: made once here.
    if (type != SortType::Numeric && !cell.isEmpty() && !cell.isText())
        return {CellValue(cell.plainText()), 0.0};
    const double number = numberFor(cell, type);
    return {std::move(cell), number};
}

int RowSorter::Key::compare(const Key& a, const Key& b, SortType type) {
    return compareWithNumbers(a.cell, a.number, b.cell, b.number, type);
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
