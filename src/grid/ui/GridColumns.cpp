/*
 * Keeps a schema together with one CellFormat per schema position, and rebuilds the formats
 * whenever the schema is replaced. Model columns map to positions by adding one, and header data,
 * alignment and cell text all go through that mapping.
 */
#include "grid/ui/GridColumns.h"

#include <QAbstractItemModel>
#include <algorithm>

GridColumns::GridColumns(ColumnSchema schema) : m_schema(std::move(schema)) {
    rebuildFormats();
}

void GridColumns::rebuildFormats() {
    m_formats.clear();
    for (int p = 0; p < m_schema.count(); ++p)
        m_formats.emplace_back(m_schema.at(p).format);
}

int GridColumns::modelColumnCount() const {
    // This is clamped at 0, so an empty schema gives no columns rather than -1. A schema of 3
    // positions gives 2 model columns.
    return std::max(0, m_schema.count() - 1);
}

void GridColumns::assign(ColumnSchema schema) {
    m_schema = std::move(schema);
    rebuildFormats();
}

void GridColumns::repaint(QAbstractItemModel& model, int rows) {
    const int cols = model.columnCount();
    // With no columns there is no section range to name, so nothing is emitted.
    if (cols <= 0) return;
    emit model.headerDataChanged(Qt::Horizontal, 0, cols - 1);
    // Only top-level cells are covered, since these indexes have no parent. For example, rows 5
    // and cols 3 span (0,0) to (4,2).
    if (rows > 0) emit model.dataChanged(model.index(0, 0), model.index(rows - 1, cols - 1));
}

bool GridColumns::setVisible(int position, bool visible) {
    if (position <= 0 || position >= m_schema.count()) return false;
    m_schema.at(position).visible = visible;
    return true;
}

const Column* GridColumns::columnOf(int modelColumn) const {
    const int position = modelColumn + 1;
    if (modelColumn < 0 || position >= m_schema.count()) return nullptr;
    return &m_schema.at(position);
}

QString GridColumns::formatted(int modelColumn, const CellValue& value) const {
    // Unlike columnOf, which returns nullptr, at() throws std::out_of_range for a model column
    // with no format.
    return QString::fromStdString(m_formats.at(static_cast<std::size_t>(modelColumn + 1)).format(value));
}

QVariant GridColumns::alignmentOf(const Column& column) {
    return QVariant::fromValue(Qt::Alignment(
        (column.align == ColumnAlign::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

QVariant GridColumns::headerData(int section, int role) const {
    const Column* c = columnOf(section);
    if (!c) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(c->title);
    if (role == Qt::AccessibleTextRole)
        return QString::fromStdString(c->spokenTitle.empty() ? c->title : c->spokenTitle);
    if (role == Qt::TextAlignmentRole) return alignmentOf(*c);
    return {};
}
