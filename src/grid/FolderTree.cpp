/*
 * Keeps a scan's folder tree in a deque indexed by NodeId, with a live flag per slot and a free
 * list, so released ids are handed out again. Each node holds its children's ids in display order
 * and its own position among them in row; adding, removing and sorting keep the two in step. A
 * depth-first listing of all live rows and its reverse index are rebuilt lazily on the first read
 * after any structural change. Insertions and removals tell the observer before and after with the
 * same parent and position. Sorts are bracketed by layout changes, except sortChildrenOf. The
 * field writers report rowChanged.
 */
#include "grid/FolderTree.h"

#include "foundation/files/FileOperations.h"
#include "grid/RowOrder.h"
#include "grid/SizeCells.h"

#include <algorithm>
#include <stdexcept>

namespace {
// Returned by reference when a row has no tooltip or no valid parent, so the reference outlives
// the call.
const std::string kNoTooltip;
const std::vector<NodeId> kNoChildren;
} // namespace

// Levels past those set fall back to the default definition.
const SortDefinition& LevelSortDefinitions::at(std::uint32_t level) const {
    return level < m_levels.size() ? m_levels[level] : m_default;
}

void LevelSortDefinitions::set(std::uint32_t level, SortDefinition def) {
    // Gap levels are filled with the default: set(3, d) on an empty table gives levels 0–2 the
    // default and level 3 d.
    if (level >= m_levels.size()) m_levels.resize(level + 1, m_default);
    m_levels[level] = std::move(def);
}

// Reuses the most recently freed id first, resetting its slot to a fresh node; otherwise appends a
// new slot.
NodeId FolderTree::allocate() {
    NodeId id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
        m_nodes[id] = FolderNode{};
        m_live[id] = true;
    } else {
        id = static_cast<NodeId>(m_nodes.size());
        m_nodes.emplace_back();
        m_live.push_back(true);
    }
    ++m_liveCount;
    return id;
}

bool FolderTree::isValid(NodeId node) const {
    return node < m_nodes.size() && m_live[node];
}

// An invalid parent gives an empty list rather than an error.
const std::vector<NodeId>& FolderTree::children(NodeId parent) const {
    if (parent == kNoNode) return m_roots;
    return isValid(parent) ? m_nodes[parent].children : kNoChildren;
}

// The node must be valid; roots have kNoNode as parent and live in m_roots.
std::vector<NodeId>& FolderTree::siblingsOf(NodeId node) {
    NodeId p = m_nodes[node].parent;
    return p == kNoNode ? m_roots : m_nodes[p].children;
}

int FolderTree::childIndex(NodeId node) const {
    return isValid(node) ? static_cast<int>(m_nodes[node].row) : -1;
}

NodeId FolderTree::addRoot(std::string text) {
    int pos = static_cast<int>(m_roots.size());
    if (m_observer) m_observer->rowsAboutToBeInserted(kNoNode, pos, pos);
    NodeId id = allocate();
    FolderNode& n = m_nodes[id];
    n.text = std::move(text);
    n.kind = FolderRowKind::Root;
    n.row = static_cast<std::uint32_t>(pos);
    m_roots.push_back(id);
    invalidateOrder();
    if (m_observer) m_observer->rowsInserted(kNoNode, pos, pos);
    return id;
}

// An invalid parent throws before the observer hears anything, so no begin notice is left without
// its end.
NodeId FolderTree::addChild(NodeId parent, std::string text, FolderRowKind kind) {
    if (!isValid(parent)) throw std::invalid_argument("FolderTree::addChild: no such parent");
    int pos = static_cast<int>(m_nodes[parent].children.size());
    if (m_observer) m_observer->rowsAboutToBeInserted(parent, pos, pos);
    NodeId id = allocate(); // may move m_nodes: take references afterwards
    FolderNode& n = m_nodes[id];
    n.text = std::move(text);
    n.kind = kind;
    n.parent = parent;
    n.level = m_nodes[parent].level + 1;
    n.row = static_cast<std::uint32_t>(pos);
    m_nodes[parent].children.push_back(id);
    invalidateOrder();
    if (m_observer) m_observer->rowsInserted(parent, pos, pos);
    return id;
}

// Walks with an explicit stack, so a deep tree needs no recursion. Dropping the tooltip keeps a
// reused id from inheriting it. The caller unlinks the node from its siblings.
void FolderTree::releaseSubtree(NodeId node) {
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        for (NodeId c : m_nodes[id].children)
            stack.push_back(c);
        m_nodes[id] = FolderNode{};
        m_live[id] = false;
        m_tooltips.erase(id);
        m_free.push_back(id);
        --m_liveCount;
    }
}

