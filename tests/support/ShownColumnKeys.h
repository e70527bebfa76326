#pragma once
// A pane's shown-column bytes named by the columns' keys, so that a test says which columns it
// shows and a column added to the pane does not quietly change what it tests.
#include "grid/PaneDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// One byte per toggle of the pane's descriptor: 1 for the columns of these keys, 0 for the others
// (a column without a toggle, the name, always shows).
inline std::vector<std::uint8_t> showingOnly(const PaneDescriptor& pane,
                                             std::initializer_list<std::string_view> keys) {
    std::vector<std::uint8_t> shown;
    for (const ColumnDescriptor& column : pane.columns)
        if (column.hideable())
            shown.push_back(std::find(keys.begin(), keys.end(), std::string_view(column.key)) != keys.end());
    return shown;
}

// Every column shows but those of these keys.
inline std::vector<std::uint8_t> showingAllBut(const PaneDescriptor& pane,
                                               std::initializer_list<std::string_view> keys) {
    std::vector<std::uint8_t> shown = showingOnly(pane, keys);
    for (std::uint8_t& byte : shown)
        byte = !byte;
    return shown;
}
