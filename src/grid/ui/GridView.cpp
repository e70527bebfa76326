#include "grid/ui/GridView.h"

#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridDelegate.h"
#include "grid/ui/ListTableModelBase.h"
#include "grid/ui/RedrawPause.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace {

// The row numbers from the top level down to the index: sorting by them gives display order.
QList<int> rowPath(QModelIndex index) {
    QList<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

} // namespace

GridView::GridView(QWidget* parent) : QTreeView(parent), m_delegate(new GridDelegate(this)) {
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setResizeContentsPrecision(kFitSampleRows);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { emit titleClicked(positionOfColumn(logical)); });
    connect(m_delegate, &GridDelegate::dataCommitted, this,
            [this](const QModelIndex& index, const QString& text) {
                m_committedIndex = index;
                m_committedText = text;
                m_hasCommit = true;
            });
    setTreeMode(false);
    // A grid without the keyboard focus paints its selection in the inactive colours; where the
    // style gives them the active ones, a grey that still shows the selection stands in.
    QPalette colours = palette();
    if (colours.color(QPalette::Inactive, QPalette::Highlight) ==
        colours.color(QPalette::Active, QPalette::Highlight)) {
        colours.setColor(QPalette::Inactive, QPalette::Highlight,
                         colours.color(QPalette::Active, QPalette::Midlight));
        colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         colours.color(QPalette::Active, QPalette::Text));
        setPalette(colours);
    }
}

void GridView::initViewItemOption(QStyleOptionViewItem* option) const {
    QTreeView::initViewItemOption(option);
    // Only the grid the keys go to shows its selection in the strong colour.
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != this && !isAncestorOf(focus))) option->state &= ~QStyle::State_Active;
}

void GridView::setTreeMode(bool tree) {
    setRootIsDecorated(tree);
    setItemsExpandable(tree);
}

void GridView::setModel(QAbstractItemModel* model) {
    for (const auto& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    QTreeView::setModel(model);
    if (auto* tree = qobject_cast<FolderTreeModel*>(model)) {
        m_modelConnections << connect(tree, &FolderTreeModel::columnsChanged, this, &GridView::applyColumns);
        m_modelConnections << connect(
            tree, &FolderTreeModel::expansionChanged, this,
            [this](const QModelIndex& index, bool open) { setExpanded(index, open); });
        m_modelConnections << connect(this, &QTreeView::expanded, tree, [tree](const QModelIndex& index) {
            tree->setExpandedFromView(index, true);
        });
        m_modelConnections << connect(this, &QTreeView::collapsed, tree, [tree](const QModelIndex& index) {
            tree->setExpandedFromView(index, false);
        });
        // Rows the core opened before the view was set.
        const FolderTree& core = tree->tree();
        for (std::size_t i = 0; i < core.rowCount(); ++i) {
            const NodeId node = core.rowAt(i);
            if (core.node(node).expanded) setExpanded(tree->indexOf(node), true);
        }
    } else if (auto* list = qobject_cast<ListTableModelBase*>(model)) {
        m_modelConnections << connect(list, &ListTableModelBase::columnsChanged, this,
                                      &GridView::applyColumns);
    }
    applyColumns();
}

void GridView::applyColumns() {
    const ColumnSchema* schema = nullptr;
    if (auto* tree = qobject_cast<FolderTreeModel*>(model()))
        schema = &tree->columns();
    else if (auto* list = qobject_cast<ListTableModelBase*>(model()))
        schema = &list->columns();
    if (!schema) return;
    for (int position = 1; position < schema->count(); ++position)
        setColumnHidden(columnOfPosition(position), !schema->at(position).visible);
}

QModelIndex GridView::hitTest(const QPoint& viewportPos) const {
    if (viewportPos.y() < 0 || viewportPos.y() >= viewport()->height()) return {};
    // The row counts, not the column: a point right of the last column still hits its row.
    const QModelIndex hit = indexAt(QPoint(0, viewportPos.y()));
    return hit.isValid() ? hit.siblingAtColumn(0) : QModelIndex();
}

void GridView::setEditorName(const QString& name) {
    m_delegate->setEditorName(name);
}

void GridView::setEditState(const QModelIndex& cell, int state) {
    QWidget* editor = m_delegate->editor();
    switch (state) {
    case EditBegin:
        if (!cell.isValid()) return;
        if (editor) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        scrollTo(cell);
        setCurrentIndex(cell);
        edit(cell);
        break;
    case EditEndKeep:
        if (!editor) return;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        break;
    case EditCancel:
        if (!editor) return;
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        break;
    }
}

bool GridView::isEditing() const {
    return m_delegate->editor() != nullptr;
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeView::closeEditor(editor, hint);
    if (!m_hasCommit) return;
    // The owner learns of the text only now that the editor is gone, so that a message it shows
    // cannot end the same edit a second time.
    m_hasCommit = false;
    const QModelIndex index = m_committedIndex;
    const QString text = m_committedText;
    m_committedIndex = QPersistentModelIndex();
    if (index.isValid()) emit cellEdited(index, text);
}

QModelIndexList GridView::selectedRowsInOrder() const {
    if (!selectionModel()) return {};
    QModelIndexList rows = selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return rowPath(a) < rowPath(b); });
    return rows;
}

