#pragma once
// The tree export: the folder tree as a TXT file (a title line, then number columns right-aligned
// to a width) or as a CSV file, chosen by the file name. UTF-8, lines end in CR LF, no byte-order
// mark. The file is written under a temporary name and renamed, so a failed export leaves the old
// file (or none) behind.
#include "export/ExportText.h"
#include "foundation/text/NumberFormat.h"
#include "grid/FolderTree.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Level count of "Alle Ordnerebenen": every level, however deep.
inline constexpr int kAllLevels = INT_MAX;

// The export dialog's level choices (its option buttons).
enum TreeExportLevelOption : int { LevelsAll = 0, LevelsCount = 1, LevelsCurrentView = 2 };

// How sizes are written: the tree's unit and decimals and the separators of the user's locale.
struct TreeExportFormat {
    int sizeUnit = 0;     // FileSizeFormat: 0 Bytes, 1 KB, 2 MB, 3 GB (5 TB; anything else Bytes)
    bool decimals = true; // SizeDecimalsFolders: two decimals above Bytes
    NumberSeparators separators;
};

// The choices of the export dialog. A fresh value is the dialog as it opens: all folders, the
// current view, the count box showing "3", TXT and Tab.
struct TreeExportChoices {
    bool selectedFolderOnly = false; // "Ausgewählter Ordner" instead of "Alle Ordner"
    int levelOption = LevelsCurrentView;
    std::string levelText = "3"; // the count box of LevelsCount
    bool txtFormat = true;       // preselects the save dialog's filter only; the file name decides
    int delimiterIndex = 2;      // 0 ",", 1 ";", 2 Tab, 3 blank
};

// What the export reads of the main window.
struct TreeExportSource {
    const FolderTree& tree;
    NodeId selectedRow = kNoNode; // first selected row of the tree, kNoNode when none
    TreeExportFormat format;
    // The save dialog: the chosen path or "" when cancelled; receives whether TXT is preselected.
    // Empty on the command line, where no dialog may open.
    std::function<std::string(bool txt)> askFileName;
    // Called once per written folder that has children, to keep a window responsive.
    std::function<void()> pace;
};

using TreeExportStatus = ExportStatus;
using TreeExportResult = ExportResult;

// Writes the tree to fileName. fileName "" asks through source.askFileName (and receives the
// chosen name). levels -1 keeps the dialog's level choice, 0 selects "Alle Ordnerebenen", any other
// value a count of that many levels. delimiter 0 to 3 selects that delimiter; any other value keeps
// the dialog's choice. choices receives what was applied.
TreeExportResult saveTreeExport(const TreeExportSource& source, TreeExportChoices& choices,
                                std::string& fileName, int levels, int delimiter);

// ---- pieces of the export, for the dialog, printing and tests ------------------------------

// " (Bytes)", " (KB)", " (MB)", " (GB)", " (TB)" for the unit the export writes.
std::string sizeUnitSuffix(int unit);
// The CSV text of a byte count in the tree's unit: "########0" for Bytes, else "#####0.00" (or
// "#####0" without decimals) of the count divided exactly; no grouping.
std::string formatCsvSize(std::int64_t bytes, const TreeExportFormat& format);
// The TXT text of a byte count: "###,###,##0" for Bytes, else "###,##0.00" (or "###,##0").
std::string formatTxtSize(std::int64_t bytes, const TreeExportFormat& format);
// The TXT text of a count: "###,###,##0".
std::string formatTxtCount(std::int64_t count, const NumberSeparators& separators);
// The name a folder row is written with: a folder named like an own-files row ("[" + ownFilesText
// + "]", with any number of "[" in front) gets one "[" more, so that in an export exactly one "["
// marks an own-files row.
std::string exportedFolderName(std::string_view name, std::string_view ownFilesText);
// The same appended to path as its next component (appendToPath).
void appendExportedFolderName(std::string& path, std::string_view name, std::string_view ownFilesText);

// The header and the row lines of one export. The TXT column widths come from the start row.
class TreeExportLines {
public:
    TreeExportLines(const FolderTree& tree, NodeId startRow, bool txt, std::string delimiter,
                    const TreeExportFormat& format);

    std::string header() const; // with CR LF
    // The line of row with this path; an own-files row is written with the folder count 0.
    std::string line(NodeId row, std::string_view path) const;                  // with CR LF
    void appendLine(std::string& out, NodeId row, std::string_view path) const; // the same, appended

private:
    const FolderTree& m_tree;
    bool m_txt;
    std::string m_delimiter;
    TreeExportFormat m_format;
    std::string m_sizeTitle, m_filesTitle, m_foldersTitle, m_pathTitle;
    std::size_t m_sizeWidth = 0, m_filesWidth = 0, m_foldersWidth = 0;
};

// Writes the lines of the descendants of row, depth first, each folder before its children: a
// folder as path + "/" + name (see exportedFolderName), an own-files row as path + "/[" + name + "]"
// (never descended).
// levels: 0 follows the view (only expanded rows' children), otherwise no row deeper than that tree
// level (roots are level 0). path is row's path.
void writeTreeLines(const FolderTree& tree, NodeId row, int levels, const std::string& path,
                    const TreeExportLines& lines, const std::function<void(std::string_view)>& out,
                    const std::function<void()>& pace = {});
