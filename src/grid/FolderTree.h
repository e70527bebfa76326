#pragma once
// The folder tree of a scan: root rows (the scanned sources), folder rows and own-files rows, with
// their sizes and counts. Nodes have stable handles that stay valid until the node is removed.
// Views only show it; sorting reorders children physically.
#include "foundation/files/EntryIdentity.h"
#include "grid/CellValue.h"
#include "grid/RowOrder.h"
#include "grid/SortDefinition.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xFFFFFFFFu;

enum class FolderRowKind : std::uint8_t { Root, Folder, OwnFiles };

// Pictures of tree rows (numbers of the toolbar picture list).
enum TreePicture : std::int16_t {
    PictureNone = -1,
    PictureFolder = 23,
    PictureFolderLink = 26,
    PictureOwnFiles = 51,
    PictureMountPoint = 62,
    PictureUnreadable = 69,
};

struct FolderNode {
    std::string text;      // root: the source path without its last "/"; else the name
    std::int64_t size = 0; // bytes counted
    std::int64_t files = 0;
    std::int64_t folders = 0;
    double percent = 0; // share of the parent's size, 2 decimals
    NodeId parent = kNoNode;
    std::uint32_t level = 0; // roots are level 0
    std::uint32_t row = 0;   // position among its siblings
    std::int32_t shade = -1; // back colour as 0xRRGGBB, -1 none
    std::int16_t picture = PictureNone;
    FolderRowKind kind = FolderRowKind::Folder;
    bool expanded = false;
    // The folder's identity as the scan met it: its inode, its birth time (0: not kept) and its
    // device as 1 + an index into the tree's table of devices (0: not known). Compact, since a
    // tree may hold millions of rows.
    std::uint32_t deviceSlot = 0;
    std::uint64_t inode = 0;
    std::int64_t born = 0;
    std::vector<NodeId> children; // display order
};

// Receives changes so that a view can follow them. parent == kNoNode means the top level.
class FolderTreeObserver {
public:
    virtual ~FolderTreeObserver() = default;
    virtual void rowsAboutToBeInserted(NodeId parent, int first, int last) = 0;
    virtual void rowsInserted(NodeId parent, int first, int last) = 0;
    virtual void rowsAboutToBeRemoved(NodeId parent, int first, int last) = 0;
    virtual void rowsRemoved(NodeId parent, int first, int last) = 0;
    virtual void layoutAboutToChange() = 0; // children are about to be reordered
    virtual void layoutChanged() = 0;
    virtual void rowChanged(NodeId node) = 0; // cells, picture, tooltip, shade or expanded state
    virtual void aboutToReset() = 0;
    virtual void resetDone() = 0;
};

// The sort definition of every level; levels never set sort by "size", numerically, descending.
class LevelSortDefinitions {
public:
    const SortDefinition& at(std::uint32_t level) const;
    void set(std::uint32_t level, SortDefinition def);

private:
    std::vector<SortDefinition> m_levels;
    SortDefinition m_default{"size", SortType::Numeric, 1};
};

class FolderTree {
public:
    // Rows
    NodeId addRoot(std::string text);
    NodeId addChild(NodeId parent, std::string text, FolderRowKind kind = FolderRowKind::Folder);
    void remove(NodeId node); // with its subtree
    void clear();

    bool isValid(NodeId node) const;
    const FolderNode& node(NodeId id) const { return m_nodes[id]; }
    const std::vector<NodeId>& roots() const { return m_roots; }
    const std::vector<NodeId>& children(NodeId parent) const; // kNoNode: the roots
    int childIndex(NodeId node) const;                        // position among its siblings
    bool empty() const { return m_roots.empty(); }

    // Writers that tell the observer.
    void setSizeAndFiles(NodeId node, std::int64_t size, std::int64_t files);
    void setFolders(NodeId node, std::int64_t folders);
    void setPercent(NodeId node, double percent);
    void setPicture(NodeId node, std::int16_t picture);
    void setShade(NodeId node, std::int32_t rgb);
    void setText(NodeId node, std::string text);
    void setExpanded(NodeId node, bool expanded);
    void setTooltip(NodeId node, std::string tooltip);
    const std::string& tooltip(NodeId node) const;
    // What the row's folder was when it was read ({} when the row does not know it); the view is
    // not told (nothing shows it).
    void setIdentity(NodeId node, const EntryIdentity& identity);
    EntryIdentity identity(NodeId node) const;

    // Every row in depth-first order (the order of a fully expanded tree), hidden rows included.
    std::size_t rowCount() const { return m_liveCount; }
    NodeId rowAt(std::size_t index) const; // kNoNode when out of range
    long indexOf(NodeId node) const;       // -1 when not in the tree
    std::uint32_t deepestLevel() const;    // deepest level of any row

    // Cells by key: "IsFolder", "size", "sizeK", "sizeM", "sizeG", "percent", "files", "folders";
    // "" gives the row text.
    CellValue cell(NodeId node, std::string_view key) const;

    // Every level by its definition, in one pass over the nodes and with one layout change.
    void sortAllLevels(const LevelSortDefinitions& defs);
    // The same in steps, for a writer that knows when a row's children are final: the children of
    // one row (the observer is not told: only while none watches), and at the end the roots and
    // their children with one layout change. Each row's children are sorted once either way.
    void sortChildrenOf(NodeId node, const LevelSortDefinitions& defs);
    void sortTopLevels(const LevelSortDefinitions& defs);

    // Depth-first index of the first row in [from, to] whose text matches; -1 when none.
    long find(std::string_view text, std::size_t from, std::size_t to) const;

    // Full path of a row: the texts from its root down to its own, joined with "/" (never "//"),
    // without a "/" at the end (a root "/" is "/"); "" for kNoNode.
    std::string fullPath(NodeId node) const;

    void setObserver(FolderTreeObserver* observer) { m_observer = observer; }

private:
    struct SortScratch {
        RowSorter sorter;
        std::vector<NodeId> ids;
    };

    NodeId allocate();
    void sortChildren(std::vector<NodeId>& siblings, const SortDefinition& def, SortScratch& scratch);
    void releaseSubtree(NodeId node);
    void invalidateOrder() const { m_orderValid = false; }
    void rebuildOrder() const;
    void changed(NodeId node) const;
    std::vector<NodeId>& siblingsOf(NodeId node);

    std::deque<FolderNode> m_nodes; // grows without moving: no copy of all rows at once
    std::vector<bool> m_live;
    std::vector<NodeId> m_free;
    std::vector<NodeId> m_roots;
    std::unordered_map<NodeId, std::string> m_tooltips; // few rows have one
    std::vector<std::uint64_t> m_devices;               // the devices rows were read on (few)
    SortScratch m_sortScratch;                          // of sortChildrenOf
    std::size_t m_liveCount = 0;
    FolderTreeObserver* m_observer = nullptr;

    mutable bool m_orderValid = false;
    mutable std::vector<NodeId> m_order;          // depth-first
    mutable std::vector<std::uint32_t> m_indexOf; // by node id
};
