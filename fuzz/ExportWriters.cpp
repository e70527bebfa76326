// The TXT and CSV writers: whatever the names hold, every TXT row is one line whose path column
// reads back (its escapes undone) as the name shown, a CSV file reads back with its quotes into
// the rows written, and everything written is valid UTF-8.
#include "FuzzSupport.h"

#include "export/ListExport.h"
#include "export/TreeExport.h"
#include "grid/ListRows.h"
#include "lists/ListColumns.h"

#include <unordered_map>

namespace {

// The lines of a TXT file, each without its CR LF; false when a CR or LF stands anywhere else.
bool txtLines(std::string_view text, std::vector<std::string_view>& lines) {
    // Takes one line at a time, and each must end in CR LF. So "a\r\nb" fails on "b", which has no
    // ending, while an empty text gives no lines and true.
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        if (end == std::string_view::npos) return false;
        const std::string_view line = text.substr(0, end);
        // A bare CR or LF inside a line, as in "a\rb\r\n", fails here. Any line break that a field
        // lets through unescaped is caught.
        if (line.find_first_of("\r\n") != std::string_view::npos) return false;
        lines.push_back(line);
        text.remove_prefix(end + 2);
    }
    return true;
}

// A TXT field with its escapes undone: \n \r \t \\ \xHH \u00HH.
std::string txtUnescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash as the last character of the field, and any other character, is copied as it
        // stands.
        if (field[i] != '\\' || i + 1 >= field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        if (c == 'n') {
            out += '\n';
        } else if (c == 'r') {
            out += '\r';
        } else if (c == 't') {
            out += '\t';
        } else if (c == 'x' && i + 2 < field.size()) {
            out += static_cast<char>(hexDigitValue(field[i + 1]) * 16 + hexDigitValue(field[i + 2]));
            i += 2;
        } else if (c == 'u' && i + 4 < field.size()) {
            appendUtf8(out,
                       static_cast<char32_t>(hexDigitValue(field[i + 3]) * 16 + hexDigitValue(field[i + 4])));
            i += 4;
        } else {
            out += c;
        }
    }
    return out;
}

// The rows of a CSV text: fields split at the delimiter outside quotes, rows at CR LF outside
// quotes, "" inside quotes one quote. False when a quote is left open.
bool csvRows(std::string_view text, std::string_view delimiter, std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // Tracks one quoted state. A quote outside quotes opens a quoted stretch anywhere in a field,
    // not only at its start.
    for (std::size_t i = 0; i < text.size();) {
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote, so "a""b" reads as a"b.
            if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                i += 2;
            } else if (text[i] == '"') {
                quoted = false;
                ++i;
            } else {
                field += text[i++];
            }
        } else if (text[i] == '"') {
            quoted = true;
            ++i;
        } else if (text.substr(i, delimiter.size()) == delimiter) {
            row.push_back(std::move(field));
            field.clear();
            i += delimiter.size();
        } else if (text.substr(i, 2) == "\r\n") {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            i += 2;
        } else {
            field += text[i++];
        }
    }
    // The text must end with CR LF. A field or row still pending means the last row was never
    // closed, which fails like an open quote.
    return !quoted && row.empty() && field.empty();
}

