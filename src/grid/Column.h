#pragma once
// One column position of a grid: the cell key it shows, its title, display format and look.
#include <string>

enum class ColumnAlign { Left = 2, Right = 8 };

struct Column {
    std::string key;         // "" shows the row text
    int titleNumber = 0;     // text number of the title, 0 when it has none
    std::string title;       // the title as shown (looked up when the grid is set up)
    std::string spokenTitle; // what assistive technology names the column, "" the title
    std::string format;      // display format handed to the cell formatter ("" shows the plain value)
    ColumnAlign align = ColumnAlign::Left;
    bool visible = true;
    bool numeric = false; // sorts numerically when its title is clicked
    int leftMargin = 4;   // pixels
    int rightMargin = 4;  // pixels
    int width = 0;        // pixels, 0 until fitted
};
