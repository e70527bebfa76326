/*
 * Keeps m_known, the row count the view has been told of, apart from the core list's real count.
 * Rows appended at the end are not announced at once: a single queued flushPending announces them
 * later. Inserts elsewhere, removals, layout changes and resets pass through as begin/end pairs,
 * and all but resets flush first. Icons are fetched lazily per row in data() and cached in two
 * parallel vectors; any change of the row count drops the cache.
 */
#include "grid/ui/ListTableModelBase.h"

#include "grid/ui/GridRoles.h"

#include <QMetaObject>

ListTableModelBase::ListTableModelBase(ColumnSchema columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

// With the same count the view's columns still match, so repainting the known rows is enough; a
// different count needs a reset.
void ListTableModelBase::setColumns(ColumnSchema columns) {
    if (columns.count() != m_columns.schema().count()) {
        beginResetModel();
        m_columns.assign(std::move(columns));
        endResetModel();
    } else {
        m_columns.assign(std::move(columns));
        GridColumns::repaint(*this, m_known);
    }
    emit columnsChanged();
}

void ListTableModelBase::setColumnVisible(int position, bool visible) {
    if (m_columns.setVisible(position, visible)) emit columnsChanged();
}

// Shades 0 and 1 give white and light grey; -1 or any other value gives an invalid colour, which
// data() turns into no background.
QColor ListTableModelBase::groupColor(int shade) {
    switch (shade) {
    case 0:
        return QColor(255, 255, 255);
    case 1:
        return QColor(240, 240, 240);
    }
    return {};
}

void ListTableModelBase::forgetIcons() {
    m_iconCache.clear();
    m_iconAsked.clear();
    m_iconedRows = 0;
}

void ListTableModelBase::setIconProvider(IconProvider provider) {
    m_icons = std::move(provider);
    forgetIcons();
    // Every known row's icon may differ now, so column 0 is repainted for decoration; with no rows
    // there is no range to name.
    if (m_known > 0) emit dataChanged(index(0, 0), index(m_known - 1, 0), {Qt::DecorationRole});
}

int ListTableModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_known;
}

int ListTableModelBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns.modelColumnCount();
}

QVariant ListTableModelBase::data(const QModelIndex& index, int role) const {
    // Rows at or beyond m_known exist in the core list but are not yet announced, so they are
    // answered as absent.
    if (!index.isValid() || index.row() >= m_known || index.model() != this) return {};
    const int row = index.row();
    const Column* c = m_columns.columnOf(index.column());
    if (!c) return {};
    switch (role) {
    case Qt::DisplayRole:
        // A column with an empty key shows the row's text, which is also the only value EditRole
        // offers; other columns show their formatted cell.
        if (c->key.empty()) return QString::fromStdString(coreText(row));
        return m_columns.formatted(index.column(), coreCell(row, c->key));
    case Qt::EditRole:
        return c->key.empty() ? QVariant(QString::fromStdString(coreText(row))) : QVariant();
    case Qt::DecorationRole: {
        if (index.column() != 0 || !m_icons) return {};
        const auto r = static_cast<std::size_t>(row);
        // The cache vectors are sized to m_known on first need, for example after forgetIcons
        // cleared them: with m_known 500 and empty vectors, asking row 3 resizes both to 500 and
        // fills entry 3.
        if (r >= m_iconAsked.size()) {
            m_iconAsked.resize(static_cast<std::size_t>(m_known), 0);
            m_iconCache.resize(static_cast<std::size_t>(m_known));
        }
        // The asked flag stops a provider that returned a null icon from being asked again until
        // the rows change.
        if (!m_iconAsked[r]) {
            m_iconAsked[r] = 1;
            m_iconCache[r] = m_icons(row);
            ++m_iconedRows;
        }
        return m_iconCache[r].isNull() ? QVariant() : QVariant(m_iconCache[r]);
    }
    case Qt::TextAlignmentRole:
        return GridColumns::alignmentOf(*c);
    case Qt::BackgroundRole: {
        const QColor color = groupColor(coreShade(row));
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::ForegroundRole:
        // Dark text on the group colours, whatever the theme's text colour.
        return coreShade(row) >= 0 ? QVariant(QColor(Qt::black)) : QVariant();
    case Qt::ToolTipRole:
        if (m_tips) {
            const QString tip = m_tips(row);
            if (!tip.isEmpty()) return tip;
        }
        return {};
    case RowHandleRole:
        return row;
    }
    return {};
}

QVariant ListTableModelBase::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    return m_columns.headerData(section, role);
}

