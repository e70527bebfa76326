#pragma once
// The part of a result list's Qt model that does not depend on the row type: columns and their
// formats, icons, and what the view has been told. Model column c shows schema position c + 1.
//
// Rows appended to the core list reach the view in batches: they stay unseen until the next
// flush, which runs when events are processed or on any other change of the list. A sort of the
// core list resets the model (its rows have no identity that a selection could follow).
#include "grid/CellValue.h"
#include "grid/ui/GridColumns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ListTableModelBase : public QAbstractTableModel {
    Q_OBJECT
public:
    // The icon of a row; asked only when the view shows the row, once per row until the rows change.
    using IconProvider = std::function<QIcon(int row)>;
    // The tip of a row (any cell of it); an empty text shows none.
    using ToolTipProvider = std::function<QString(int row)>;
    // Backgrounds of the group colours of the rows (-1 none, 0, 1).
    static QColor groupColor(int shade);

    explicit ListTableModelBase(ColumnSchema columns, QObject* parent = nullptr);

    const ColumnSchema& columns() const { return m_columns.schema(); }
    // New keys, formats, titles or visibility; a different column count resets the model.
    void setColumns(ColumnSchema columns);
    void setColumnVisible(int position, bool visible);

    // An empty provider removes every icon.
    void setIconProvider(IconProvider provider);
    bool showsIcons() const { return static_cast<bool>(m_icons); }
    void setToolTipProvider(ToolTipProvider provider) { m_tips = std::move(provider); }
    // How many rows were given an icon since the rows last changed.
    int iconedRows() const { return m_iconedRows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    // Tells the view of every row appended since the last flush.
    void flushPending();

signals:
    void columnsChanged();

protected:
    virtual int coreRowCount() const = 0;
    virtual CellValue coreCell(int row, std::string_view key) const = 0;
    virtual const std::string& coreText(int row) const = 0;
    virtual int coreShade(int) const { return -1; }

    // Called by the typed model with the core list's notifications.
    void onAboutToInsert(int first, int last);
    void onInserted(int first, int last);
    void onAboutToRemove(int first, int last);
    void onRemoved(int first, int last);
    void onLayoutAboutToChange();
    void onLayoutChanged();
    void onRowChanged(int row);
    void onRowsChanged(int first, int last);
    void onAboutToReset();
    void onResetDone();
    // The core list's rows as they are now (at construction).
    void adoptRows() { m_known = coreRowCount(); }

private:
    void forgetIcons();

    GridColumns m_columns;
    IconProvider m_icons;
    ToolTipProvider m_tips;
    mutable std::vector<QIcon> m_iconCache;
    mutable std::vector<char> m_iconAsked;
    mutable int m_iconedRows = 0;
    int m_known = 0; // rows the view has been told of
    bool m_flushQueued = false;
    bool m_directInsert = false;
    bool m_removing = false;
    bool m_resetting = false;
};
