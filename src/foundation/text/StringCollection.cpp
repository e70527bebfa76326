/*
 * Keeps a collection of entries, each with a key, an item text and a tag, that can be reached both
 * by key and by a 1-based position. The keys live in a red-black tree whose nodes are slots in
 * m_nodes. Slot numbers come from the SlotPool, and node 0 is the black sentinel that stands for
 * every empty link. m_position lists node numbers in the collection's order, which is independent
 * of key order, so positions are found through it and keys through the tree. Add runs Init lazily.
 * Remove and setKey go through unlinkNode, which can move an entry's content to another slot, so
 * both patch m_position afterwards.
 */
#include "foundation/text/StringCollection.h"

#include "foundation/text/NumberedError.h"
#include "foundation/text/UnicodeCase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Compare mode 0: unsigned bytes as they are. Any other mode: the lower-case forms of the letters.
int compareText(const std::string& a, const std::string& b, std::int32_t mode) {
    if (mode != 0) return compareLowerCase(a, b);
    // string::compare may return any negative or positive number; it is narrowed here to -1, 0 or
    // 1.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Rounds halves to even and keeps the result inside the int32 range.
std::int32_t nearest(double value) {
    const double r = std::nearbyint(value);
    // The negated test sends negatives, zero and NaN to 0.
    if (!(r > 0)) return 0;
    if (r >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace

int StringCollection::compareKeys(const std::string& a, const std::string& b) const {
    return compareText(a, b, m_compareMode);
}

void StringCollection::ChangeValues(const KeyOrPosition& keyOrPosition, const std::string& item,
                                    std::int32_t tag) {
    // A key or a position resolves to a node number, and 0 means not found; this call always
    // throws then, whatever m_raiseError says.
    const std::int32_t node = GetKeyIndex(keyOrPosition);
    if (node == 0) throw NumberedError(2, "ChangeValues", "Key: " + keyOrPosition.text());
    m_nodes[node].item = item;
    m_nodes[node].tag = tag;
}

std::int32_t StringCollection::Add(const std::string& item, const std::string& key, const AddOptions& options,
                                   Found* found) {
    // A collection never initialised, or emptied by Clear, is set up here with the stored initial
    // size and growth factor.
    if (!m_pool) Init(m_initialSize, static_cast<float>(m_growthFactor));

    // Where the new node will hang; an equal key stops the add unless duplicates are allowed, and then
    // goes to the side of the keys ordered after it.
    std::int32_t parent = 0;
    // With duplicates allowed an equal key descends right, so it follows the earlier equal keys in
    // tree order; linkNode picks the same side.
    for (std::int32_t x = m_root; x != 0;) {
        parent = x;
        const int c = compareKeys(key, m_nodes[x].key);
        if (c == 0 && !m_duplicateKeysAllowed) {
            // found is filled only when a duplicate is refused.
            if (found) {
                found->tag = m_nodes[x].tag;
                found->node = x;
                found->item = m_nodes[x].item;
            }
            if (options.raiseOnFailure) {
                throw NumberedError(8, "CStringCollection.Add",
                                    (m_compareMode == 0 ? "Duplicate KeyB: " : "Duplicate KeyA: ") + key);
            }
            // 0 means no node was added; real nodes start at 1.
            return 0;
        }
        x = c < 0 ? m_nodes[x].left : m_nodes[x].right;
    }

    // The neighbour named by before/after is looked up before anything changes.
    std::int32_t insertAt = 0; // 1-based position of the new item; 0 until decided
    // When both before and after are set, before wins.
    if (options.before || options.after) {
        const bool isBefore = options.before.has_value();
        const KeyOrPosition& target = isBefore ? *options.before : *options.after;
        const std::int32_t node = GetKeyIndex(target);
        if (node == 0) {
            if (options.raiseOnFailure) {
                throw NumberedError(2, "CStringCollection.Add",
                                    (isBefore ? "Key not found before: " : "Key not found after: ") +
                                        target.text());
            }
            return 0;
        }
        // A position target is used as given; a key target has its position found by a linear
        // scan. For example, after position 3 gives insertAt 4, and before 3 gives 3.
        const std::int32_t at =
            target.isPosition() ? static_cast<std::int32_t>(target.position()) : GetIndex(node);
        insertAt = isBefore ? at : at + 1;
    } else if (options.sorted && m_count > 0) {
        insertAt = sortedPosition(item, options.textCompareMode);
    } else {
        insertAt = m_count + 1;
    }

    // allocNode may resize m_nodes, so the Node reference is taken only afterwards. parent stays
    // valid because it is an index.
    const std::int32_t z = allocNode();
    // Entries at insertAt and beyond move one position up.
    m_position.insert(m_position.begin() + (insertAt - 1), z);
    ++m_count;

    Node& n = m_nodes[z];
    n.key = key;
    n.item = item;
    n.tag = options.tag;
    n.left = n.right = 0;
    // A new red node keeps every path's black count, and InsertFixup repairs any red parent.
    n.colour = Red;
    linkNode(z, parent);
    InsertFixup(z);
    return z;
}

void StringCollection::Remove(const KeyOrPosition& keyOrPosition) {
    const std::int32_t z = GetKeyIndex(keyOrPosition);
    if (z == 0) return;
    // The position is taken before unlinking, because unlinkNode may move this entry's content to
    // another slot.
    const std::int32_t at =
        keyOrPosition.isPosition() ? static_cast<std::int32_t>(keyOrPosition.position()) : GetIndex(z);

    const std::int32_t y = unlinkNode(z);
    // z now holds what y held; y's item keeps its position through z.
    if (y != z) m_position[GetIndex(y) - 1] = z;
    m_position.erase(m_position.begin() + (at - 1));

    // The freed slot gives up its strings. Free puts it at the head of the free list, so the next
    // Add reuses it.
    Node& gone = m_nodes[y];
    gone.key.clear();
    gone.item.clear();
    gone.tag = 0;
    gone.colour = Black;
    m_pool->Free(y);
    --m_count;
}

void StringCollection::Init(std::int32_t initialSize, float growthFactor) {
    m_initialSize = initialSize;
    m_growthFactor = growthFactor;
    const std::int32_t size = std::max<std::int32_t>(initialSize, 0);
    m_nodes = std::vector<Node>(static_cast<std::size_t>(size) + 1); // node 0: black, links 0
    m_position = {};
    m_position.reserve(static_cast<std::size_t>(size) + 1);
    // A fresh pool and node array replace any earlier ones, so Init drops every existing entry.
    m_pool.emplace();
    m_pool->Init(size, growthFactor);
    m_root = 0;
    m_count = 0;
}

void StringCollection::Clear() {
    // After Clear, m_pool is empty again, so the next Add initialises anew.
    if (!m_pool) return;
    m_pool.reset();
    m_nodes = {};
    m_position = {};
    m_root = 0;
    m_count = 0;
}

bool StringCollection::ExistKey(const std::string& key) const {
    // The count check skips the tree walk when the collection is empty.
    return m_count != 0 && FindNode(key) != 0;
}

std::string StringCollection::Item(const KeyOrPosition& keyOrPosition) const {
    const std::int32_t node = GetKeyIndex(keyOrPosition);
    if (node == 0) {
        // When no entry is found, an empty string is returned unless m_raiseError is set. setItem,
        // by contrast, always throws.
        if (m_raiseError) throw NumberedError(2, "Get Item", "Key: " + keyOrPosition.text());
        return {};
    }
    return m_nodes[node].item;
}

void StringCollection::setItem(const KeyOrPosition& keyOrPosition, const std::string& item) {
    const std::int32_t node = GetKeyIndex(keyOrPosition);
    if (node == 0) throw NumberedError(2, "Let Item", "Key: " + keyOrPosition.text());
    m_nodes[node].item = item;
}

std::int32_t StringCollection::Tag(const KeyOrPosition& keyOrPosition, bool quiet) const {
    const std::int32_t node = GetKeyIndex(keyOrPosition);
    if (node == 0) {
        // quiet turns the error off even when m_raiseError is set.
        if (m_raiseError && !quiet) throw NumberedError(2, "Get Tag", "Key: " + keyOrPosition.text());
        return 0;
    }
    return m_nodes[node].tag;
}

void StringCollection::setTag(const KeyOrPosition& keyOrPosition, std::int32_t tag, bool quiet) {
    const std::int32_t node = GetKeyIndex(keyOrPosition);
    if (node == 0) {
        if (m_raiseError && !quiet) {
            throw NumberedError(2, "Let Tag",
                                "Key: " + keyOrPosition.text() + " NewTag: " + std::to_string(tag));
        }
        return;
    }
    m_nodes[node].tag = tag;
}

std::string StringCollection::Key(std::int32_t position) const {
    // Positions run from 1 to m_count, while m_position is indexed from 0.
    if (position < 1 || position > m_count) {
        if (m_raiseError) throw NumberedError(2, "Get Key", "Index: " + std::to_string(position));
        return {};
    }
    return m_nodes[m_position[position - 1]].key;
}

void StringCollection::setKey(std::int32_t position, const std::string& key) {
    if (position < 1 || position > m_count) {
        throw NumberedError(1, "Let Key", "Index: " + std::to_string(position));
    }
    const std::int32_t z = m_position[position - 1];
    // A key that compares equal to the current one keeps the node where it is in the tree.
    if (compareKeys(key, m_nodes[z].key) == 0) {
        m_nodes[z].key = key;
        return;
    }
    // The duplicate check runs before anything changes, so a refused key leaves the tree and the
    // order intact.
    if (!m_duplicateKeysAllowed && FindNode(key) != 0) {
        throw NumberedError(8, "Let Key", "Index: " + std::to_string(position) + " NewKey: " + key);
    }

    // Take the node out of the tree and hang it in again under the new key; its position stays.
    const std::int32_t y = unlinkNode(z);
    // After the swap inside unlinkNode, z carries the successor's content and y carries this
    // entry's. So the successor's position now names z, and this position names y, which still
    // holds the item and tag.
    if (y != z) {
        m_position[GetIndex(y) - 1] = z;
        m_position[position - 1] = y;
    }
    Node& n = m_nodes[y];
    n.key = key;
    n.left = n.right = 0;
    n.colour = Red;
    // Equal keys descend right, the same side that linkNode chooses.
    std::int32_t parent = 0;
    for (std::int32_t x = m_root; x != 0;) {
        parent = x;
        x = compareKeys(key, m_nodes[x].key) < 0 ? m_nodes[x].left : m_nodes[x].right;
    }
    linkNode(y, parent);
    InsertFixup(y);
}

std::int32_t StringCollection::FindNode(const std::string& key) const {
    std::int32_t x = m_root;
    while (x != 0) {
        const int c = compareKeys(key, m_nodes[x].key);
        // With duplicate keys this returns whichever equal node the descent meets first, which
        // depends on the tree's shape.
        if (c == 0) return x;
        x = c < 0 ? m_nodes[x].left : m_nodes[x].right;
    }
    return 0;
}

std::int32_t StringCollection::GetKeyIndex(const KeyOrPosition& keyOrPosition) const {
    if (keyOrPosition.isPosition()) {
        const std::int64_t p = keyOrPosition.position();
        // The position is 64-bit, so a large value is rejected rather than wrapped.
        return (p >= 1 && p <= m_count) ? m_position[p - 1] : 0;
    }
    return m_count == 0 ? 0 : FindNode(keyOrPosition.key());
}

std::int32_t StringCollection::GetIndex(std::int32_t node) const {
    // Linear in the count; 0 when the node is not in the order list.
    for (std::int32_t i = 0; i < m_count; ++i) {
        if (m_position[i] == node) return i + 1;
    }
    return 0;
}

// Ascending by item text; an item equal to others goes after all of them, so equal texts keep the order
// in which they were added. Needs at least one item.
std::int32_t StringCollection::sortedPosition(const std::string& item, std::int32_t textCompareMode) const {
    // Compares items using textCompareMode, which is separate from the key compare mode.
    const auto cmp = [&](std::int32_t position) {
        return compareText(item, m_nodes[m_position[position - 1]].item, textCompareMode);
    };
    const std::int32_t count = m_count;
    // Example: items "a", "c", "c", "e" and a new "c". The ends decide nothing, then mid 2
    // compares equal and the loop stops. The scan from 3 steps over the second "c" and returns 4.
    if (cmp(1) < 0) return 1;
    if (cmp(count) > 0) return count + 1;
    std::int32_t low = 1;
    std::int32_t high = count;
    std::int32_t mid = low;
    for (;;) {
        mid = (low + high) / 2;
        // low only ever moves to items the new one is greater than, so the answer lies after low
        // once low and high are adjacent.
        if (mid == low) break;
        const int c = cmp(mid);
        if (c == 0) break;
        if (c > 0) {
            low = mid;
        } else {
            high = mid;
        }
    }
    std::int32_t at = mid + 1;
    // The search can stop anywhere in a run of equal items; this scan moves past the rest of the
    // run.
    while (at <= count && cmp(at) == 0)
        ++at;
    return at;
}

// A slot from the pool; the node array follows the pool by the growth factor.
std::int32_t StringCollection::allocNode() {
    const std::int32_t slot = m_pool->Alloc();
    const auto upper = static_cast<std::int32_t>(m_nodes.size() - 1);
    // The pool grows first, and the node array follows only when the slot lies beyond it. Example:
    // upper 10 and factor 1.5 give slot 11, the array grows to upper 15, and m_position reserves
    // max(16, 17) = 17 entries.
    if (slot > upper) {
        const std::int32_t newUpper = std::max(slot, nearest(upper * m_growthFactor));
        m_nodes.resize(static_cast<std::size_t>(newUpper) + 1);
        const std::int32_t positions = std::max(newUpper + 1, nearest(upper * m_growthFactor + 2));
        m_position.reserve(static_cast<std::size_t>(positions));
    }
    return slot;
}

// Hangs a node that holds its key under parent (0: as the root), on the side the key comparison picks.
void StringCollection::linkNode(std::int32_t node, std::int32_t parent) {
    m_nodes[node].parent = parent;
    if (parent == 0) {
        m_root = node;
    } else if (compareKeys(m_nodes[node].key, m_nodes[parent].key) < 0) {
        m_nodes[parent].left = node;
    } else {
        m_nodes[parent].right = node;
    }
}

// Takes z's content out of the tree. When z has two children its in-order successor y is unlinked in its
// place and the two nodes exchange key, item and tag: z then carries y's content and y carries z's.
// Returns the node that left the tree (z or y); its links are 0. The position index is the caller's.
std::int32_t StringCollection::unlinkNode(std::int32_t z) {
    std::int32_t y = z;
    if (m_nodes[z].left != 0 && m_nodes[z].right != 0) {
        // Leftmost node of the right subtree: the in-order successor, which has no left child.
        y = m_nodes[z].right;
        while (m_nodes[y].left != 0)
            y = m_nodes[y].left;
    }
    // x is y's only child, or the sentinel 0 when y has none.
    const std::int32_t x = m_nodes[y].left != 0 ? m_nodes[y].left : m_nodes[y].right;
    const std::int32_t yParent = m_nodes[y].parent;
    m_nodes[x].parent = yParent; // also for the sentinel: the fixup climbs from there
    if (yParent == 0) {
        m_root = x;
    } else if (y == m_nodes[yParent].left) {
        m_nodes[yParent].left = x;
    } else {
        m_nodes[yParent].right = x;
    }
    // The content is swapped rather than copied, so y leaves carrying z's content, which setKey
    // hangs in again.
    if (y != z) {
        std::swap(m_nodes[z].key, m_nodes[y].key);
        std::swap(m_nodes[z].item, m_nodes[y].item);
        std::swap(m_nodes[z].tag, m_nodes[y].tag);
    }
    // Taking out a black node shortens every path through x by one black node, and DeleteFixup
    // restores the count.
    if (m_nodes[y].colour == Black) DeleteFixup(x);
    // DeleteFixup may have changed the sentinel's parent or colour; it must stay black with parent
    // 0 for later fixups.
    m_nodes[0].parent = 0;
    m_nodes[0].colour = Black;
    m_nodes[y].left = m_nodes[y].right = m_nodes[y].parent = 0;
    return y;
}

void StringCollection::RotateLeft(std::int32_t x) {
    // x's right child y takes x's place, and in-order order is unchanged; y must not be the
    // sentinel. The test on the next line keeps the sentinel's parent from being written.
    const std::int32_t y = m_nodes[x].right;
    m_nodes[x].right = m_nodes[y].left;
    if (m_nodes[y].left != 0) m_nodes[m_nodes[y].left].parent = x;
    const std::int32_t p = m_nodes[x].parent;
    m_nodes[y].parent = p;
    if (p == 0) {
        m_root = y;
    } else if (x == m_nodes[p].left) {
        m_nodes[p].left = y;
    } else {
        m_nodes[p].right = y;
    }
    m_nodes[y].left = x;
    m_nodes[x].parent = y;
}

void StringCollection::RotateRight(std::int32_t x) {
    // The mirror of RotateLeft: x's left child takes its place.
    const std::int32_t y = m_nodes[x].left;
    m_nodes[x].left = m_nodes[y].right;
    if (m_nodes[y].right != 0) m_nodes[m_nodes[y].right].parent = x;
    const std::int32_t p = m_nodes[x].parent;
    m_nodes[y].parent = p;
    if (p == 0) {
        m_root = y;
    } else if (x == m_nodes[p].right) {
        m_nodes[p].right = y;
    } else {
        m_nodes[p].left = y;
    }
    m_nodes[y].right = x;
    m_nodes[x].parent = y;
}

void StringCollection::InsertFixup(std::int32_t z) {
    // The root is black, so a red parent always has a real grandparent g.
    while (z != m_root && m_nodes[m_nodes[z].parent].colour == Red) {
        std::int32_t p = m_nodes[z].parent;
        const std::int32_t g = m_nodes[p].parent;
        if (p == m_nodes[g].left) {
            const std::int32_t uncle = m_nodes[g].right;
            // An empty uncle is the sentinel, which is black, so that case takes the rotations.
            if (m_nodes[uncle].colour == Red) {
                m_nodes[p].colour = Black;
                m_nodes[uncle].colour = Black;
                m_nodes[g].colour = Red;
                // Recolouring moves the possible red-red conflict two levels up, so the loop
                // continues from g.
                z = g;
            } else {
                // An inner child is first rotated to the outside, so that one rotation at g
                // finishes the repair.
                if (z == m_nodes[p].right) {
                    z = p;
                    RotateLeft(z);
                    p = m_nodes[z].parent;
                }
                m_nodes[p].colour = Black;
                m_nodes[g].colour = Red;
                RotateRight(g);
            }
        } else {
            const std::int32_t uncle = m_nodes[g].left;
            if (m_nodes[uncle].colour == Red) {
                m_nodes[p].colour = Black;
                m_nodes[uncle].colour = Black;
                m_nodes[g].colour = Red;
                z = g;
            } else {
                if (z == m_nodes[p].left) {
                    z = p;
                    RotateRight(z);
                    p = m_nodes[z].parent;
                }
                m_nodes[p].colour = Black;
                m_nodes[g].colour = Red;
                RotateLeft(g);
            }
        }
    }
    // Recolouring may have made the root red; painting it black adds one black node to every path
    // alike.
    m_nodes[m_root].colour = Black;
}

void StringCollection::DeleteFixup(std::int32_t x) {
    // x carries an extra black node, and it may be the sentinel, whose parent unlinkNode set for
    // this climb.
    while (x != m_root && m_nodes[x].colour == Black) {
        const std::int32_t p = m_nodes[x].parent;
        if (x == m_nodes[p].left) {
            std::int32_t w = m_nodes[p].right;
            // A red sibling is rotated above p, so that the new sibling is black.
            if (m_nodes[w].colour == Red) {
                m_nodes[w].colour = Black;
                m_nodes[p].colour = Red;
                RotateLeft(p);
                w = m_nodes[p].right;
            }
            // Both nephews are black: the sibling turns red and the extra black moves up to p.
            if (m_nodes[m_nodes[w].left].colour == Black && m_nodes[m_nodes[w].right].colour == Black) {
                m_nodes[w].colour = Red;
                x = p;
            } else {
                // The far nephew is black, so the near one must be red; rotating the sibling makes
                // the far nephew red.
                if (m_nodes[m_nodes[w].right].colour == Black) {
                    m_nodes[m_nodes[w].left].colour = Black;
                    m_nodes[w].colour = Red;
                    RotateRight(w);
                    w = m_nodes[p].right;
                }
                m_nodes[w].colour = m_nodes[p].colour;
                m_nodes[p].colour = Black;
                m_nodes[m_nodes[w].right].colour = Black;
                // This final rotation removes the extra black, and setting x to the root ends the
                // loop.
                RotateLeft(p);
                x = m_root;
            }
        } else {
            std::int32_t w = m_nodes[p].left;
            if (m_nodes[w].colour == Red) {
                m_nodes[w].colour = Black;
                m_nodes[p].colour = Red;
                RotateRight(p);
                w = m_nodes[p].left;
            }
            if (m_nodes[m_nodes[w].right].colour == Black && m_nodes[m_nodes[w].left].colour == Black) {
                m_nodes[w].colour = Red;
                x = p;
            } else {
                if (m_nodes[m_nodes[w].left].colour == Black) {
                    m_nodes[m_nodes[w].right].colour = Black;
                    m_nodes[w].colour = Red;
                    RotateLeft(w);
                    w = m_nodes[p].left;
                }
                m_nodes[w].colour = m_nodes[p].colour;
                m_nodes[p].colour = Black;
                m_nodes[m_nodes[w].left].colour = Black;
                RotateRight(p);
                x = m_root;
            }
        }
    }
    // A red x absorbs the extra black by turning black.
    m_nodes[x].colour = Black;
}