void FolderTree::remove(NodeId node) {
    if (!isValid(node)) return;
    NodeId parent = m_nodes[node].parent;
    int pos = static_cast<int>(m_nodes[node].row);
    if (m_observer) m_observer->rowsAboutToBeRemoved(parent, pos, pos);
    auto& sib = siblingsOf(node);
    // Later siblings move up one: removing row 1 of four renumbers the old rows 2 and 3 to 1 and
    // 2.
    sib.erase(sib.begin() + pos);
    for (size_t i = static_cast<size_t>(pos); i < sib.size(); ++i)
        m_nodes[sib[i]].row = static_cast<std::uint32_t>(i);
    releaseSubtree(node);
    invalidateOrder();
    if (m_observer) m_observer->rowsRemoved(parent, pos, pos);
}

// Empties all slots at once, so ids start again from 0 and every earlier NodeId is invalid.
void FolderTree::clear() {
    if (m_observer) m_observer->aboutToReset();
    m_nodes.clear();
    m_live.clear();
    m_free.clear();
    m_roots.clear();
    m_tooltips.clear();
    m_devices.clear();
    m_liveCount = 0;
    invalidateOrder();
    if (m_observer) m_observer->resetDone();
}

void FolderTree::changed(NodeId node) const {
    if (m_observer) m_observer->rowChanged(node);
}

void FolderTree::setSizeAndFiles(NodeId node, std::int64_t size, std::int64_t files) {
    m_nodes[node].size = size;
    m_nodes[node].files = files;
    changed(node);
}

void FolderTree::setFolders(NodeId node, std::int64_t folders) {
    m_nodes[node].folders = folders;
    changed(node);
}

void FolderTree::setPercent(NodeId node, double percent) {
    m_nodes[node].percent = percent;
    changed(node);
}

void FolderTree::setPicture(NodeId node, std::int16_t picture) {
    m_nodes[node].picture = picture;
    changed(node);
}

void FolderTree::setShade(NodeId node, std::int32_t rgb) {
    m_nodes[node].shade = rgb;
    changed(node);
}

void FolderTree::setText(NodeId node, std::string text) {
    m_nodes[node].text = std::move(text);
    changed(node);
}

void FolderTree::setExpanded(NodeId node, bool expanded) {
    // An unchanged state is not reported.
    if (m_nodes[node].expanded == expanded) return;
    m_nodes[node].expanded = expanded;
    changed(node);
}

void FolderTree::setTooltip(NodeId node, std::string tooltip) {
    // An empty tooltip deletes the entry, so the map holds only rows that have one.
    if (tooltip.empty())
        m_tooltips.erase(node);
    else
        m_tooltips[node] = std::move(tooltip);
    changed(node);
}

const std::string& FolderTree::tooltip(NodeId node) const {
    auto it = m_tooltips.find(node);
    return it == m_tooltips.end() ? kNoTooltip : it->second;
}

// The inode and birth time are stored even when the identity is unknown; slot 0 then makes
// identity() give {}.
void FolderTree::setIdentity(NodeId node, const EntryIdentity& identity) {
    FolderNode& n = m_nodes[node];
    n.inode = identity.ino;
    n.born = identity.born;
    n.deviceSlot = 0;
    if (!identity.known()) return;
    // A scan meets few devices: the table stays short.
    for (std::size_t i = m_devices.size(); i-- > 0;)
        if (m_devices[i] == identity.dev) {
            n.deviceSlot = static_cast<std::uint32_t>(i + 1);
            return;
        }
    m_devices.push_back(identity.dev);
    n.deviceSlot = static_cast<std::uint32_t>(m_devices.size());
}

EntryIdentity FolderTree::identity(NodeId node) const {
    const FolderNode& n = m_nodes[node];
    if (n.deviceSlot == 0) return {};
    return {m_devices[n.deviceSlot - 1], n.inode, n.born};
}

// Roots and children are pushed in reverse, so the first is popped first and the listing is
// preorder in display order. With roots A, B and A's children A1, A2, the listing is A, A1, A2, B.
// Freed slots keep 0xFFFFFFFF in m_indexOf.
void FolderTree::rebuildOrder() const {
    m_order.clear();
    m_order.reserve(m_liveCount);
    m_indexOf.assign(m_nodes.size(), 0xFFFFFFFFu);
    std::vector<NodeId> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        m_indexOf[id] = static_cast<std::uint32_t>(m_order.size());
        m_order.push_back(id);
        const auto& ch = m_nodes[id].children;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back(*it);
    }
    m_orderValid = true;
}

