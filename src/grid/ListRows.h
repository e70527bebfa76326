#pragma once
// The typed rows of the result lists. Cells are derived from the fields by key; a row keeps no
// map of cells.
#include "foundation/files/EntryInfo.h"
#include "grid/CellValue.h"

#include <cstdint>
#include <string>
#include <string_view>

// A file of the selected folder, of the largest files or of the hard-linked files.
struct FileRow {
    std::string name; // row text
    std::string path; // the file's folder with "/" at the end (largest files, hard links)
    std::int64_t size = 0;
    FileTime writeTime;  // "date"
    FileTime birthTime;  // "dateE"
    FileTime accessTime; // "dateZ"
    std::string type;    // type name, "" until known
    std::uint32_t attributes = 0;
    std::uint32_t links = 0; // hard-link rows: the link count
    std::string id;          // hard-link rows: the hard-link identity text
    std::uint64_t dev = 0;   // the entry's identity as read (0, 0: not known)
    std::uint64_t ino = 0;
    std::int16_t picture = -1;
    std::int8_t shade = -1; // group colour of the hard-link list: -1 none, 0 white, 1 light grey

    // "" row text, "path", "size", "sizeK", "sizeM", "sizeG", "date", "dateE", "dateZ", "type",
    // "ext" (upper-case extension), "attr" (attribute letters), "links", "id".
    CellValue cell(std::string_view key) const;
    const std::string& text() const { return name; }
};

// The row of a file as it was read: name, size, times, attributes and identity. The folder, the
// type name and the list's own fields are the caller's to fill.
FileRow fileRowFrom(EntryInfo info);

// A symbolic link to a folder or a mount point met by the scan.
struct JunctionRow {
    std::string path; // row text: the link's or mount point's full path
    std::string target;
    int type = 0; // 0 symbolic link, 1 other (mount point)
    std::int16_t picture = -1;

    CellValue cell(std::string_view key) const; // "", "target", "type"
    const std::string& text() const { return path; }
};
