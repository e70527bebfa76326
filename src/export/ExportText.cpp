/*
 * Shapes texts for the export files and writes those files. shownPath first asks shownAsItIs, so a
 * plain ASCII text is copied once without a per-character pass; otherwise it walks UTF-8
 * sequences, replacing broken bytes and, for TXT, escaping controls. writeExportFile runs the
 * caller's line writer inside an AtomicFileWriter and commits only when no write and no memory
 * shortfall failed.
 */
#include "export/ExportText.h"

#include "foundation/errors/ErrorReport.h"
#include "foundation/errors/ErrorText.h"
#include "foundation/text/Utf8Text.h"

#include <cerrno>

bool shownAsItIs(std::string_view text, bool txt) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Any byte from 0x80 sends the text to shownPath's full pass, even valid UTF-8, which that
        // pass then copies unchanged.
        if (b >= 0x80 || (txt && (b < 0x20 || b == 0x7F || b == '\\'))) return false;
    }
    return true;
}

std::string shownPath(std::string_view path, bool txt) {
    if (shownAsItIs(path, txt)) return std::string(path);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size() + 8);
    for (std::size_t i = 0; i < path.size();) {
        // A length of 0 marks a byte that starts no valid sequence; it is replaced alone and the
        // walk goes on at the next byte.
        const std::size_t length = utf8SequenceLength(path, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte that is no part of a character
            ++i;
            continue;
        }
        const auto b = static_cast<unsigned char>(path[i]);
        const bool c1 = length == 2 && b == 0xC2 && static_cast<unsigned char>(path[i + 1]) < 0xA0;
        if (txt && (b < 0x20 || b == 0x7F || b == '\\' || c1)) {
            switch (b) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default: {
                // ESC, byte 0x1B, becomes "\x1B": high nibble 1, low nibble B.
                const auto code = c1 ? static_cast<unsigned char>(path[i + 1]) : b;
                out += c1 ? "\\u00" : "\\x";
                out += kHex[code >> 4];
                out += kHex[code & 0xF];
            }
            }
        } else {
            out.append(path, i, length);
        }
        i += length;
    }
    return out;
}

ExportResult writeExportFile(const std::string& fileName,
                             const std::function<void(AtomicFileWriter&)>& lines) {
    const unsigned shortfalls = memoryShortfalls();
    AtomicFileWriter file(fileName);
    if (!file.open()) return {ExportStatus::Failed, file.error()};
    lines(file);
    // Returning before commit leaves the old file in place, with the error naming the file.
    if (memoryShortfalls() != shortfalls)
        return {ExportStatus::Failed, systemErrorText(true, ENOMEM) + " (" + fileName + ")"};
    if (!file.commit()) return {ExportStatus::Failed, file.error()};
    return {ExportStatus::Written, ""};
}

std::string delimiterText(int index) {
    switch (index) {
    case 1:
        return ";";
    case 2:
        return "\t";
    case 3:
        return " ";
    default:
        return ",";
    }
}

bool isTxtExportName(std::string_view name) {
    if (name.size() < 4) return false;
    std::string_view tail = name.substr(name.size() - 4);
    // Only ASCII letters are lowered, which is enough for ".txt".
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(tail[0]) == '.' && lower(tail[1]) == 't' && lower(tail[2]) == 'x' && lower(tail[3]) == 't';
}

std::string csvQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendCsvQuoted(out, text);
    return out;
}

void appendCsvQuoted(std::string& out, std::string_view text) {
    out += '"';
    // Each quote is copied with the run before it and then doubled: a"b gives "a""b".
    for (std::size_t from = 0;;) { // whole runs between quotes: an export quotes every path
        const std::size_t quote = text.find('"', from);
        if (quote == std::string_view::npos) {
            out.append(text.substr(from));
            break;
        }
        out.append(text.substr(from, quote + 1 - from));
        out += '"';
        from = quote + 1;
    }
    out += '"';
}
