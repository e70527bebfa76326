/*
 * Builds the status texts of the result lists from row counts, totals and the selection.
 * selectionOf sums the selected rows, and withSelection appends the selection text only when
 * something is selected.
 */
#include "lists/ListStatusTexts.h"

#include "foundation/formats/SizeTexts.h"
#include "foundation/settings/Translation.h"

namespace {

std::string withSelection(std::string text, const ListSelection& selection, int unit) {
    // With no selection, the list's text stays plain, without " / ".
    if (selection.count == 0) return text;
    return text + " / " + selectionStatusText(selection, unit);
}

} // namespace

ListSelection selectionOf(const ListTable<FileRow>& list, const std::vector<int>& rows) {
    ListSelection s;
    for (int r : rows) {
        // Indexes outside the list are neither counted nor summed, so count can be smaller than
        // rows.size().
        if (r < 0 || static_cast<std::size_t>(r) >= list.size()) continue;
        ++s.count;
        s.sizeSum += list.at(static_cast<std::size_t>(r)).size;
    }
    return s;
}

std::string selectionStatusText(const ListSelection& selection, int unit) {
    // The selection's sum is written in the list's unit, the same unit the list's total uses.
    return TL(3665, "%1 ausgewählte Datei(en) mit %2",
              {selection.count, formatSize(unit, selection.sizeSum, true, false)});
}

std::string fileListStatusText(std::size_t rows, std::int64_t totalSize, int unit,
                               const ListSelection& selection) {
    // The total in the list's unit, Bytes to GB; another unit shows none.
    const std::string total =
        unit >= SizeBytes && unit <= SizeGB ? formatSize(unit, totalSize, true) : std::string();
    // With a unit outside Bytes to GB, %2 is empty and only the row count shows.
    std::string text = TL(3527, "%1 Datei(en) mit insgesamt %2", {rows, total});
    return withSelection(std::move(text), selection, unit);
}

std::string topListStatusText(std::size_t rows, int unit, const ListSelection& selection) {
    // The largest-files and hard-link lists use separate text numbers with the same wording, so
    // each can be translated on its own.
    return withSelection(TL(3751, "%1 Datei(en)", {rows}), selection, unit);
}

std::string hardlinkListStatusText(std::size_t rows, int unit, const ListSelection& selection) {
    return withSelection(TL(3752, "%1 Datei(en)", {rows}), selection, unit);
}

std::string junctionListStatusText(std::size_t rows) {
    return TL(3753, "%1 Link(s)", {rows});
}
