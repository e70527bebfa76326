#pragma once
// What describes one pane of the window (the folder tree, the drive table, the four result lists):
// its grid's columns with the bar buttons that show and hide them, the names its grid and its bar
// set carry, and the settings keys its values are kept under. The options, the bars, the
// controllers and the window take all of that from the pane's descriptor (lists/Panes.h has the
// six), so that a pane's facts stand in one place.
#include "grid/ColumnSchema.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The window's panes, in the order of their bar sets after the main bar.
enum class Pane : int { Tree, DriveTable, FileList, LargestFiles, Hardlinks, Junctions };
inline constexpr int kPaneCount = 6;

// A text the program shows: its number in the catalogues and its German default.
struct NumberedText {
    int number = 0;
    const char* german = "";

    // The text in the program's language (TL).
    std::string text() const;
};

// How a column's cells show and sort.
enum class ColumnLook : std::uint8_t {
    Text,     // as the cell holds it, left-aligned; sorted as text
    Number,   // through the column's mask, right-aligned; sorted as a number
    Date,     // through the lists' date format, left-aligned; sorted by time
    Identity, // as the cell holds it, left-aligned; sorted by its leading number ("9-0" before "12-0")
    Choice,   // one text per value (the column's choices), left-aligned; sorted as text
};

// The bar button that shows and hides a column.
struct ColumnToggle {
    NumberedText caption; // number 0: the column has no button and always shows
    NumberedText tip;
    int icon = 0;
    // The setting that keeps whether the column shows, when it has one of its own; nullptr: the
    // pane's columnsKey followed by the button's index among the pane's buttons.
    const char* shownKey = nullptr;
};

struct ColumnDescriptor {
    const char* key = ""; // the cell key; "" shows the row text
    NumberedText title;
    ColumnLook look = ColumnLook::Text;
    const char* mask = "";              // Number: the display mask ("" shows the value as it is)
    std::string (*choices)() = nullptr; // Choice: the mask that names each value
    ColumnToggle toggle{};
    // What assistive technology names the column where its title alone does not tell (two
    // columns of one title); none: the title.
    NumberedText spoken{};

    constexpr bool hideable() const { return toggle.caption.number != 0; }
};

// What a result list's bar offers besides the commands every list bar has (full view, fit the
// columns, font, save, print, search); flags.
enum ListBarCommands : unsigned {
    kFileCommands = 1u << 0,   // units, decimals, file icons, delete, trash, preview and split
    kRefreshCommand = 1u << 1, // reads its folder again
    kCountBox = 1u << 2,       // how many files the next scan keeps
    kAnalyseCommand = 1u << 3, // sorts the links to one file together and shades the groups
};

struct PaneDescriptor {
    Pane pane = Pane::Tree;
    // The grid's object name; also the item menu's control and the prefix of its events' routine
    // names in error reports ("lvwFiles_KeyUp").
    const char* gridName = "";
    // The bar set's object name (its section in the layout file, its routines' prefix), the name
    // of its second bar, which holds the commands, and the object name of the pane that holds it.
    const char* barSetName = "";
    const char* commandBarName = "";
    const char* barPaneName = "";
    NumberedText heading;        // the bar's heading (shown upper-cased) and the grid's accessible name
    const char* barRoutine = ""; // the bar builder's name in error reports
    // Schema positions 1, 2, ...: the row text first, then the keyed columns (position 0 carries
    // no data).
    std::span<const ColumnDescriptor> columns;
    // Settings of section "Optionen": whether each hideable column shows (this key followed by the
    // button's index, for the buttons without a key of their own), and the grid's font.
    const char* columnsKey = nullptr;
    const char* fontSizeKey = "";
    const char* fontNameKey = "";
    // The result lists only: the prefix of their routine names in error reports, what their bar
    // offers (ListBarCommands) and the cell searched besides the row text ("" none).
    const char* routinePrefix = "";
    unsigned barCommands = 0;
    const char* searchKey = "";

    // The schema position of the column with this key; -1 when none has it.
    constexpr int positionOf(std::string_view key) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (key == columns[i].key) return static_cast<int>(i) + 1;
        return -1;
    }
    // The columns that can be hidden: how many, and their buttons' indexes (in column order).
    constexpr int toggleCount() const {
        int n = 0;
        for (const ColumnDescriptor& c : columns)
            n += c.hideable() ? 1 : 0;
        return n;
    }
    // The schema position of button `toggle`; -1 when there is no such button.
    constexpr int positionOfToggle(int toggle) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].hideable() && toggle-- == 0) return static_cast<int>(i) + 1;
        return -1;
    }
    // The index of the button that shows and hides the column at a position; -1 when it has none.
    constexpr int toggleOfPosition(int position) const {
        if (position < 1 || position > static_cast<int>(columns.size())) return -1;
        if (!columns[static_cast<std::size_t>(position - 1)].hideable()) return -1;
        int toggle = 0;
        for (int p = 1; p < position; ++p)
            toggle += columns[static_cast<std::size_t>(p - 1)].hideable() ? 1 : 0;
        return toggle;
    }
    // The setting of button `toggle` ("ColPercentVisible", "FileColumn3").
    std::string shownKey(int toggle) const;
};

// The mask of a date column for the options' date format: "*" + dateFormat + " *;;;".
std::string dateColumnMask(std::string_view dateFormat);

// The grid's columns as the pane describes them. shown: one byte per button (1 shows its column;
// a column whose byte is missing shows); dateFormat: the options' DateFormat for the date columns.
ColumnSchema makeColumns(const PaneDescriptor& pane, std::span<const std::uint8_t> shown = {},
                         std::string_view dateFormat = {});

// Gives the pane's date columns in a built schema the mask of dateFormat (after the options dialog
// changed it); the other columns stay as they are.
void applyDateFormat(ColumnSchema& columns, const PaneDescriptor& pane, std::string_view dateFormat);