Qt::ItemFlags ListTableModelBase::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

void ListTableModelBase::flushPending() {
    // Cleared first so an append arriving after this call queues a new flush.
    m_flushQueued = false;
    // During a reset the new count is read when the reset ends; announcing rows here would
    // interleave inserts with the reset.
    if (m_resetting) return;
    const int now = coreRowCount();
    // Only growth is announced: with m_known 100 and 130 core rows, rows 100..129 are inserted and
    // m_known becomes 130.
    if (now <= m_known) return;
    beginInsertRows(QModelIndex(), m_known, now - 1);
    m_known = now;
    endInsertRows();
}

void ListTableModelBase::onAboutToInsert(int first, int last) {
    m_directInsert = false;
    // The count is still the one before the insert, so first equal to it means the rows go at the
    // end; they are left for the queued flush, and onInserted only queues one.
    if (first == coreRowCount()) return; // appended: told at the next flush
    // Earlier appends are announced first so that first..last are positions the view already
    // agrees on.
    flushPending();
    beginInsertRows(QModelIndex(), first, last);
    m_directInsert = true;
}

void ListTableModelBase::onInserted(int first, int last) {
    if (m_directInsert) {
        m_directInsert = false;
        m_known += last - first + 1;
        forgetIcons();
        endInsertRows();
        return;
    }
    // One queued flush serves any number of appends made before events are processed.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &ListTableModelBase::flushPending, Qt::QueuedConnection);
    }
}

void ListTableModelBase::onAboutToRemove(int first, int last) {
    // Pending appends are announced first so first..last refer to rows the view knows and m_known
    // stays equal to the core count after the removal.
    flushPending();
    beginRemoveRows(QModelIndex(), first, last);
    m_removing = true;
}

void ListTableModelBase::onRemoved(int first, int last) {
    // Only a removal whose begin was issued in onAboutToRemove is ended here.
    if (!m_removing) return;
    m_removing = false;
    m_known -= last - first + 1;
    forgetIcons();
    endRemoveRows();
}

void ListTableModelBase::onLayoutAboutToChange() {
    // Pending appends go out before the reset starts; m_resetting then stops a queued flush from
    // inserting until the new count is read.
    flushPending();
    beginResetModel();
    m_resetting = true;
}

void ListTableModelBase::onLayoutChanged() {
    m_resetting = false;
    m_known = coreRowCount();
    forgetIcons();
    endResetModel();
}

void ListTableModelBase::onRowChanged(int row) {
    // Rows not yet announced are ignored; they will be read fresh when the flush shows them.
    if (row < 0 || row >= m_known) return;
    const auto r = static_cast<std::size_t>(row);
    // Only this row's icon is asked again; the counter drops so iconedRows counts only rows
    // holding a current icon.
    if (r < m_iconAsked.size() && m_iconAsked[r]) {
        m_iconAsked[r] = 0;
        --m_iconedRows;
    }
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
}

void ListTableModelBase::onRowsChanged(int first, int last) {
    // The range is clipped to announced rows: first 90, last 120 and m_known 100 repaint rows
    // 90..99.
    last = std::min(last, m_known - 1);
    if (first < 0 || first > last) return;
    emit dataChanged(index(first, 0), index(last, std::max(0, columnCount() - 1)));
}

// No flush comes before this reset; the count is taken from the core list when it ends.
void ListTableModelBase::onAboutToReset() {
    beginResetModel();
    m_resetting = true;
}

void ListTableModelBase::onResetDone() {
    m_resetting = false;
    m_known = coreRowCount();
    forgetIcons();
    endResetModel();
}