QModelIndexList GridView::selectedRowsInSelectionOrder() const {
    // The selection model keeps its ranges in the order they were added.
    return selectionModel() ? selectionModel()->selectedRows(0) : QModelIndexList();
}

int GridView::selectedRowCount() const {
    return selectionModel() ? static_cast<int>(selectionModel()->selectedRows(0).size()) : 0;
}

void GridView::selectOnly(const QModelIndex& row) {
    if (!row.isValid() || !selectionModel()) return;
    selectionModel()->setCurrentIndex(row.siblingAtColumn(0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(row);
}

QModelIndex GridView::currentOrFirstSelected() const {
    if (currentIndex().isValid()) return currentIndex().siblingAtColumn(0);
    const QModelIndexList selected = selectedRowsInOrder();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void GridView::deselectAll() {
    if (!selectionModel() || !selectionModel()->hasSelection()) return;
    RedrawPause pause(this);
    selectionModel()->clearSelection();
}

bool GridView::selectForMenu(const QModelIndex& row) {
    if (!row.isValid() || !selectionModel() || selectionModel()->isRowSelected(row.row(), row.parent()))
        return false;
    selectionModel()->setCurrentIndex(row.siblingAtColumn(0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void GridView::fitColumn(int column) {
    if (!model() || column < 0 || column >= model()->columnCount()) return;
    resizeColumnToContents(column);
}

void GridView::fitColumns() {
    if (!model()) return;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c)) fitColumn(c);
}

int GridView::visibleColumnsWidth() const {
    int sum = 0;
    if (!model()) return sum;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c)) sum += columnWidth(c);
    return sum;
}

int GridView::verticalScrollBarExtent() {
    // Pending layout first, so that the scroll bar's range is that of the rows as they are now.
    executeDelayedItemsLayout();
    updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return 0;
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn && bar->maximum() <= bar->minimum()) return 0;
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // The platform asks for the menu before it hands on the menu key's press (X11): one menu.
    const bool platformServed = std::exchange(m_platformMenuServed, false);
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && !isEditing()) {
        event->accept();
        m_pressedKey = 0;
        if (!event->isAutoRepeat() && !(platformServed && event->key() == Qt::Key_Menu)) requestRowMenu();
        return;
    }
    // A key of an open editor reaches the view too (Enter, which the editor leaves to its parent).
    if (!event->isAutoRepeat()) m_pressedKey = isEditing() ? 0 : event->key();
    QTreeView::keyPressEvent(event);
}

void GridView::contextMenuEvent(QContextMenuEvent* event) {
    // The platform's request for the menu key; a mouse click is the controllers' (mouseReleased).
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_platformMenuServed = true;
    requestRowMenu();
}

void GridView::requestRowMenu() {
    const QModelIndex row = currentOrFirstSelected();
    if (!row.isValid()) return;
    scrollTo(row);
    const QRect cell = visualRect(row);
    if (!cell.isValid()) return;
    emit menuKeyPressed(
        QPoint(cell.left() + std::min(cell.width() / 2, 2 * fontMetrics().height()), cell.center().y()));
}

void GridView::keyReleaseEvent(QKeyEvent* event) {
    QTreeView::keyReleaseEvent(event);
    // A held key repeats; its handler runs once, when it is let go.
    if (event->isAutoRepeat() || event->key() != m_pressedKey) return;
    m_pressedKey = 0;
    emit keyReleased(event->key(), event->modifiers());
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    emit mouseReleased(event->button(), event->modifiers(), event->position().toPoint());
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    emit gridDoubleClicked(event->position().toPoint());
}
