/*
 * Turns a pane's column descriptors into a grid's column schema, and resolves each button's
 * setting name and the date masks. Schema position p holds descriptor p - 1; position 0 carries no
 * data, so every lookup subtracts one.
 */
#include "grid/PaneDescriptor.h"

#include "foundation/settings/Translation.h"

std::string NumberedText::text() const {
    return TL(number, german);
}

// Resolves the button to its schema position first. A button's own key wins; otherwise the button
// index is appended to the pane's columnsKey, so columnsKey "FileColumn" and button 3 give
// "FileColumn3".
std::string PaneDescriptor::shownKey(int toggle) const {
    const int position = positionOfToggle(toggle);
    if (position < 0) return {};
    const char* own = columns[static_cast<std::size_t>(position - 1)].toggle.shownKey;
    if (own) return own;
    return std::string(columnsKey ? columnsKey : "") + std::to_string(toggle);
}

// A dateFormat of "dd.mm.yyyy" gives the mask "*dd.mm.yyyy *;;;".
std::string dateColumnMask(std::string_view dateFormat) {
    return "*" + std::string(dateFormat) + " *;;;";
}

ColumnSchema makeColumns(const PaneDescriptor& pane, std::span<const std::uint8_t> shown,
                         std::string_view dateFormat) {
    // The schema has one slot more than there are descriptors, for the data-less position 0. Its
    // margins are zeroed, and so is the left margin of position 1.
    ColumnSchema s(static_cast<int>(pane.columns.size()) + 1);
    s.at(0).leftMargin = s.at(0).rightMargin = 0;
    s.at(1).leftMargin = 0;
    for (int p = 1; p < s.count(); ++p) {
        const ColumnDescriptor& d = pane.columns[static_cast<std::size_t>(p - 1)];
        Column& c = s.at(p);
        c.key = d.key;
        c.titleNumber = d.title.number;
        c.title = d.title.text();
        if (d.spoken.number != 0) c.spokenTitle = d.spoken.text();
        switch (d.look) {
        case ColumnLook::Text:
            break;
        case ColumnLook::Number:
            c.format = d.mask;
            c.align = ColumnAlign::Right;
            c.numeric = true;
            break;
        case ColumnLook::Date:
            // By their time: as text, 999999999 seconds would follow 1000000000.
            c.format = dateColumnMask(dateFormat);
            c.numeric = true;
            break;
        case ColumnLook::Identity:
            c.numeric = true;
            break;
        case ColumnLook::Choice:
            if (d.choices) c.format = d.choices();
            break;
        }
        const int toggle = pane.toggleOfPosition(p);
        // A column takes its visibility from shown only when it has a button and shown has a byte
        // for that button; any other column keeps the schema's own setting.
        if (toggle >= 0 && static_cast<std::size_t>(toggle) < shown.size())
            c.visible = shown[static_cast<std::size_t>(toggle)] != 0;
    }
    return s;
}

void applyDateFormat(ColumnSchema& columns, const PaneDescriptor& pane, std::string_view dateFormat) {
    for (std::size_t i = 0; i < pane.columns.size(); ++i)
        if (pane.columns[i].look == ColumnLook::Date && static_cast<int>(i) + 1 < columns.count())
            columns.at(static_cast<int>(i) + 1).format = dateColumnMask(dateFormat);
}
