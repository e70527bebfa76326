#pragma once
// The list export: what a result list shows, the row text and the text of every visible column in
// the grid's order, as TXT (no title line) or CSV (a title line, every field quoted). The format is
// the one chosen in the dialog, whatever the file name ends in.
#include "export/ExportText.h"
#include "grid/ColumnSchema.h"
#include "grid/GridRows.h"
#include "grid/ShownColumns.h"

#include <functional>
#include <string>

// The choices of the list export dialog. A fresh value is the dialog as it opens: TXT and Tab.
struct ListExportChoices {
    bool txtFormat = true;
    int delimiterIndex = 2; // 0 ",", 1 ";", 2 Tab, 3 blank
};

// The lines of one list export.
class ListExportLines {
public:
    ListExportLines(const GridRows& rows, const ColumnSchema& columns, bool txt, std::string delimiter);

    std::string header() const;              // "" for TXT; with CR LF
    std::string line(std::size_t row) const; // with CR LF

private:
    std::string field(std::string_view text) const;

    const GridRows& m_rows;
    ShownColumns m_shown;
    bool m_txt;
    std::string m_delimiter;
};

// Writes the rows to fileName in the chosen format.
ExportResult writeListExport(const GridRows& rows, const ColumnSchema& columns,
                             const ListExportChoices& choices, const std::string& fileName);

// The dialog's export: asks for the file (askFileName receives whether TXT is chosen and gives the
// path, "" when cancelled), then writes it. Nothing is asked when the list has no rows.
ExportResult saveListExport(const GridRows& rows, const ColumnSchema& columns,
                            const ListExportChoices& choices,
                            const std::function<std::string(bool txt)>& askFileName);
