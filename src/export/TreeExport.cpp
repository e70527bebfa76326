#include "export/TreeExport.h"

#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/formats/SizeTexts.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/Utf8Text.h"

#include <algorithm>
#include <vector>

namespace {

// How many rows ahead the export asks for the rows it writes next: they lie all over memory, far
// from the order they are written in, and so their loads overlap. Halfway there it asks for what a
// row holds elsewhere: its name and the list of its children.
constexpr std::size_t kRowsAhead = 8;

// Asks for both cache lines of a row: its list of children lies in the second.
void prefetchRow(const FolderNode& row) {
    __builtin_prefetch(&row);
    __builtin_prefetch(&row.children);
}

// The unit the export writes for a unit code: 0-3 and TB as they are, anything else Bytes.
int exportUnit(int unit) {
    return (unit >= SizeBytes && unit <= SizeGB) || unit == SizeTB ? unit : SizeBytes;
}

std::string padLeft(std::string text, std::size_t width) {
    std::size_t w = utf8Length(text);
    if (w < width) text.insert(0, width - w, ' ');
    return text;
}

std::string padRight(std::string text, std::size_t width) {
    std::size_t w = utf8Length(text);
    if (w < width) text.append(width - w, ' ');
    return text;
}

// A title and its column: the column is at least as wide as the title, the title as wide as the
// column.
void fitTitle(std::string& title, std::size_t& width) {
    std::size_t w = utf8Length(title);
    if (w > width) width = w;
    title = padRight(std::move(title), width);
}

// The level count of the dialog's choices; false when the count box holds no number.
bool levelCount(const TreeExportChoices& choices, int& levels) {
    switch (choices.levelOption) {
    case LevelsAll:
        levels = kAllLevels;
        return true;
    case LevelsCurrentView:
        levels = 0;
        return true;
    default:
        break;
    }
    const std::string& t = choices.levelText;
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return false;
    long long v = 0;
    for (char c : t) {
        v = v * 10 + (c - '0');
        if (v > INT_MAX) {
            v = INT_MAX;
            break;
        }
    }
    levels = static_cast<int>(v);
    return true;
}

} // namespace

void appendExportedFolderName(std::string& path, std::string_view name, std::string_view ownFilesText) {
    // "[" + the own-files text + "]" is what an own-files row shows; a folder named like that, with
    // any number of "[" in front, gets one "[" more, so exactly one "[" means an own-files row.
    const std::size_t brackets = name.find_first_not_of('[');
    const std::string_view rest = name.substr(std::min(brackets, name.size()));
    const bool likeOwnFiles = brackets != 0 && brackets != std::string_view::npos &&
                              rest.size() == ownFilesText.size() + 1 && rest.starts_with(ownFilesText) &&
                              rest.ends_with("]");
    appendToPath(path, likeOwnFiles ? "[" : "");
    path += name;
}

std::string exportedFolderName(std::string_view name, std::string_view ownFilesText) {
    std::string out;
    appendExportedFolderName(out, name, ownFilesText);
    return out;
}

std::string sizeUnitSuffix(int unit) {
    switch (exportUnit(unit)) {
    case SizeKB:
        return " (KB)";
    case SizeMB:
        return " (MB)";
    case SizeGB:
        return " (GB)";
    case SizeTB:
        return " (TB)";
    default:
        return " (Bytes)";
    }
}

std::string formatCsvSize(std::int64_t bytes, const TreeExportFormat& format) {
    int unit = exportUnit(format.sizeUnit);
    // The mask "########0" in bytes: the plain decimal number, no separator of any kind.
    if (unit == SizeBytes) return std::to_string(bytes);
    // Parsed once: an export formats a size on every line.
    static const NumberMask withDecimals("#####0.00"), whole("#####0");
    return (format.decimals ? withDecimals : whole)
        .formatBinaryFraction(bytes, std::max(0, sizeUnitShift(unit)), format.separators);
}

