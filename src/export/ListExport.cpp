/*
 * Builds and writes the list export. ListExportLines formats the title line and each row over the
 * visible columns, TXT fields escaped and CSV fields also quoted. writeListExport streams them
 * through writeExportFile, and saveListExport checks for rows, asks for the file name and writes,
 * all inside a trap with a Failed result as its fallback.
 */
#include "export/ListExport.h"

#include "foundation/errors/Trap.h"

ListExportLines::ListExportLines(const GridRows& rows, const ColumnSchema& columns, bool txt,
                                 std::string delimiter)
    : m_rows(rows), m_shown(columns), m_txt(txt), m_delimiter(std::move(delimiter)) {}

std::string ListExportLines::field(std::string_view text) const {
    const std::string shown = shownPath(text, m_txt);
    // Escaping comes before quoting, so a TXT tab shows as "\t" while a CSV field keeps it inside
    // its quotes.
    return m_txt ? shown : csvQuote(shown);
}

std::string ListExportLines::header() const {
    if (m_txt) return {};
    std::string out;
    for (std::size_t i = 0; i < m_shown.count(); ++i) {
        if (i > 0) out += m_delimiter;
        out += field(m_shown.column(i).title);
    }
    return out + "\r\n";
}

std::string ListExportLines::line(std::size_t row) const {
    std::string out;
    for (std::size_t i = 0; i < m_shown.count(); ++i) {
        if (i > 0) out += m_delimiter;
        out += field(m_shown.text(m_rows, row, i));
    }
    return out + "\r\n";
}

ExportResult writeListExport(const GridRows& rows, const ColumnSchema& columns,
                             const ListExportChoices& choices, const std::string& fileName) {
    const ListExportLines lines(rows, columns, choices.txtFormat, delimiterText(choices.delimiterIndex));
    return writeExportFile(fileName, [&](AtomicFileWriter& file) {
        file.write(lines.header());
        // The loop stops at the first failed write; the header is written even when empty.
        for (std::size_t r = 0; r < rows.rowCount() && !file.failed(); ++r)
            file.write(lines.line(r));
    });
}

ExportResult saveListExport(const GridRows& rows, const ColumnSchema& columns,
                            const ListExportChoices& choices,
                            const std::function<std::string(bool txt)>& askFileName) {
    std::string fileName;
    // fileName lives outside the trapped body, so the report's value list, built when asked for,
    // shows the name chosen before a failure.
    return trapWith(
        {.routine = "SPEICHERN", .module = "frmSaveFiles"},
        ExportResult{ExportStatus::Failed, "the export failed unexpectedly"},
        [&] { return std::vector<TextValue>{fileName}; },
        [&]() -> ExportResult {
            if (rows.rowCount() == 0) return {ExportStatus::NoRows, "the list has no rows"};
            // Without an askFileName the name stays empty, which gives NoFileName.
            if (askFileName) fileName = askFileName(choices.txtFormat);
            if (fileName.empty()) return {ExportStatus::NoFileName, "no output file was chosen"};
            return writeListExport(rows, columns, choices, fileName);
        });
}