NodeId FolderTree::rowAt(std::size_t index) const {
    if (!m_orderValid) rebuildOrder();
    return index < m_order.size() ? m_order[index] : kNoNode;
}

// Invalid ids give -1 before any rebuild.
long FolderTree::indexOf(NodeId node) const {
    if (!isValid(node)) return -1;
    if (!m_orderValid) rebuildOrder();
    return static_cast<long>(m_indexOf[node]);
}

std::uint32_t FolderTree::deepestLevel() const {
    // An empty tree gives 0.
    std::uint32_t deepest = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_live[i]) deepest = std::max(deepest, m_nodes[i].level);
    return deepest;
}

CellValue FolderTree::cell(NodeId id, std::string_view key) const {
    const FolderNode& n = m_nodes[id];
    if (key.empty()) return CellValue(n.text);
    // The size keys are answered by sizeCell before the other keys; an unknown key gives an empty
    // cell.
    if (auto size = sizeCell(n.size, key)) return std::move(*size);
    if (key == "percent") return CellValue(n.percent);
    if (key == "files") return CellValue(n.files);
    if (key == "folders") return CellValue(n.folders);
    // Only own-files rows give 0; roots and folders give 1.
    if (key == "IsFolder") return CellValue(n.kind == FolderRowKind::OwnFiles ? 0 : 1);
    return {};
}

void FolderTree::sortChildren(std::vector<NodeId>& siblings, const SortDefinition& def,
                              SortScratch& scratch) {
    if (siblings.size() < 2) return;
    // order maps each new position to an old index, so the ids are copied to scratch first: the
    // loop overwrites siblings in place. The row text getter is handed to the sorter as well.
    const auto& order = scratch.sorter.order(
        siblings.size(), def, [&](std::size_t i) { return cell(siblings[i], def.key); },
        [&](std::size_t i) -> const std::string& { return m_nodes[siblings[i]].text; });
    scratch.ids.assign(siblings.begin(), siblings.end());
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        siblings[i] = scratch.ids[order[i]];
        m_nodes[siblings[i]].row = static_cast<std::uint32_t>(i);
    }
}

void FolderTree::sortAllLevels(const LevelSortDefinitions& defs) {
    // Every node's children in one pass, told as one change: the children of different nodes are
    // independent, so the order is that of sorting level after level.
    SortScratch scratch;
    if (m_observer) m_observer->layoutAboutToChange();
    sortChildren(m_roots, defs.at(0), scratch);
    // Children of a node at level L use the definition of level L + 1; the roots use level 0.
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_live[i]) sortChildren(m_nodes[i].children, defs.at(m_nodes[i].level + 1), scratch);
    invalidateOrder();
    if (m_observer) m_observer->layoutChanged();
}

// The node must be valid. No layout change is announced.
void FolderTree::sortChildrenOf(NodeId node, const LevelSortDefinitions& defs) {
    FolderNode& n = m_nodes[node];
    sortChildren(n.children, defs.at(n.level + 1), m_sortScratch);
    invalidateOrder();
}

// Sorts only the roots and their direct children; deeper levels stay as sortChildrenOf left them.
void FolderTree::sortTopLevels(const LevelSortDefinitions& defs) {
    if (m_observer) m_observer->layoutAboutToChange();
    sortChildren(m_roots, defs.at(0), m_sortScratch);
    for (NodeId root : m_roots)
        sortChildren(m_nodes[root].children, defs.at(m_nodes[root].level + 1), m_sortScratch);
    invalidateOrder();
    if (m_observer) m_observer->layoutChanged();
}

long FolderTree::find(std::string_view text, std::size_t from, std::size_t to) const {
    if (!m_orderValid) rebuildOrder();
    if (m_order.empty()) return -1;
    // to is clamped to the last row: with 10 rows, find(t, 5, huge) searches rows 5 to 9. A from
    // past to finds nothing.
    to = std::min(to, m_order.size() - 1);
    for (std::size_t i = from; i <= to; ++i)
        if (textMatches(m_nodes[m_order[i]].text, text)) return static_cast<long>(i);
    return -1;
}

std::string FolderTree::fullPath(NodeId node) const {
    if (!isValid(node)) return {};
    std::vector<const std::string*> parts;
    // Collects the texts from the node up to its root, then appends them root first.
    for (NodeId p = node; p != kNoNode; p = m_nodes[p].parent)
        parts.push_back(&m_nodes[p].text);
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        appendToPath(out, **it);
    return out;
}
