#pragma once
// The texts the result lists write into status panel 2 when they are filled, switched into view,
// change their unit, lose rows or the selection moves. Counts are written without separators; the
// sizes use the list's unit (decimals options do not apply here).
#include "grid/ListRows.h"
#include "grid/ListTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The selected rows of a list: how many, and their "size" cells added up exactly.
struct ListSelection {
    std::size_t count = 0;
    std::int64_t sizeSum = 0;
};

// Sums the rows at these indexes (out-of-range indexes are passed over).
ListSelection selectionOf(const ListTable<FileRow>& list, const std::vector<int>& rows);

// "%1 Datei(en) mit insgesamt %2" with the list's total in its unit, and, when rows are selected,
// " / " and the selection text.
std::string fileListStatusText(std::size_t rows, std::int64_t totalSize, int unit,
                               const ListSelection& selection = {});
// "%1 Datei(en)" of the largest-files list (3751) or the hard-link list (3752), with the selection
// text as above.
std::string topListStatusText(std::size_t rows, int unit, const ListSelection& selection = {});
std::string hardlinkListStatusText(std::size_t rows, int unit, const ListSelection& selection = {});
// "%1 Link(s)"; the link list never shows a selection or a size.
std::string junctionListStatusText(std::size_t rows);
// "%1 ausgewählte Datei(en) mit %2": the selection text alone (the largest-files list's key and
// mouse handlers show only this).
std::string selectionStatusText(const ListSelection& selection, int unit);
