#pragma once
// String items under string keys, found in logarithmic time through a red-black tree and kept in an order
// of their own (insertion order, or by item text on request) so they can also be read by position
// 1..Count.
//
// Nodes live in one array indexed by node number (node 0 is the sentinel: every missing child and the
// root's missing parent); SlotPool hands out the numbers. The position index is a flat array of node numbers,
// so reading by position is constant time and inserting or removing at a position is one block move.
//
// Key comparison: compare mode 0 orders keys byte by byte (unsigned, case-sensitive); any other mode
// compares their lower-case forms code point by code point (every letter, "ÄRGER" and "ärger" are one
// key; see UnicodeCase.h). The same rule serves sorted placement.
//
// The empty key is an ordinary key: it sorts before every other key and, like any key, exists once
// unless duplicate keys are allowed.
//
// Failures that raise throw NumberedError with the number, source and description of the failing member.
#include "foundation/text/KeyOrPosition.h"
#include "foundation/text/SlotPool.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class StringCollection {
public:
    // Arguments of Add besides item and key, in the order they are usually given.
    struct AddOptions {
        std::int32_t tag = 0;
        // Place just before this item.
        std::optional<KeyOrPosition> before = std::nullopt;
        // Place just after this item; ignored when before is given.
        std::optional<KeyOrPosition> after = std::nullopt;
        // Throw instead of only returning 0.
        bool raiseOnFailure = false;
        // Without before/after: place by item text, ascending.
        bool sorted = false;
        // For sorted placement: 0 case-sensitive, else ignoring case.
        std::int32_t textCompareMode = 1;
    };
    // Filled by Add when the key already exists (and duplicates are not allowed): the existing node.
    struct Found {
        std::int32_t tag = 0;
        std::int32_t node = 0;
        std::string item;
    };

    // Replaces item and tag of the node found; throws error 2 ("ChangeValues") when there is none,
    // whatever RaiseError says.
    void ChangeValues(const KeyOrPosition& keyOrPosition, const std::string& item, std::int32_t tag);
    // Inserts an item; returns the new node's number (1 and up), or 0 when nothing was added: the key
    // exists (found is filled then) or before/after names no item. Throws error 8 or 2 only when
    // options.raiseOnFailure is true.
    std::int32_t Add(const std::string& item, const std::string& key, const AddOptions& options,
                     Found* found = nullptr);
    std::int32_t Add(const std::string& item, const std::string& key) { return Add(item, key, AddOptions{}); }
    // Removes the item and its position; the others keep their order. Nothing happens when none is found.
    // Node numbers are not stable across removals: the item after the removed one in key order may move
    // into the removed node, and its old slot is the one freed (and handed out next).
    void Remove(const KeyOrPosition& keyOrPosition);
    // Discards everything; the arrays start with initialSize node slots and grow by growthFactor. Both are
    // kept for the initialisation after Clear.
    void Init(std::int32_t initialSize, float growthFactor);
    // Discards everything; the next Add initialises again.
    void Clear();
    bool ExistKey(const std::string& key) const;

    // The item, or "" when none is found (error 2 "Get Item" when RaiseError is true).
    std::string Item(const KeyOrPosition& keyOrPosition) const;
    // Replaces the item; throws error 2 ("Let Item") when none is found, whatever RaiseError says.
    void setItem(const KeyOrPosition& keyOrPosition, const std::string& item);
    // The tag, or 0 when none is found (error 2 "Get Tag" when RaiseError is true and quiet is false).
    std::int32_t Tag(const KeyOrPosition& keyOrPosition, bool quiet = false) const;
    // Replaces the tag; when none is found nothing changes (error 2 "Let Tag" when RaiseError is true and
    // quiet is false).
    void setTag(const KeyOrPosition& keyOrPosition, std::int32_t tag, bool quiet = false);
    // The key at a position, or "" when out of range (error 2 "Get Key" when RaiseError is true).
    std::string Key(std::int32_t position) const;
    // Re-keys the item at a position, keeping its position. Throws error 1 ("Let Key") for a position out
    // of range and error 8 ("Let Key") when another item has the new key and duplicates are not allowed.
    void setKey(std::int32_t position, const std::string& key);

    std::int32_t Count() const { return m_count; }
    // A new mode applies to later comparisons only; existing nodes are not re-sorted.
    std::int32_t CompareMode() const { return m_compareMode; }
    void setCompareMode(std::int32_t mode) { m_compareMode = mode; }
    bool RaiseError() const { return m_raiseError; }
    void setRaiseError(bool raise) { m_raiseError = raise; }
    // When true, Add with an existing key inserts a second node with that key.
    bool DuplicateKeysAllowed() const { return m_duplicateKeysAllowed; }
    void setDuplicateKeysAllowed(bool allowed) { m_duplicateKeysAllowed = allowed; }

private:
    friend class StringCollectionInspector; // tests check the tree's invariants

    struct Node {
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t parent = 0;
        std::int32_t colour = 0; // 1 red, 0 black
        std::string key;
        std::string item;
        std::int32_t tag = 0;
    };
    static constexpr std::int32_t Red = 1;
    static constexpr std::int32_t Black = 0;

    int compareKeys(const std::string& a, const std::string& b) const;
    std::int32_t FindNode(const std::string& key) const;
    std::int32_t GetKeyIndex(const KeyOrPosition& keyOrPosition) const;
    std::int32_t GetIndex(std::int32_t node) const;
    std::int32_t sortedPosition(const std::string& item, std::int32_t textCompareMode) const;
    std::int32_t allocNode();
    void linkNode(std::int32_t node, std::int32_t parent);
    std::int32_t unlinkNode(std::int32_t z);
    void RotateLeft(std::int32_t x);
    void RotateRight(std::int32_t x);
    void InsertFixup(std::int32_t z);
    void DeleteFixup(std::int32_t x);

    std::vector<Node> m_nodes;            // node 0 is the sentinel
    std::vector<std::int32_t> m_position; // m_position[i - 1]: node of the item at position i
    std::int32_t m_root = 0;
    std::optional<SlotPool> m_pool; // none until the first Add or Init, and after Clear
    std::int32_t m_count = 0;
    std::int32_t m_initialSize = 100;
    double m_growthFactor = 1.5;
    std::int32_t m_compareMode = 1;
    bool m_raiseError = false;
    bool m_duplicateKeysAllowed = false;
};
