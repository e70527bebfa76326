#pragma once
// The folder tree as a Qt item model: a thin adapter over FolderTree, which holds every row, sorts
// and formats (no proxy sorting). Model column c shows schema position c + 1 (position 0 carries
// no data). Only column 0 has children.
//
// Rows that the core appends are told to the view in batches: they stay unseen until the next
// flush, which runs when events are processed (the scan's pacer pumps them) or on any other change
// of the tree. A row the view has not seen yet has no index; indexOf() flushes first. Changed
// cells are told only for rows whose parents are all open in the view (views follow the core's
// open rows); a row below a closed row is read afresh when the view opens it.
#include "grid/FolderTree.h"
#include "grid/ui/GridColumns.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <vector>

class FolderTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    // The icon of a picture number; root rows' numbers are those of the folder box, the others
    // those of the bars' picture list.
    using PictureProvider = std::function<QIcon(int picture, FolderRowKind kind)>;

    // tree must outlive the model; the model is its observer until destroyed.
    FolderTreeModel(FolderTree& tree, ColumnSchema columns, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    FolderTree& tree() { return m_tree; }
    const FolderTree& tree() const { return m_tree; }

    const ColumnSchema& columns() const { return m_columns.schema(); }
    // New keys, formats, titles or visibility; a different column count resets the model.
    void setColumns(ColumnSchema columns);
    void setColumnVisible(int position, bool visible);

    NodeId nodeOf(const QModelIndex& index) const;
    // The index of a row (flushing pending rows first); invalid for kNoNode or a removed row.
    QModelIndex indexOf(NodeId node, int column = 0);

    void setPictureProvider(PictureProvider provider);
    // The icon a row shows when it is open or closed (a print opens rows the view shows closed):
    // the row's own picture, or for a row without one 20 when open, 21 when closed with children,
    // 24 without children.
    QIcon rowIcon(NodeId node, bool open) const;
    // The back colour of a row, invalid for none.
    QColor rowBackground(NodeId node) const;
    // The percent bar in a row's name cell: 0 .. 101, -1 for none (also while the bars are off).
    int rowPercentBar(NodeId node) const;

    // Percent bars in the name cells (the option FolderShowPercentBar).
    void setShowPercentBars(bool on);
    bool showPercentBars() const { return m_showBars; }

    // The view opened or closed a row: the core follows without telling the view back.
    void setExpandedFromView(const QModelIndex& index, bool expanded);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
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
    // The core opened or closed a row (or a newly seen row is open): the view follows.
    void expansionChanged(const QModelIndex& index, bool expanded);

private:
    // Receives the core's notifications (kept apart: their names are those of the model's signals).
    class Observer final : public FolderTreeObserver {
    public:
        explicit Observer(FolderTreeModel& model) : m(model) {}
        void rowsAboutToBeInserted(NodeId parent, int first, int last) override {
            m.onAboutToInsert(parent, first, last);
        }
        void rowsInserted(NodeId parent, int first, int last) override { m.onInserted(parent, first, last); }
        void rowsAboutToBeRemoved(NodeId parent, int first, int last) override {
            m.onAboutToRemove(parent, first, last);
        }
        void rowsRemoved(NodeId parent, int first, int last) override { m.onRemoved(parent, first, last); }
        void layoutAboutToChange() override { m.onLayoutAboutToChange(); }
        void layoutChanged() override { m.onLayoutChanged(); }
        void rowChanged(NodeId node) override { m.onRowChanged(node); }
        void aboutToReset() override { m.onAboutToReset(); }
        void resetDone() override { m.onResetDone(); }

    private:
        FolderTreeModel& m;
    };

    void onAboutToInsert(NodeId parent, int first, int last);
    void onInserted(NodeId parent, int first, int last);
    void onAboutToRemove(NodeId parent, int first, int last);
    void onRemoved(NodeId parent, int first, int last);
    void onLayoutAboutToChange();
    void onLayoutChanged();
    void onRowChanged(NodeId node);
    void onAboutToReset();
    void onResetDone();

    void ensureSlot(NodeId id);
    bool known(NodeId id) const { return id < m_known.size() && m_known[id] >= 0; }
    // Whether every row above a known row is open in the view, so that the view lays the row out.
    bool shownByView(NodeId node) const;
    int knownChildren(NodeId parent) const;
    void setKnownChildren(NodeId parent, int count);
    void markKnownSubtree(NodeId id, std::vector<NodeId>& expanded);
    void markDirty(NodeId parent);
    void scheduleFlush();
    void flushParent(NodeId parent, std::vector<NodeId>& expanded);
    void emitExpanded(const std::vector<NodeId>& nodes);
    void rebuildKnown(std::vector<NodeId>& expanded);
    QModelIndex indexForKnown(NodeId node, int column = 0) const;
    QIcon pictureIcon(int picture, FolderRowKind kind) const;

    FolderTree& m_tree;
    Observer m_observer{*this};
    GridColumns m_columns;
    PictureProvider m_pictures;
    mutable QHash<quint32, QIcon> m_iconCache;
    bool m_showBars = false;

    // What the view has been told: per node the number of its children it knows, -1 for a row it
    // has not seen; the roots' count apart.
    std::vector<std::int32_t> m_known;
    int m_knownRoots = 0;
    std::vector<char> m_seenExpanded;
    std::vector<char> m_dirtyFlag;
    std::vector<NodeId> m_dirtyParents;
    bool m_rootsDirty = false;
    bool m_flushQueued = false;
    bool m_directInsert = false;
    bool m_removing = false;
};
