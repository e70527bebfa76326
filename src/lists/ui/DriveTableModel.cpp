/*
 * Serves the drive table's rows to the view through the ListTableModel base. Cells of the FsizeP
 * and BsizeP columns are the exception: they get no text, and their integer share is drawn as a
 * bar picture that is cached per colour and percent.
 */
#include "lists/ui/DriveTableModel.h"

#include "grid/ui/ColorDrawing.h"
#include "grid/ui/GridRoles.h"

#include <QGuiApplication>

DriveTableModel::DriveTableModel(ListTable<DriveRow>& table, ColumnSchema columns, QObject* parent)
    : ListTableModel<DriveRow>(table, std::move(columns), parent) {}

const QPixmap& DriveTableModel::bar(bool used, int percent) const {
    // Free bars use slots 0..100 and used bars use slots 101..201. A used share of 40, for
    // example, lands in slot 141.
    QPixmap& picture = m_bars[static_cast<std::size_t>((used ? 101 : 0) + percent)];
    if (picture.isNull()) {
        QFont font = QGuiApplication::font();
        font.setPointSize(8);
        picture = QPixmap::fromImage(
            percentBarImage(percent, used ? kPercentBarBase : kPercentBarFreeBase, barSize(), font));
    }
    return picture;
}

QVariant DriveTableModel::data(const QModelIndex& index, int role) const {
    // View column n is looked up as schema column n + 1.
    const Column* column = index.isValid() ? &columns().at(index.column() + 1) : nullptr;
    const bool barColumn = column && (column->key == "FsizeP" || column->key == "BsizeP");
    if (!barColumn || index.row() >= rowCount()) return ListTableModel<DriveRow>::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return QVariant();
    case CellPictureRole: {
        const CellValue share = list().at(static_cast<std::size_t>(index.row())).cell(column->key);
        // A share that is not an integer from 0 to 100 shows no bar. This also keeps bar() within
        // its 202 slots.
        if (!share.isInteger() || share.integer() < 0 || share.integer() > 100) return QVariant();
        return bar(column->key == "BsizeP", static_cast<int>(share.integer()));
    }
    default:
        return ListTableModel<DriveRow>::data(index, role);
    }
}