std::string formatTxtSize(std::int64_t bytes, const TreeExportFormat& format) {
    return paddedSizeText(exportUnit(format.sizeUnit), bytes, 0, false, format.decimals ? 1 : 0,
                          format.separators);
}

std::string formatTxtCount(std::int64_t count, const NumberSeparators& separators) {
    static const NumberMask grouped("###,###,##0");
    return grouped.format(count, separators);
}

TreeExportLines::TreeExportLines(const FolderTree& tree, NodeId startRow, bool txt, std::string delimiter,
                                 const TreeExportFormat& format)
    : m_tree(tree), m_txt(txt), m_delimiter(std::move(delimiter)), m_format(format) {
    m_sizeTitle = TL(3623, "Größe") + sizeUnitSuffix(format.sizeUnit);
    m_filesTitle = TL(3624, "Dateien");
    m_foldersTitle = TL(3625, "Ordner");
    m_pathTitle = TL(3626, "Pfad");
    if (!m_txt) return;
    if (tree.isValid(startRow)) {
        const FolderNode& n = tree.node(startRow);
        m_sizeWidth = utf8Length(formatTxtSize(n.size, format));
        m_filesWidth = utf8Length(formatTxtCount(n.files, format.separators));
        m_foldersWidth = utf8Length(formatTxtCount(n.folders, format.separators));
    }
    fitTitle(m_sizeTitle, m_sizeWidth);
    fitTitle(m_filesTitle, m_filesWidth);
    fitTitle(m_foldersTitle, m_foldersWidth);
}

std::string TreeExportLines::header() const {
    const std::string& d = m_delimiter;
    if (m_txt) return m_sizeTitle + d + m_filesTitle + d + m_foldersTitle + d + m_pathTitle + "\r\n";
    return csvQuote(m_pathTitle) + d + csvQuote(m_sizeTitle) + d + csvQuote(m_filesTitle) + d +
           csvQuote(m_foldersTitle) + "\r\n";
}

std::string TreeExportLines::line(NodeId row, std::string_view path) const {
    std::string out;
    appendLine(out, row, path);
    return out;
}

void TreeExportLines::appendLine(std::string& out, NodeId row, std::string_view path) const {
    const FolderNode& n = m_tree.node(row);
    std::int64_t folders = n.kind == FolderRowKind::OwnFiles ? 0 : n.folders;
    const std::string& d = m_delimiter;
    if (m_txt) {
        out += padLeft(formatTxtSize(n.size, m_format), m_sizeWidth) + d +
               padLeft(formatTxtCount(n.files, m_format.separators), m_filesWidth) + d +
               padLeft(formatTxtCount(folders, m_format.separators), m_foldersWidth) + d;
        out += shownPath(path, true);
    } else {
        if (shownAsItIs(path, false))
            appendCsvQuoted(out, path);
        else
            appendCsvQuoted(out, shownPath(path, false));
        out.append(d).append(1, '"').append(formatCsvSize(n.size, m_format)).append(1, '"');
        out.append(d).append(std::to_string(n.files)).append(d).append(std::to_string(folders));
    }
    out += "\r\n";
}

