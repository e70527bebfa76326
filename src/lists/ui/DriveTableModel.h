#pragma once
// The Qt model of the drive table: the rows of its ListTable through the table's columns, with the
// free and the used share drawn as bars (no text of their own), one picture per share and colour.
#include "grid/ui/ListTableModel.h"
#include "lists/DriveRow.h"

#include <QPixmap>
#include <array>

class DriveTableModel final : public ListTableModel<DriveRow> {
public:
    // Every bar picture has this size.
    static QSize barSize() { return QSize(52, 17); }

    DriveTableModel(ListTable<DriveRow>& table, ColumnSchema columns, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Blue for the used share, green for the free one; 0 .. 100 each, drawn when first shown.
    const QPixmap& bar(bool used, int percent) const;

    mutable std::array<QPixmap, 2 * 101> m_bars;
};
