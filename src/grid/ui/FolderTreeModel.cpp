/*
 * Adapts a FolderTree to Qt's item model by recording, per node, how many children the view has
 * been told of (m_known, -1 for unseen). The core's notifications arrive through the nested
 * Observer. Appends at a parent's end only mark that parent dirty and queue one flushPending call.
 * Inserts elsewhere, removals, layout changes and resets flush first and then wrap the change in
 * the matching begin/end signals. Indexes carry the NodeId as internal id. Open state flows both
 * ways: m_seenExpanded records what the view shows, expansionChanged tells it of the core's
 * changes, and setExpandedFromView passes the view's changes to the core.
 */
#include "grid/ui/FolderTreeModel.h"

#include "grid/ui/GridRoles.h"

#include <QColor>
#include <QMetaObject>
#include <cmath>

namespace {

// Fallback picture numbers that rowIcon uses for rows without a picture of their own.
constexpr int kPictureExpanded = 20;
constexpr int kPictureCollapsed = 21;
constexpr int kPictureLeaf = 24;

} // namespace

FolderTreeModel::FolderTreeModel(FolderTree& tree, ColumnSchema columns, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree), m_columns(std::move(columns)) {
    std::vector<NodeId> expanded;
    // Every row the tree already holds is marked known before the observer is registered, so no
    // notification reaches an empty m_known.
    rebuildKnown(expanded); // a view set later asks for the expansion itself
    m_tree.setObserver(&m_observer);
}

