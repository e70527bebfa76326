#pragma once
// The column schema of a grid model together with its cell formats, parsed once per schema: what
// the folder tree's and the result lists' models share for their cells and titles. Model column c
// shows schema position c + 1 (position 0 carries no data).
#include "grid/CellFormat.h"
#include "grid/CellValue.h"
#include "grid/ColumnSchema.h"

#include <QString>
#include <QVariant>
#include <vector>

class QAbstractItemModel;

class GridColumns {
public:
    explicit GridColumns(ColumnSchema schema);

    const ColumnSchema& schema() const { return m_schema; }
    int modelColumnCount() const;
    // New keys, formats, titles or visibility.
    void assign(ColumnSchema schema);
    // After assign() kept the column count: repaints the model's header and the cells of its first
    // `rows` top-level rows (a different count resets the model instead).
    static void repaint(QAbstractItemModel& model, int rows);
    // False (and nothing changes) for position 0 or a position outside the schema.
    bool setVisible(int position, bool visible);

    // The column a model column shows; nullptr outside the schema.
    const Column* columnOf(int modelColumn) const;
    // A keyed cell of a model column as its format shows it.
    QString formatted(int modelColumn, const CellValue& value) const;
    static QVariant alignmentOf(const Column& column);
    // Title, spoken title and alignment of a horizontal header section.
    QVariant headerData(int section, int role) const;

private:
    void rebuildFormats();

    ColumnSchema m_schema;
    std::vector<CellFormat> m_formats; // by position
};
