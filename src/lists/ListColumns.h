#pragma once
// The columns of the four result lists and the sort each list applies after it was filled.
// Position 0 carries no data, position 1 shows the row text, the keyed columns follow; entry i of
// a list's column option array belongs to position i + 2.
#include "grid/ColumnSchema.h"
#include "grid/SortDefinition.h"
#include "scan/ScanResults.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The date columns' format: "*" + dateFormat + " *;;;".
std::string listDateFormat(std::string_view dateFormat);

// "Einhängepunkt;Verknüpfung;Symbolischer Link;" (texts 3736, 3750, 3735): a "type" of 1 shows
// the first, a negative one the second, 0 the third, an empty cell nothing.
std::string junctionTypeFormat();

// The makers take the list's column option array (FileColumn, TopColumn or HardlinkColumn: entry i
// shows position i + 2 unless it is 0) and the date format of the date columns (DateFormat).
// Positions 1 "Dateiname", 2 "size", 3 "ext", 4 "type", 5 "attr", 6 "date", 7 "dateE", 8 "dateZ".
ColumnSchema makeFileListColumns(std::span<const std::uint8_t> shown, std::string_view dateFormat);
// Positions 1 "Dateiname", 2 "size", 3 "path", 4 "ext", 5 "type", 6 "attr", 7-9 the dates.
ColumnSchema makeTopListColumns(std::span<const std::uint8_t> shown, std::string_view dateFormat);
// Positions 1 "Dateiname", 2 "id", 3 "links", 4 "path", 5 "size", 6 "ext", 7 "type", 8 "attr", 9-11 the
// dates.
ColumnSchema makeHardlinkListColumns(std::span<const std::uint8_t> shown, std::string_view dateFormat);
// Positions 1 "Link" (the path), 2 "target", 3 "type"; no visibility options.
ColumnSchema makeJunctionListColumns();

// Gives the columns keyed "date", "dateE" and "dateZ" the format of dateFormat (after the options
// dialog changed it). A schema without columns is left alone.
void applyListDateFormat(ColumnSchema& columns, std::string_view dateFormat);

// The sort the file list applies after each filling until a title click replaces it; the three
// lists of a scan take theirs from ScanResults.h.
SortDefinition fileListInitialSort(); // "size", numeric, descending