void writeTreeLines(const FolderTree& tree, NodeId row, int levels, const std::string& path,
                    const TreeExportLines& lines, const std::function<void(std::string_view)>& out,
                    const std::function<void()>& pace) {
    // An explicit stack instead of recursion: the depth of a tree is bounded by memory only.
    struct Frame {
        NodeId node;
        std::size_t next;    // the next child to write
        std::size_t pathLen; // length of this node's path in `current`
    };
    if (!tree.isValid(row) || tree.children(row).empty()) return;
    std::string current = path;
    std::string line; // the line being written, its room kept from line to line
    const std::string ownFilesText = TL(3514, "Dateien");
    std::vector<Frame> stack;
    stack.push_back({row, 0, current.size()});
    if (pace) pace();

    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::vector<NodeId>& kids = tree.children(f.node);
        if (f.next >= kids.size()) {
            stack.pop_back();
            continue;
        }
        if (f.next + kRowsAhead < kids.size()) prefetchRow(tree.node(kids[f.next + kRowsAhead]));
        if (f.next + kRowsAhead / 2 < kids.size()) {
            const FolderNode& ahead = tree.node(kids[f.next + kRowsAhead / 2]);
            __builtin_prefetch(ahead.text.data());
            if (!ahead.children.empty()) __builtin_prefetch(ahead.children.data());
        }
        NodeId child = kids[f.next++];
        const FolderNode& c = tree.node(child);
        if (levels != 0 && c.level > static_cast<std::uint32_t>(levels)) {
            // Siblings share the level: none of them is written.
            f.next = kids.size();
            continue;
        }
        current.resize(f.pathLen);
        line.clear();
        if (c.kind == FolderRowKind::OwnFiles) {
            appendToPath(current, "[");
            current.append(c.text).append(1, ']');
            lines.appendLine(line, child, current);
            out(line);
            continue;
        }
        appendExportedFolderName(current, c.text, ownFilesText);
        lines.appendLine(line, child, current);
        out(line);
        bool descend = !c.children.empty() && (levels != 0 || c.expanded);
        if (descend) {
            for (std::size_t i = 0; i < std::min(kRowsAhead, c.children.size()); ++i)
                prefetchRow(tree.node(c.children[i]));
            stack.push_back({child, 0, current.size()});
            if (pace) pace();
        }
    }
}

TreeExportResult saveTreeExport(const TreeExportSource& source, TreeExportChoices& choices,
                                std::string& fileName, int levels, int delimiter) {
    return trapWith(
        {.routine = "SPEICHERN", .module = "frmSave"},
        TreeExportResult{TreeExportStatus::Failed, "the export failed unexpectedly"},
        [&] {
            return std::vector<TextValue>{fileName, levels, delimiter};
        },
        [&]() -> TreeExportResult {
            // The caller's level count and delimiter replace the dialog's choices.
            if (levels == 0) {
                choices.levelOption = LevelsAll;
            } else if (levels != -1) {
                choices.levelOption = LevelsCount;
                choices.levelText = std::to_string(levels);
            }
            if (delimiter >= 0 && delimiter <= 3) choices.delimiterIndex = delimiter;

            int levelsToWrite = 0;
            if (!levelCount(choices, levelsToWrite))
                return {TreeExportStatus::BadLevelCount, "the level count is not a number"};
            std::string d = delimiterText(choices.delimiterIndex);

            const FolderTree& tree = source.tree;
            NodeId start = kNoNode;
            if (choices.selectedFolderOnly)
                start = tree.isValid(source.selectedRow) ? source.selectedRow : kNoNode;
            else if (!tree.roots().empty())
                start = tree.roots().front();
            if (start == kNoNode) return {TreeExportStatus::NoRows, "there is no folder to export"};

            if (fileName.empty() && source.askFileName) fileName = source.askFileName(choices.txtFormat);
            if (fileName.empty()) return {TreeExportStatus::NoFileName, "no output file was given"};

            bool txt = isTxtExportName(fileName);
            return writeExportFile(fileName, [&](AtomicFileWriter& file) {
                const TreeExportLines lines(tree, start, txt, d, source.format); // its titles too
                auto out = [&](std::string_view text) { file.write(text); };
                out(lines.header());
                // The start row and, for all folders, the roots after it.
                const std::vector<NodeId>& siblings = tree.children(tree.node(start).parent);
                std::size_t index = static_cast<std::size_t>(tree.childIndex(start));
                for (std::size_t i = index; i < siblings.size() && !file.failed(); ++i) {
                    NodeId row = siblings[i];
                    const FolderNode& n = tree.node(row);
                    out(lines.line(row, n.text));
                    if (levelsToWrite != 0 || n.expanded)
                        writeTreeLines(tree, row, levelsToWrite, n.text, lines, out, source.pace);
                    if (choices.selectedFolderOnly) break;
                }
            });
        });
}
