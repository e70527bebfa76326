/*
 * Builds two lookup tables from the shared MIME database's "aliases" and "subclasses" files and
 * answers questions from them. load reads both files from each data folder in the given order and
 * passes the text to addAliases and addSubclasses, which share one line parser. emplace never
 * replaces an alias, and a parent is added only when absent, so the first folder's entries win and
 * later folders only add. canonical resolves a name through the alias table, and withAncestors
 * walks the parent table from that resolved name.
 */
#include "foundation/desktop/MimeTypeRelations.h"

#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
#include "foundation/text/TextLines.h"
#include "foundation/text/Utf8Text.h"

#include <algorithm>

namespace {

// Calls add(first, second) for each "first second" line of the text; comments, blank lines and
// lines without two names are skipped.
template <class Add> void forEachPair(std::string_view text, Add add) {
    for (std::string_view line : TextLines(text)) {
        line = trimBlanks(line);
        const size_t blank = line.find(' ');
        // Only the first blank splits the line, and everything after it is trimmed into the second
        // name.
        if (line.empty() || line.front() == '#' || blank == std::string_view::npos) continue;
        std::string_view second = trimBlanks(line.substr(blank + 1));
        // A trailing carriage return is cut so that names from CR+LF files match names from LF
        // files.
        if (!second.empty() && second.back() == '\r') second.remove_suffix(1);
        if (!second.empty()) add(line.substr(0, blank), second);
    }
}

} // namespace

MimeTypeRelations MimeTypeRelations::load(const std::vector<std::string>& dataFolders) {
    MimeTypeRelations relations;
    for (const std::string& folder : dataFolders) {
        std::string text;
        // A file that is missing or unreadable (nonzero result) is skipped, so a folder may give
        // aliases without subclasses.
        if (readRegularFile(joinPath(folder, "mime/aliases"), text) == 0) relations.addAliases(text);
        if (readRegularFile(joinPath(folder, "mime/subclasses"), text) == 0) relations.addSubclasses(text);
    }
    return relations;
}

void MimeTypeRelations::addAliases(std::string_view text) {
    forEachPair(text, [this](std::string_view alias, std::string_view type) {
        m_aliases.emplace(std::string(alias), std::string(type));
    });
}

void MimeTypeRelations::addSubclasses(std::string_view text) {
    forEachPair(text, [this](std::string_view type, std::string_view parent) {
        std::vector<std::string>& parents = m_parents[std::string(type)];
        if (std::find(parents.begin(), parents.end(), parent) == parents.end()) parents.emplace_back(parent);
    });
}

std::string MimeTypeRelations::canonical(std::string_view type) const {
    const auto it = m_aliases.find(type);
    return it == m_aliases.end() ? std::string(type) : it->second;
}

std::vector<std::string> MimeTypeRelations::withAncestors(std::string_view type) const {
    std::vector<std::string> types{canonical(type)};
    // The list grows while it is walked: each type's parents join at the end, once.
    for (size_t i = 0; i < types.size(); ++i) {
        // Parents are stored as the database names them and resolved only for this lookup, so an
        // aliased parent still leads to its own parents. The membership test below stops cycles:
        // with a→b and b→a the walk gives [a, b] and ends.
        const auto it = m_parents.find(canonical(types[i]));
        if (it == m_parents.end()) continue;
        for (const std::string& parent : it->second)
            if (std::find(types.begin(), types.end(), parent) == types.end()) types.push_back(parent);
    }
    return types;
}
