#pragma once
// The one view of the folder tree and the result lists: a QTreeView with a column header,
// multi-selection of whole rows and in-place editing driven by edit states. It reports the raw
// events (key and mouse releases, double clicks, title clicks, finished edits) to its controller
// and does nothing of its own on them: a double click does not open a row, a title click does not
// sort (the core sorts), a key does not start an edit.
#include <QModelIndexList>
#include <QTreeView>

class GridDelegate;

class GridView final : public QTreeView {
    Q_OBJECT
public:
    // Edit states of a cell.
    enum EditState { EditEndKeep = 1, EditBegin = 2, EditCancel = 3 };
    // Rows looked at besides those in view when a column is fitted to its content.
    static constexpr int kFitSampleRows = 1000;

    explicit GridView(QWidget* parent = nullptr);

    // Tree look (expandable rows with branch lines) or list look.
    void setTreeMode(bool tree);
    // Models of the grid layer get their column visibility applied and the tree's open rows kept
    // in step with the core.
    void setModel(QAbstractItemModel* model) override;
    GridDelegate* gridDelegate() const { return m_delegate; }

    // The row (its index in column 0) at a point of the viewport in pixels; invalid on no row.
    QModelIndex hitTest(const QPoint& viewportPos) const;

    // The name of the in-place editor for assistive technology (what an edit does: "Rename file").
    void setEditorName(const QString& name);
    // 2 begins editing the cell, 1 ends the edit keeping the typed text, 3 cancels it (the cell is
    // then ignored: the open edit is meant).
    void setEditState(const QModelIndex& cell, int state);
    bool isEditing() const;

    // Selected rows (column 0) from top to bottom, in the order of a fully opened tree.
    QModelIndexList selectedRowsInOrder() const;
    // Selected rows (column 0) in the order the user selected them; a range selected at once from
    // top to bottom.
    QModelIndexList selectedRowsInSelectionOrder() const;
    int selectedRowCount() const;
    // Makes a row the only selected one and the current one, and shows it.
    void selectOnly(const QModelIndex& row);
    // The row a search or the menu key starts from: the current row, else the first selected one
    // (column 0); invalid when there is neither.
    QModelIndex currentOrFirstSelected() const;
    // Deselects every row; the view paints once.
    void deselectAll();
    // The selection a right click leaves: on a selected row it stays as it is; on another row only
    // that row is selected, and it is the current one. True when the selection changed.
    bool selectForMenu(const QModelIndex& row);

    // Schema position of a model column and back (position 0 carries no data).
    static int positionOfColumn(int column) { return column + 1; }
    static int columnOfPosition(int position) { return position - 1; }
    // Fits a model column, or every visible one, to the title and the cells of the rows in view
    // plus a bounded sample of the others.
    void fitColumn(int column);
    void fitColumns();
    // Sum of the widths of the visible columns in pixels.
    int visibleColumnsWidth() const;
    // The width the vertical scroll bar takes now that the rows are laid out: 0 when the rows fit.
    int verticalScrollBarExtent();
    // Visibility of the columns from the model's schema.
    void applyColumns();

signals:
    // A key pressed and let go in the view (not one whose press went to an editor, as the Enter
    // that ends an edit).
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& viewportPos);
    // The menu key or Shift+F10: the menu of the current row (else the first selected one) is
    // wanted, at that row, which is scrolled into view; viewportPos lies in its first column.
    void menuKeyPressed(const QPoint& viewportPos);
    // A double click anywhere in the rows' area.
    void gridDoubleClicked(const QPoint& viewportPos);
    // A click on a column title; position is the schema position.
    void titleClicked(int position);
    // An in-place edit ended keeping its text; the editor is closed when this is sent.
    void cellEdited(const QModelIndex& index, const QString& text);

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // menuKeyPressed at the current row, scrolled into view.
    void requestRowMenu();

    GridDelegate* m_delegate;
    QPersistentModelIndex m_committedIndex;
    QString m_committedText;
    bool m_hasCommit = false;
    int m_pressedKey = 0; // the last key whose press the view itself got
    // The platform's menu request came for the menu key whose press may follow.
    bool m_platformMenuServed = false;
    QList<QMetaObject::Connection> m_modelConnections;
};