void checkTreeExport(fuzz::Input& in) {
    // Input bytes choose the number separators, one of six size units, the decimals flag and one
    // of four CSV delimiters.
    const NumberSeparators separators =
        in.byte() % 2 ? NumberSeparators{".", ","} : NumberSeparators{",", "."};
    const TreeExportFormat format{
        .sizeUnit = in.byte() % 6, .decimals = in.byte() % 2 == 1, .separators = separators};
    const int csvDelimiter = in.byte() % 4;

    // A tree of the names: each row below a folder row chosen by a byte, an own-files row when asked.
    FolderTree tree;
    std::vector<NodeId> folders{tree.addRoot(std::string(in.text()))};
    // At most 24 rows below the root, fewer when the input runs out. The byte's high bit makes an
    // own-files row. Only folder rows join folders, so own-files rows never get children.
    for (int n = 0; n < 24 && !in.empty(); ++n) {
        const std::uint8_t how = in.byte();
        const NodeId parent = folders[how % folders.size()];
        const bool ownFiles = how & 0x80;
        const NodeId row = tree.addChild(parent, std::string(in.text()),
                                         ownFiles ? FolderRowKind::OwnFiles : FolderRowKind::Folder);
        // The same byte serves as the file count, and modulo 7 as the folder count.
        tree.setSizeAndFiles(row, static_cast<std::int64_t>(in.number()), how);
        tree.setFolders(row, how % 7);
        if (!ownFiles) folders.push_back(row);
    }
    const NodeId root = folders.front();

    // The path each row is written with, in the order rows are written.
    std::unordered_map<NodeId, std::string> pathOf;
    std::vector<std::string> expected;
    // Builds each row's expected path in the order rows are written. Each path extends the one
    // already stored for its parent's row.
    for (std::size_t i = 0; i < tree.rowCount(); ++i) {
        const NodeId id = tree.rowAt(i);
        const FolderNode& n = tree.node(id);
        std::string path;
        if (n.parent != kNoNode) {
            path = pathOf[n.parent];
            // A slash is added only when the parent path does not already end in one. Root "/"
            // with child "a" gives "/a"; root "x" gives "x/a".
            if (!path.empty() && path.back() != '/') path += '/';
            // Own-files rows appear bracketed. Folder names go through exportedFolderName, as the
            // writer names them.
            path += n.kind == FolderRowKind::OwnFiles ? "[" + n.text + "]"
                                                      : exportedFolderName(n.text, "Dateien");
        } else {
            path = n.text;
        }
        expected.push_back(shownPath(path, false));
        pathOf[id] = std::move(path);
    }

    // Writes the same tree twice. TXT always uses delimiter 2, the Tab, and CSV uses the delimiter
    // chosen above.
    for (bool txt : {true, false}) {
        const std::string delimiter = delimiterText(txt ? 2 : csvDelimiter);
        const TreeExportLines lines(tree, root, txt, delimiter, format);
        // The header, then the root's line, then what writeTreeLines emits. One line per tree row
        // plus the header, hence expected.size() + 1.
        std::string text = lines.header() + lines.line(root, tree.node(root).text);
        writeTreeLines(tree, root, kAllLevels, tree.node(root).text, lines,
                       [&](std::string_view line) { text += line; });
        FUZZ_CHECK(fuzz::validUtf8(text));
        if (txt) {
            std::vector<std::string_view> rows;
            FUZZ_CHECK(txtLines(text, rows));
            FUZZ_CHECK(rows.size() == expected.size() + 1);
            // Starts at 1 to skip the header. The path is the fourth column: three tabs are
            // skipped and the rest of the line is compared unescaped.
            for (std::size_t r = 1; r < rows.size(); ++r) {
                std::string_view pathField = rows[r];
                for (int k = 0; k < 3; ++k) {
                    const std::size_t tab = pathField.find('\t');
                    FUZZ_CHECK(tab != std::string_view::npos);
                    pathField.remove_prefix(tab + 1);
                }
                FUZZ_CHECK(txtUnescaped(pathField) == expected[r - 1]);
            }
        } else {
            std::vector<std::vector<std::string>> rows;
            FUZZ_CHECK(csvRows(text, delimiter, rows));
            FUZZ_CHECK(rows.size() == expected.size() + 1);
            // Every row, the header included, has four fields. Only data rows check their first
            // field, the path.
            for (std::size_t r = 0; r < rows.size(); ++r) {
                FUZZ_CHECK(rows[r].size() == 4);
                if (r > 0) FUZZ_CHECK(rows[r][0] == expected[r - 1]);
            }
        }
    }
}

void checkListExport(fuzz::Input& in) {
    // Up to 16 junction rows, each a type of 0 or 1, a path and a target.
    ListTable<JunctionRow> junctions;
    while (!in.empty() && junctions.size() < 16) {
        const int type = in.byte() % 2;
        const std::string path(in.text());
        junctions.add({.path = path, .target = std::string(in.text()), .type = type});
    }
    const ColumnSchema columns = makeColumns(kJunctionListPane);
    const ListTableRows rows(junctions);
    // Every delimiter from 0 to 3, in both formats.
    for (int d = 0; d < 4; ++d) {
        for (bool txt : {true, false}) {
            const std::string delimiter = delimiterText(d);
            const ListExportLines lines(rows, columns, txt, delimiter);
            std::string text = lines.header();
            for (std::size_t r = 0; r < junctions.size(); ++r)
                text += lines.line(r);
            FUZZ_CHECK(fuzz::validUtf8(text));
            if (txt) {
                std::vector<std::string_view> written;
                FUZZ_CHECK(txtLines(text, written));
                // The TXT list has no header line, so its lines match the junctions one to one.
                // The CSV text has one more row.
                FUZZ_CHECK(written.size() == junctions.size());
                if (d != 2) continue; // only a Tab is escaped in every field
                for (std::size_t r = 0; r < written.size(); ++r) {
                    // With the Tab delimiter a line holds exactly two tabs: the path first, the
                    // target second.
                    const std::size_t first = written[r].find('\t');
                    const std::size_t second = written[r].find('\t', first + 1);
                    FUZZ_CHECK(second != std::string_view::npos &&
                               written[r].find('\t', second + 1) == std::string_view::npos);
                    FUZZ_CHECK(txtUnescaped(written[r].substr(0, first)) ==
                               shownPath(junctions.at(r).path, false));
                    FUZZ_CHECK(txtUnescaped(written[r].substr(first + 1, second - first - 1)) ==
                               shownPath(junctions.at(r).target, false));
                }
            } else {
                std::vector<std::vector<std::string>> read;
                FUZZ_CHECK(csvRows(text, delimiter, read));
                // The CSV rows are a header plus one row per junction, each of three fields with
                // the path and target first.
                FUZZ_CHECK(read.size() == junctions.size() + 1);
                for (std::size_t r = 0; r < junctions.size(); ++r) {
                    FUZZ_CHECK(read[r + 1].size() == 3);
                    FUZZ_CHECK(read[r + 1][0] == shownPath(junctions.at(r).path, false));
                    FUZZ_CHECK(read[r + 1][1] == shownPath(junctions.at(r).target, false));
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    // The first byte chooses which writer is checked.
    if (in.byte() % 2)
        checkListExport(in);
    else
        checkTreeExport(in);
    return 0;
}
