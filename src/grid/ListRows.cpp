/*
 * Builds the cells of the two list row types on demand from their fields, by column key, and turns
 * an entry as read into a file row. An empty key gives the row text, and an unknown key gives an
 * empty cell.
 */
#include "grid/ListRows.h"

#include "foundation/files/FileOperations.h"
#include "foundation/formats/SizeTexts.h"
#include "grid/SizeCells.h"

#include <utility>

namespace {
// Shifts only a to z, by 32, so every other byte passes unchanged, including the bytes of
// multi-byte UTF-8 sequences.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}
} // namespace

CellValue FileRow::cell(std::string_view key) const {
    if (key.empty()) return CellValue(name);
    switch (key[0]) {
    case 's':
        // The size keys go through sizeCell; a key starting with s that it does not know falls
        // through to the empty cell at the end.
        if (auto cell = sizeCell(size, key)) return std::move(*cell);
        break;
    case 'd':
        if (key == "date") return CellValue(writeTime);
        if (key == "dateE") return CellValue(birthTime);
        if (key == "dateZ") return CellValue(accessTime);
        break;
    case 'p':
        if (key == "path") return CellValue(path);
        break;
    case 't':
        // A type name not yet known gives an empty cell, which sorts before every value.
        if (key == "type") return type.empty() ? CellValue() : CellValue(type);
        break;
    case 'e':
        if (key == "ext") return CellValue(upperAscii(extensionOf(name)));
        break;
    case 'a':
        if (key == "attr") return CellValue(attributeText(attributes));
        break;
    case 'l':
        if (key == "links") return CellValue(static_cast<std::int64_t>(links));
        break;
    case 'i':
        if (key == "id") return CellValue(id);
        break;
    }
    return {};
}

FileRow fileRowFrom(EntryInfo info) {
    FileRow row;
    row.name = std::move(info.name);
    row.size = info.size;
    row.writeTime = info.writeTime;
    row.birthTime = info.birthTime;
    row.accessTime = info.accessTime;
    row.attributes = info.attributes;
    row.dev = info.dev;
    row.ino = info.ino;
    return row;
}

CellValue JunctionRow::cell(std::string_view key) const {
    if (key.empty()) return CellValue(path);
    if (key == "target") return CellValue(target);
    if (key == "type") return CellValue(type);
    return {};
}