FolderTreeModel::~FolderTreeModel() {
    // Detaches the observer so the tree keeps no pointer into the destroyed model.
    m_tree.setObserver(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Columns and look

void FolderTreeModel::setColumns(ColumnSchema columns) {
    // A different column count changes columnCount, which dataChanged cannot express, so the model
    // is reset. The reset drops the view's open rows, so every known open row is announced again
    // afterwards.
    if (columns.count() != m_columns.schema().count()) {
        beginResetModel();
        m_columns.assign(std::move(columns));
        endResetModel();
        std::vector<NodeId> expanded;
        for (NodeId id = 0; id < m_known.size(); ++id)
            if (m_tree.isValid(id) && known(id) && m_tree.node(id).expanded) expanded.push_back(id);
        emitExpanded(expanded);
    } else {
        // Same count: only the cells change, so existing indexes stay valid and the rows are
        // repainted without a reset.
        m_columns.assign(std::move(columns));
        GridColumns::repaint(*this, m_knownRoots);
    }
    emit columnsChanged();
}

void FolderTreeModel::setColumnVisible(int position, bool visible) {
    // setVisible reports whether anything changed; listeners hear of it only then.
    if (m_columns.setVisible(position, visible)) emit columnsChanged();
}

void FolderTreeModel::setPictureProvider(PictureProvider provider) {
    m_pictures = std::move(provider);
    // Cached icons came from the old provider, so the cache is emptied; only the root rows'
    // decorations are announced (rows 0 .. m_knownRoots - 1, column 0).
    m_iconCache.clear();
    if (m_knownRoots > 0) emit dataChanged(index(0, 0), index(m_knownRoots - 1, 0), {Qt::DecorationRole});
}

void FolderTreeModel::setShowPercentBars(bool on) {
    if (m_showBars == on) return;
    m_showBars = on;
    if (m_knownRoots > 0) emit dataChanged(index(0, 0), index(m_knownRoots - 1, 0));
}

QIcon FolderTreeModel::rowIcon(NodeId id, bool open) const {
    if (!m_tree.isValid(id)) return {};
    const FolderNode& n = m_tree.node(id);
    // Example: a row with picture -1 and no children gets 24; with children it gets 20 when open
    // and 21 when closed.
    const int picture = n.picture >= 0       ? n.picture
                        : n.children.empty() ? kPictureLeaf
                        : open               ? kPictureExpanded
                                             : kPictureCollapsed;
    return pictureIcon(picture, n.kind);
}

QColor FolderTreeModel::rowBackground(NodeId id) const {
    if (!m_tree.isValid(id)) return {};
    const std::int32_t shade = m_tree.node(id).shade;
    // shade packs red in bits 16-23, green in 8-15 and blue in 0-7; negative means no back colour.
    // Example: 0x00FF8000 gives (255, 128, 0).
    return shade < 0 ? QColor() : QColor((shade >> 16) & 255, (shade >> 8) & 255, shade & 255);
}

int FolderTreeModel::rowPercentBar(NodeId id) const {
    if (!m_showBars || !m_tree.isValid(id)) return -1;
    const double percent = m_tree.node(id).percent;
    // Values from 0 up to below 102 are floored, e.g. 37.9 gives 37 and 101.5 gives 101; negatives
    // and larger values give no bar.
    return percent >= 0 && percent < 102 ? static_cast<int>(std::floor(percent)) : -1;
}

QIcon FolderTreeModel::pictureIcon(int picture, FolderRowKind kind) const {
    if (!m_pictures) return {};
    const bool root = kind == FolderRowKind::Root;
    // Key (picture + 1) << 1 | root keeps root and non-root icons of one number apart, and maps
    // picture -1 to 0 or 1. Example: picture 20 on a root gives 43.
    const quint32 key = (static_cast<quint32>(picture + 1) << 1) | (root ? 1u : 0u);
    auto it = m_iconCache.constFind(key);
    if (it != m_iconCache.constEnd()) return *it;
    QIcon icon = m_pictures(picture, kind);
    m_iconCache.insert(key, icon);
    return icon;
}

// ---------------------------------------------------------------------------------------------
// Model interface

NodeId FolderTreeModel::nodeOf(const QModelIndex& index) const {
    // Indexes of another model are refused, since their internal id is not a NodeId of this tree.
    if (!index.isValid() || index.model() != this) return kNoNode;
    return static_cast<NodeId>(index.internalId());
}

QModelIndex FolderTreeModel::indexForKnown(NodeId node, int column) const {
    if (node == kNoNode || !m_tree.isValid(node) || !known(node)) return {};
    // The model row is the node's row field, its position among its parent's children in the core.
    return createIndex(static_cast<int>(m_tree.node(node).row), column, static_cast<quintptr>(node));
}

QModelIndex FolderTreeModel::indexOf(NodeId node, int column) {
    if (node == kNoNode || !m_tree.isValid(node)) return {};
    // A node the view has not been told of has no index until pending appends are flushed; if it
    // is still unknown afterwards, the result is invalid.
    if (!known(node)) flushPending();
    return indexForKnown(node, column);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (parent.isValid() && parent.column() != 0) return {};
    const NodeId p = parent.isValid() ? nodeOf(parent) : kNoNode;
    if (parent.isValid() && !m_tree.isValid(p)) return {};
    // Rows beyond what the view was told of stay hidden, so index and rowCount agree with the
    // insert signals already sent, even while the core holds more children.
    if (row >= knownChildren(p)) return {};
    const NodeId id = m_tree.children(p)[static_cast<std::size_t>(row)];
    return createIndex(row, column, static_cast<quintptr>(id));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const NodeId id = nodeOf(child);
    if (!m_tree.isValid(id)) return {};
    // A root's parent is kNoNode, which indexForKnown turns into the invalid top-level index.
    return indexForKnown(m_tree.node(id).parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return m_knownRoots;
    // Only column 0 has children.
    if (parent.column() != 0) return 0;
    const NodeId id = nodeOf(parent);
    return m_tree.isValid(id) ? knownChildren(id) : 0;
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return m_columns.modelColumnCount();
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const NodeId id = nodeOf(index);
    if (!m_tree.isValid(id)) return {};
    const FolderNode& n = m_tree.node(id);
    const Column* c = m_columns.columnOf(index.column());
    if (!c) return {};
    switch (role) {
    case Qt::DisplayRole:
        // The empty key is the row text; any other column shows the core's cell through the
        // column's format.
        if (c->key.empty()) return QString::fromStdString(n.text);
        return m_columns.formatted(index.column(), m_tree.cell(id, c->key));
    case Qt::EditRole:
        return c->key.empty() ? QVariant(QString::fromStdString(n.text)) : QVariant();
    case Qt::DecorationRole:
        if (index.column() != 0) return {};
        {
            // The icon follows the core's open state, and only the first column carries it.
            QIcon icon = rowIcon(id, n.expanded);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
    case Qt::TextAlignmentRole:
        return GridColumns::alignmentOf(*c);
    case Qt::BackgroundRole: {
        const QColor color = rowBackground(id);
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::ToolTipRole: {
        const std::string& tip = m_tree.tooltip(id);
        return tip.empty() ? QVariant() : QVariant(QString::fromStdString(tip));
    }
    case PercentBarRole: {
        // The bar belongs to the name cell alone; other columns never report one.
        const int bar = index.column() == 0 ? rowPercentBar(id) : -1;
        return bar < 0 ? QVariant() : QVariant(bar);
    }
    case RowHandleRole:
        // Hands the NodeId to delegates and controllers as a plain quint32.
        return static_cast<quint32>(id);
    }
    return {};
}

QVariant FolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    return m_columns.headerData(section, role);
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Whether a row may really be renamed is the controller's decision when it starts the edit.
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

void FolderTreeModel::setExpandedFromView(const QModelIndex& index, bool expanded) {
    const NodeId id = nodeOf(index);
    if (!m_tree.isValid(id) || !known(id)) return;
    // m_seenExpanded is updated before the core is told, so the rowChanged the core may send back
    // finds no difference and emits no expansionChanged.
    m_seenExpanded[id] = expanded;
    m_tree.setExpanded(id, expanded);
}

// ---------------------------------------------------------------------------------------------
// What the view knows

void FolderTreeModel::ensureSlot(NodeId id) {
    if (id >= m_known.size()) {
        // All three per-node arrays grow together, so any id below m_known.size() indexes each.
        // New slots start unseen (-1), closed and clean.
        m_known.resize(static_cast<std::size_t>(id) + 1, -1);
        m_seenExpanded.resize(m_known.size(), 0);
        m_dirtyFlag.resize(m_known.size(), 0);
    }
}

int FolderTreeModel::knownChildren(NodeId parent) const {
    // kNoNode stands for the top level, whose count lives apart in m_knownRoots; an unseen node
    // reports 0 children.
    if (parent == kNoNode) return m_knownRoots;
    return known(parent) ? m_known[parent] : 0;
}

void FolderTreeModel::setKnownChildren(NodeId parent, int count) {
    if (parent == kNoNode)
        m_knownRoots = count;
    else
        m_known[parent] = count;
}

void FolderTreeModel::markKnownSubtree(NodeId id, std::vector<NodeId>& expanded) {
    // An explicit stack walks the whole subtree without recursion. Each node is marked as knowing
    // all its current children, and its open descendants are collected for emitExpanded.
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        const NodeId x = stack.back();
        stack.pop_back();
        ensureSlot(x);
        const FolderNode& n = m_tree.node(x);
        m_known[x] = static_cast<std::int32_t>(n.children.size());
        m_seenExpanded[x] = n.expanded;
        if (n.expanded) expanded.push_back(x);
        // Pushed in reverse so that parents come before their children, in display order.
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
            stack.push_back(*it);
    }
}

void FolderTreeModel::rebuildKnown(std::vector<NodeId>& expanded) {
    // Forgets all pending work. m_flushQueued is left as is, so an already queued flush still runs
    // and finds nothing dirty.
    m_known.clear();
    m_seenExpanded.clear();
    m_dirtyFlag.clear();
    m_dirtyParents.clear();
    m_rootsDirty = false;
    m_knownRoots = static_cast<int>(m_tree.roots().size());
    for (NodeId root : m_tree.roots())
        markKnownSubtree(root, expanded);
}

void FolderTreeModel::markDirty(NodeId parent) {
    if (parent == kNoNode) {
        m_rootsDirty = true;
    } else if (!m_dirtyFlag[parent]) {
        m_dirtyFlag[parent] = 1;
        m_dirtyParents.push_back(parent);
    }
}

void FolderTreeModel::scheduleFlush() {
    // At most one queued call exists. It runs when events are next processed, so every append made
    // until then goes out in one batch per parent.
    if (m_flushQueued) return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &FolderTreeModel::flushPending, Qt::QueuedConnection);
}

void FolderTreeModel::flushParent(NodeId parent, std::vector<NodeId>& expanded) {
    const auto& children = m_tree.children(parent);
    const int have = knownChildren(parent);
    const int now = static_cast<int>(children.size());
    // Nothing was appended since the last flush (removals are told directly). Example: 3 known and
    // 7 in the core announces rows 3 .. 6 and marks their subtrees known.
    if (now <= have) return;
    beginInsertRows(indexForKnown(parent), have, now - 1);
    setKnownChildren(parent, now);
    for (int i = have; i < now; ++i)
        markKnownSubtree(children[static_cast<std::size_t>(i)], expanded);
    endInsertRows();
}

void FolderTreeModel::flushPending() {
    m_flushQueued = false;
    if (!m_rootsDirty && m_dirtyParents.empty()) return;
    std::vector<NodeId> parents;
    // The list is taken first, so parents marked dirty during the flush start a fresh list.
    parents.swap(m_dirtyParents);
    const bool roots = m_rootsDirty;
    m_rootsDirty = false;
    std::vector<NodeId> expanded;
    if (roots) flushParent(kNoNode, expanded);
    for (NodeId p : parents) {
        m_dirtyFlag[p] = 0;
        // A removed parent is skipped, as is one reset to unknown by a reused handle; an unknown
        // parent's children become known with its own subtree later.
        if (m_tree.isValid(p) && known(p)) flushParent(p, expanded);
    }
    // Open rows are announced after endInsertRows, when their indexes exist.
    emitExpanded(expanded);
}

void FolderTreeModel::emitExpanded(const std::vector<NodeId>& nodes) {
    for (NodeId id : nodes) {
        const QModelIndex i = indexForKnown(id);
        if (i.isValid()) emit expansionChanged(i, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Core notifications

void FolderTreeModel::onAboutToInsert(NodeId parent, int first, int last) {
    // Clears a flag left from an earlier call, so onInserted only finishes a direct insert this
    // call began.
    m_directInsert = false;
    if (parent != kNoNode && !known(parent)) return; // comes with its parent
    // Appended rows wait for the next flush; anything else is told at once.
    const int coreCount = static_cast<int>(m_tree.children(parent).size());
    // An append at the core's current end is deferred. An insert in the middle shifts existing
    // rows, so pending appends are flushed first and the view is told at once. Example: with 4
    // children, first == 4 defers and first == 1 is direct.
    if (first == coreCount) return;
    flushPending();
    beginInsertRows(indexForKnown(parent), first, last);
    m_directInsert = true;
}

void FolderTreeModel::onInserted(NodeId parent, int first, int last) {
    const auto& children = m_tree.children(parent);
    if (m_directInsert) {
        m_directInsert = false;
        std::vector<NodeId> expanded;
        // The known count grows by the inserted rows, e.g. first 1, last 3 adds 3.
        setKnownChildren(parent, knownChildren(parent) + (last - first + 1));
        for (int i = first; i <= last; ++i)
            markKnownSubtree(children[static_cast<std::size_t>(i)], expanded);
        endInsertRows();
        emitExpanded(expanded);
        return;
    }
    for (int i = first; i <= last; ++i) {
        const NodeId id = children[static_cast<std::size_t>(i)];
        // Each new child is reset to unseen with a clean flag, so its handle's earlier count or
        // dirty mark is not taken for the new node.
        ensureSlot(id); // a reused handle must not look known
        m_known[id] = -1;
        m_dirtyFlag[id] = 0;
    }
    // Children under an unseen parent are not queued; they become known with their parent's
    // subtree.
    if (parent == kNoNode || known(parent)) {
        markDirty(parent);
        scheduleFlush();
    }
}

void FolderTreeModel::onAboutToRemove(NodeId parent, int first, int last) {
    m_removing = false;
    // Flushing first makes the view's rows equal the core's, so first .. last name the same rows
    // in both. m_removing tells onRemoved whether endRemoveRows is owed.
    flushPending();
    if (parent != kNoNode && !known(parent)) return;
    beginRemoveRows(indexForKnown(parent), first, last);
    m_removing = true;
}

void FolderTreeModel::onRemoved(NodeId parent, int first, int last) {
    if (!m_removing) return;
    m_removing = false;
    // The known count shrinks by the removed rows, e.g. first 2, last 4 removes 3.
    setKnownChildren(parent, knownChildren(parent) - (last - first + 1));
    endRemoveRows();
}

void FolderTreeModel::onLayoutAboutToChange() {
    // Flushing before the layout signal means no append is pending while rows move.
    flushPending();
    emit layoutAboutToBeChanged();
}

void FolderTreeModel::onLayoutChanged() {
    // Persistent indexes hold the NodeId, so each is remapped to its node's new row. A node no
    // longer valid or known maps to an invalid index, which drops it.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        const NodeId id = static_cast<NodeId>(i.internalId());
        to.append(indexForKnown(id, i.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void FolderTreeModel::onRowChanged(NodeId node) {
    if (!m_tree.isValid(node) || !known(node)) return;
    const FolderNode& n = m_tree.node(node);
    const QModelIndex left = indexForKnown(node);
    // A change of open state is forwarded once and then recorded, so a change the view itself made
    // is not sent back to it.
    if (static_cast<bool>(m_seenExpanded[node]) != n.expanded) {
        m_seenExpanded[node] = n.expanded;
        emit expansionChanged(left, n.expanded);
    }
    // A row below a closed row is not laid out; the view reads its cells when it opens the row.
    // Telling it anyway would cost the view a search through all its open rows, for every folder
    // a scan finishes.
    if (!shownByView(node)) return;
    // The whole row, from column 0 to the last model column, is announced.
    emit dataChanged(left, left.siblingAtColumn(columnCount() - 1));
}

bool FolderTreeModel::shownByView(NodeId node) const {
    // Walks up from the parent, so a root row always counts as shown.
    for (NodeId p = m_tree.node(node).parent; p != kNoNode; p = m_tree.node(p).parent)
        if (!m_seenExpanded[p]) return false;
    return true;
}

void FolderTreeModel::onAboutToReset() {
    // The known state is rebuilt only in onResetDone, between these two calls.
    beginResetModel();
}

void FolderTreeModel::onResetDone() {
    std::vector<NodeId> expanded;
    // Rebuilding before endResetModel lets the view's first queries see the new tree; open rows
    // are announced after the reset, when their indexes exist.
    rebuildKnown(expanded);
    endResetModel();
    emitExpanded(expanded);
}
