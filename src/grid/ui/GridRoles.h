#pragma once
// Item data roles of the grid models beyond Qt's own.
#include <Qt>

enum GridRole : int {
    // The name cell's percent bar: the whole percent 0 .. 101 to show, invalid for no bar.
    PercentBarRole = Qt::UserRole + 1,
    // The row's handle in the core (folder tree: NodeId; lists: the row index).
    RowHandleRole,
    // A picture that fills a cell at its own size, untinted when the row is selected (the drive
    // table's share bars): a QPixmap, invalid for none.
    CellPictureRole,
};
