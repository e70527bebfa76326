#pragma once
// Prints the rows of a tree or a list onto a printer (a PDF file included): the columns the grid
// shows, each cell as the grid shows it (ShownColumns), a title line on every page, page breaks
// between rows, the zoom as a scale factor and margins of 100 twips inside the printer's page. A
// table wider than the page at its zoom is printed smaller, so that no column is cut off.
// Tree rows are indented by their level and show their picture and percent bar as the view
// draws them. Columns are as wide as their widest text; the name column takes its indentation,
// picture and bar, every later column 4 pixels more.
#include "grid/ColumnSchema.h"
#include "grid/GridRows.h"

#include <QColor>
#include <QFont>
#include <QIcon>

#include <cstddef>
#include <functional>
#include <string>

class QPrinter;

// How the rows look on paper, in the view's pixels at 100 per cent.
struct GridPrintLook {
    QFont font{};        // the grid's font
    int zoom = 100;      // per cent, at most (see above); 0 fits the columns to the page width
    int indentation = 0; // pixels a level (the tree view's indentation); 0 for a list
    QSize iconSize{16, 16};
    std::function<QIcon(std::size_t row)> icon{};     // the row's picture; empty: no pictures
    std::function<int(std::size_t row)> percentBar{}; // 0 .. 101 for the row's bar, -1 none; empty: no bars
    std::function<QColor(std::size_t row)> background{}; // invalid: none; empty: no backgrounds
};

class GridPrinter {
public:
    enum class Result { Printed, Stopped, Failed };
    static constexpr int kMarginTwips = 100;
    static constexpr int kTwipsPerInch = 1440;

    GridPrinter(const GridRows& rows, const ColumnSchema& columns, GridPrintLook look);

    // Runs after each row measured and each row printed; false stops the print, which is then
    // abandoned (a PDF file is left as it was before).
    void setStep(std::function<bool()> step) { m_step = std::move(step); }

    // Prints every row, or the printer's page range when it has one; a PDF file through
    // PrintOutput, replaced only when the whole document was written. Failed when the printer
    // cannot be started, a page not begun or the file not written.
    Result print(QPrinter& printer);
    // Pages printed by the last print.
    int pagesPrinted() const { return m_pages; }
    // Why the last print's PDF file could not be written, with its path; "" otherwise.
    const std::string& fileError() const { return m_error; }

private:
    bool step() const { return !m_step || m_step(); }

    const GridRows& m_rows;
    ColumnSchema m_columns;
    GridPrintLook m_look;
    std::function<bool()> m_step;
    int m_pages = 0;
    std::string m_error;
};
