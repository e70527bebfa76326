/*
 * Tests StringCollection, which keeps string items in a 1-based position order and finds them by
 * key through a red-black tree. The tree's nodes are numbered slots handed out by a pool. The
 * inspector reads the node array, pool, root, count and position index to prove, after each
 * change, that the tree is ordered and balanced and holds the same nodes as the position index.
 * Table-driven tests cover compare modes, lookup by key or position, numbered errors, quiet
 * failures, before, after and sorted insertion, removal, slot reuse and growth. A long random run
 * is checked against a plain vector model.
 */
#include "foundation/text/StringCollection.h"
#include "foundation/text/NumberedError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <random>
#include <set>

// Reads the collection's insides so the tests can prove the tree is a valid red-black tree.
class StringCollectionInspector {
public:
    // Index 0 of the node array is the sentinel, so the highest usable node number is one less
    // than the size.
    static std::size_t nodeUpperBound(const StringCollection& c) { return c.m_nodes.size() - 1; }
    // Slot 0 of the free list is likewise unused, and before any pool exists the collection has no
    // slots.
    static std::size_t poolSlots(const StringCollection& c) {
        return c.m_pool ? c.m_pool->m_nextFree.size() - 1 : 0;
    }

    // "" when the tree and the position index are consistent, else what is wrong.
    static std::string checkTree(const StringCollection& c) {
        const auto& n = c.m_nodes;
        // A collection without a pool is valid only when both its count and its root are zero.
        if (!c.m_pool) return c.m_count == 0 && c.m_root == 0 ? "" : "state without pool";
        // Node 0 stands for every nil leaf, so it must stay black and unlinked. An empty tree has
        // root 0 and passes the root-colour check through the sentinel.
        if (n[0].colour != StringCollection::Black) return "sentinel is red";
        if (n[0].parent != 0 || n[0].left != 0 || n[0].right != 0) return "sentinel has links";
        if (n[c.m_root].colour != StringCollection::Black) return "root is red";
        if (c.m_root != 0 && n[c.m_root].parent != 0) return "root has a parent";

        std::string error;
        std::set<std::int32_t> seen;
        const std::string* previous = nullptr;
        int maxDepth = 0;
        // Returns the black height of the subtree.
        std::function<int(std::int32_t, int)> walk = [&](std::int32_t x, int depth) -> int {
            // Nil leaves count as one black node. Once an error is recorded the walk stops
            // descending.
            if (x == 0 || !error.empty()) return 1;
            maxDepth = std::max(maxDepth, depth);
            // Reaching a node a second time means there is a cycle or a node shared by two
            // parents.
            if (!seen.insert(x).second) {
                error = "node reached twice";
                return 1;
            }
            const auto& node = n[x];
            for (std::int32_t child : {node.left, node.right}) {
                if (child != 0 && n[child].parent != x) error = "parent link of " + std::to_string(child);
                if (child != 0 && node.colour == StringCollection::Red &&
                    n[child].colour == StringCollection::Red)
                    error = "red node with red child";
            }
            // The walk is in order, with the left subtree visited first, so previous holds the key
            // that comes just before this one in key order.
            const int left = walk(node.left, depth + 1);
            if (previous) {
                const int cmp = c.compareKeys(*previous, node.key);
                // Equal neighbours are legal only when duplicate keys are allowed.
                if (cmp > 0 || (cmp == 0 && !c.m_duplicateKeysAllowed))
                    error = "keys out of order at " + node.key;
            }
            previous = &node.key;
            const int right = walk(node.right, depth + 1);
            if (left != right) error = "black heights differ below " + node.key;
            // Red nodes add nothing to the black height, so both subtrees have to reach the same
            // count of black nodes.
            return left + (node.colour == StringCollection::Black ? 1 : 0);
        };
        walk(c.m_root, 1);
        if (!error.empty()) return error;
        if (static_cast<std::int32_t>(seen.size()) != c.m_count) return "count differs from tree";
        // Every node reached from the root must also appear exactly once in the position index,
        // and the index may hold no other node.
        if (static_cast<std::int32_t>(c.m_position.size()) != c.m_count)
            return "count differs from positions";
        if (std::set<std::int32_t>(c.m_position.begin(), c.m_position.end()) != seen)
            return "positions and tree hold different nodes";
        // A red-black tree of n nodes is at most 2 * log2(n + 1) deep. With the root at depth 1
        // and n = 7, the limit is 6. The epsilon keeps an exactly met bound from failing on
        // floating-point rounding.
        if (maxDepth > 2 * std::log2(c.m_count + 1.0) + 1e-9) return "tree too deep";
        return "";
    }
};

namespace {

// Reads by position from 1 to Count, which gives the position order rather than the key order;
// keysOf does the same for keys.
std::vector<std::string> itemsOf(const StringCollection& c) {
    std::vector<std::string> out;
    for (std::int32_t i = 1; i <= c.Count(); ++i)
        out.push_back(c.Item(i));
    return out;
}

std::vector<std::string> keysOf(const StringCollection& c) {
    std::vector<std::string> out;
    for (std::int32_t i = 1; i <= c.Count(); ++i)
        out.push_back(c.Key(i));
    return out;
}

// The node number of an existing key, read through the duplicate report of Add.
std::int32_t nodeOf(StringCollection& c, const std::string& key) {
    StringCollection::Found found;
    // An Add with an existing key returns 0 and fills found.node with that key's node. The key
    // must already be present, because otherwise this Add inserts it and the expectation fails.
    EXPECT_EQ(c.Add("", key, {}, &found), 0) << key;
    return found.node;
}

using Strings = std::vector<std::string>;

TEST(StringCollection, DuplicateKeyDependsOnCompareMode) {
    struct Case {
        std::int32_t mode;
        const char* firstKey;
        const char* secondKey;
        bool added;
    };
    // Mode 0 tells letter case apart. Modes 1 and 2 match keys that differ only in case, including
    // letters beyond ASCII.
    const Case cases[] = {
        {1, "A", "a", false},
        {2, "A", "a", false},
        {0, "A", "a", true},
        {0, "A", "A", false},
        {1, "A", "B", true},
        // Letters beyond ASCII compare by their lower-case forms too.
        {1, "ÄRGER", "ärger", false},
        {0, "ÄRGER", "ärger", true},
        {1, "ΣΊΣΥΦΟΣ", "σίσυφοσ", false},
        {1, "ЁЛКА", "ёлка", false},
        {1, "ǅ", "ǆ", false},           // title case
        {1, "Straße", "STRASSE", true}, // one letter to one letter: "ß" is no "ss"
        {1, "A\xC4", "a\xE4", true},    // stray bytes are no letters
        {1, "Ä", "A", true},            // case only, not accents
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.mode) + " " + tc.firstKey + " " + tc.secondKey);
        StringCollection c;
        c.setCompareMode(tc.mode);
        ASSERT_EQ(c.Add("first", tc.firstKey, {.tag = 7}), 1);
        StringCollection::Found found;
        // A rejected add reports the existing entry's node, tag and item through found. A
        // successful add leaves found.node at 0.
        const std::int32_t second = c.Add("second", tc.secondKey, {.tag = 9}, &found);
        if (tc.added) {
            EXPECT_EQ(second, 2);
            EXPECT_EQ(c.Count(), 2);
            EXPECT_EQ(found.node, 0);
        } else {
            EXPECT_EQ(second, 0);
            EXPECT_EQ(c.Count(), 1);
            EXPECT_EQ(found.node, 1);
            EXPECT_EQ(found.tag, 7);
            EXPECT_EQ(found.item, "first");
            // The second spelling finds the first entry, while the stored key keeps the first
            // spelling.
            EXPECT_EQ(c.Item(std::string(tc.secondKey)), "first");
            EXPECT_EQ(c.Key(1), tc.firstKey);
        }
    }
}

TEST(StringCollection, CallerPatterns) {
    // Counted-once set: only the first add of an identity reports a new key, and no error is raised.
    StringCollection seen;
    int counted = 0;
    // Five adds carry three distinct identities. Repeats return 0, never a negative value, and
    // raise nothing.
    for (const char* identity : {"2049:77", "2049:78", "2049:77", "2050:77", "2049:78"}) {
        const std::int32_t node = seen.Add("", identity);
        EXPECT_GE(node, 0);
        if (node > 0) ++counted;
    }
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(seen.Count(), 3);

    // Texts by number: a repeated number is reported, and the caller replaces the text.
    StringCollection texts;
    EXPECT_GT(texts.Add("Datei", "12T"), 0);
    // Add does not overwrite an entry whose key repeats, so the caller has to use setItem to
    // replace the text.
    EXPECT_EQ(texts.Add("File", "12T"), 0);
    EXPECT_EQ(texts.Item("12T"), "Datei");
    texts.setItem("12T", "File");
    EXPECT_EQ(texts.Item("12T"), "File");
    EXPECT_EQ(texts.Count(), 1);
}

TEST(StringCollection, PositionOrKey) {
    StringCollection c;
    c.Add("a", "x");
    c.Add("b", "3");
    c.Add("c", "y");
    c.Add("d", "1");
    c.Add("e", "");
    struct Case {
        KeyOrPosition arg;
        const char* item; // nullptr: none found
    };
    // Integers of any width or signedness are positions and strings are keys: 3 finds the third
    // item c, while "3" is the key of b. The default compare mode ignores case, so "X" finds key
    // x.
    const Case cases[] = {
        {3, "c"},
        {"3", "b"},
        {std::string("1"), "d"},
        {std::int16_t{2}, "b"},
        {std::uint8_t{4}, "d"},
        {std::int64_t{1}, "a"},
        {5u, "e"},
        {"", "e"}, // the empty key is an ordinary key
        {"X", "a"},
        {0, nullptr},
        {6, nullptr},
        {-1, nullptr},
        {std::uint64_t{1} << 63, nullptr},
        {"9", nullptr},
    };
    // Each lookup runs once quietly and once raising. A miss returns an empty string, or throws
    // error 2 from Get Item with a description starting "Key:", even when the argument is a
    // position.
    for (bool raise : {false, true}) {
        c.setRaiseError(raise);
        for (const auto& tc : cases) {
            SCOPED_TRACE(tc.arg.text() + (raise ? " raising" : " quiet"));
            if (tc.item) {
                EXPECT_EQ(c.Item(tc.arg), tc.item);
            } else if (!raise) {
                EXPECT_EQ(c.Item(tc.arg), "");
            } else {
                try {
                    c.Item(tc.arg);
                    ADD_FAILURE() << "no error";
                } catch (const NumberedError& e) {
                    EXPECT_EQ(e.number(), 2);
                    EXPECT_EQ(e.source(), "Get Item");
                    EXPECT_EQ(e.description(), "Key: " + tc.arg.text());
                }
            }
        }
    }
}

// The fixture of the failure tests: k1 "one" tag 10, k2 "two" tag 20.
StringCollection twoItems() {
    // Returned by value, so each case starts from its own two-item collection.
    StringCollection c;
    c.Add("one", "k1", {.tag = 10});
    c.Add("two", "k2", {.tag = 20});
    return c;
}

// Checks keys, items and tags by position plus the tree invariants, so a failed call has to leave
// every part untouched.
void expectUnchanged(const StringCollection& c) {
    EXPECT_EQ(keysOf(c), (Strings{"k1", "k2"}));
    EXPECT_EQ(itemsOf(c), (Strings{"one", "two"}));
    EXPECT_EQ(c.Tag(1), 10);
    EXPECT_EQ(c.Tag(2), 20);
    EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
}

TEST(StringCollection, ErrorsCarryNumberSourceAndDescription) {
    struct Case {
        const char* name;
        bool raiseError;
        std::function<void(StringCollection&)> act;
        int number;
        const char* source;
        const char* description;
    };
    // Number 2 reports a missing key or position, 1 a position out of range for setKey, and 8 a
    // duplicate key. ChangeValues, setItem, setKey and Add with raiseOnFailure throw even while
    // RaiseError is off. Add's description differs between compare mode 1 and mode 0.
    const Case cases[] = {
        {"ChangeValues ignores RaiseError", false, [](auto& c) { c.ChangeValues("zz", "x", 1); }, 2,
         "ChangeValues", "Key: zz"},
        {"ChangeValues by position", false, [](auto& c) { c.ChangeValues(7, "x", 1); }, 2, "ChangeValues",
         "Key: 7"},
        {"Let Item ignores RaiseError", false, [](auto& c) { c.setItem("zz", "x"); }, 2, "Let Item",
         "Key: zz"},
        {"Get Item", true, [](auto& c) { c.Item("zz"); }, 2, "Get Item", "Key: zz"},
        {"Get Tag", true, [](auto& c) { c.Tag("zz"); }, 2, "Get Tag", "Key: zz"},
        {"Let Tag", true, [](auto& c) { c.setTag("zz", -5); }, 2, "Let Tag", "Key: zz NewTag: -5"},
        {"Get Key", true, [](auto& c) { c.Key(3); }, 2, "Get Key", "Index: 3"},
        {"Let Key out of range", false, [](auto& c) { c.setKey(0, "n"); }, 1, "Let Key", "Index: 0"},
        {"Let Key existing", false, [](auto& c) { c.setKey(1, "K2"); }, 8, "Let Key", "Index: 1 NewKey: K2"},
        {"Add duplicate mode 1", false, [](auto& c) { c.Add("x", "K1", {.raiseOnFailure = true}); }, 8,
         "CStringCollection.Add", "Duplicate KeyA: K1"},
        {"Add duplicate mode 0", false,
         [](auto& c) {
             c.setCompareMode(0);
             c.Add("x", "k1", {.raiseOnFailure = true});
         },
         8, "CStringCollection.Add", "Duplicate KeyB: k1"},
        {"Add before missing key", false,
         [](auto& c) { c.Add("x", "new", {.before = "nope", .raiseOnFailure = true}); }, 2,
         "CStringCollection.Add", "Key not found before: nope"},
        {"Add after missing position", false,
         [](auto& c) { c.Add("x", "new", {.after = 9, .raiseOnFailure = true}); }, 2, "CStringCollection.Add",
         "Key not found after: 9"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        StringCollection c = twoItems();
        c.setRaiseError(tc.raiseError);
        try {
            tc.act(c);
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), tc.number);
            EXPECT_EQ(e.source(), tc.source);
            EXPECT_EQ(e.description(), tc.description);
        }
        expectUnchanged(c);
        // A failed add hands out no slot.
        EXPECT_EQ(c.Add("three", "k3"), 3);
    }
}

TEST(StringCollection, SilentFailuresChangeNothing) {
    struct Case {
        const char* name;
        bool raiseError;
        std::function<void(StringCollection&)> act;
    };
    // With RaiseError on, Remove of a missing key or position still fails silently, and so does
    // Add without raiseOnFailure. The quiet argument of Tag and setTag also suppresses the error.
    // With RaiseError off, lookups return empty text or 0.
    const Case cases[] = {
        {"Get Item", false, [](auto& c) { EXPECT_EQ(c.Item("zz"), ""); }},
        {"Get Tag", false, [](auto& c) { EXPECT_EQ(c.Tag("zz"), 0); }},
        {"Get Tag quiet", true, [](auto& c) { EXPECT_EQ(c.Tag(3, true), 0); }},
        {"Let Tag", false, [](auto& c) { c.setTag("zz", 5); }},
        {"Let Tag quiet", true, [](auto& c) { c.setTag(0, 5, true); }},
        {"Get Key", false, [](auto& c) { EXPECT_EQ(c.Key(3), ""); }},
        {"Remove missing key", true, [](auto& c) { c.Remove("zz"); }},
        {"Remove missing position", true, [](auto& c) { c.Remove(3); }},
        {"Add duplicate", true, [](auto& c) { EXPECT_EQ(c.Add("x", "k2"), 0); }},
        {"Add before missing", true, [](auto& c) { EXPECT_EQ(c.Add("x", "new", {.before = 0}), 0); }},
        {"Add after missing", true, [](auto& c) { EXPECT_EQ(c.Add("x", "new", {.after = "zz"}), 0); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        StringCollection c = twoItems();
        c.setRaiseError(tc.raiseError);
        EXPECT_NO_THROW(tc.act(c));
        expectUnchanged(c);
        EXPECT_EQ(c.Add("three", "k3"), 3);
    }
}

TEST(StringCollection, BeforeAndAfterInsertion) {
    struct Case {
        const char* name;
        StringCollection::AddOptions options;
        Strings items;
    };
    // before and after accept a key, matched under the compare mode, or a position. before wins
    // over both after and sorted, and with none of them set the item goes last.
    const Case cases[] = {
        {"before key", {.before = "b"}, {"A", "N", "B", "C"}},
        {"before key, other case", {.before = "B"}, {"A", "N", "B", "C"}},
        {"before position 1", {.before = 1}, {"N", "A", "B", "C"}},
        {"before position 3", {.before = 3}, {"A", "B", "N", "C"}},
        {"after last key", {.after = "c"}, {"A", "B", "C", "N"}},
        {"after position 1", {.after = 1}, {"A", "N", "B", "C"}},
        {"before wins over after", {.before = "c", .after = "a"}, {"A", "B", "N", "C"}},
        {"before wins over sorted", {.before = 1, .sorted = true}, {"N", "A", "B", "C"}},
        {"plain add goes last", {}, {"A", "B", "C", "N"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        StringCollection c;
        c.Add("A", "a");
        c.Add("B", "b");
        c.Add("C", "c");
        // The new entry gets node 4 in every case because node numbers follow the order of adding,
        // not the position.
        EXPECT_EQ(c.Add("N", "n", tc.options), 4);
        EXPECT_EQ(itemsOf(c), tc.items);
        // Turns the expected item's 0-based index into the 1-based position whose key must be n.
        const auto at = std::find(tc.items.begin(), tc.items.end(), "N") - tc.items.begin() + 1;
        EXPECT_EQ(c.Key(static_cast<std::int32_t>(at)), "n");
        EXPECT_EQ(c.Item("n"), "N");
        EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
    }
}

TEST(StringCollection, RemoveKeepsTheOthersInOrder) {
    StringCollection c;
    Strings model;
    // Added out of key order so that the positions and the tree order differ.
    for (int i : {7, 3, 15, 0, 11, 19, 5, 9, 13, 1, 17, 2, 4, 6, 8, 10, 12, 14, 16, 18}) {
        // Zero-padding makes key order match number order. The keys are lower case, so the model
        // can find a removed key by lower-casing the argument.
        const std::string key = "k" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        c.Add("item " + key, key, {.tag = i});
        model.push_back(key);
    }
    // The list mixes keys, one spelt in upper case, with positions. It also includes a missing key
    // and the out-of-range positions 0 and 99, which Remove ignores.
    const KeyOrPosition removals[] = {"k07", 1, "K11", 17, "missing", 0, 99, "k00", "k19", "k09", 5};
    for (const auto& r : removals) {
        SCOPED_TRACE(r.text());
        c.Remove(r);
        // The model drops a position only when it is in range, and a missing key erases nothing.
        if (r.isPosition()) {
            if (r.position() >= 1 && r.position() <= static_cast<std::int64_t>(model.size()))
                model.erase(model.begin() + (r.position() - 1));
        } else {
            std::string lower = r.key();
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            std::erase(model, lower);
        }
        ASSERT_EQ(keysOf(c), model);
        for (std::size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(c.Item(static_cast<std::int32_t>(i + 1)), "item " + model[i]);
            // Each tag is its key's number, so every surviving entry must still carry its own tag
            // after the others shift.
            EXPECT_EQ(c.Tag(model[i]), std::stoi(model[i].substr(1)));
        }
        EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
    }
}

TEST(StringCollection, SortedInsertion) {
    struct Case {
        const char* name;
        std::int32_t textCompareMode;
        Strings texts;                  // added in this order; the tag is the number of the add
        std::vector<std::int32_t> tags; // the tags in position order afterwards
    };
    // sorted orders entries by item text, not by key, and puts a new text after all equal ones. In
    // the second case b, a, b, c, b end as a(2), b(1), b(3), b(5), c(4). In case-sensitive mode
    // upper case sorts first, giving A, B, a, b.
    const Case cases[] = {
        {"ascending", 0, {"m", "c", "x", "a", "e"}, {4, 2, 5, 1, 3}},
        {"equal texts keep the order of adding", 0, {"b", "a", "b", "c", "b"}, {2, 1, 3, 5, 4}},
        {"all equal", 1, {"x", "x", "x", "x"}, {1, 2, 3, 4}},
        {"ignoring case", 1, {"B", "b", "A", "a"}, {3, 4, 1, 2}},
        {"case-sensitive", 0, {"b", "B", "a", "A"}, {4, 2, 3, 1}},
        {"ignoring case beyond ASCII", 1, {"ö", "Ä", "ä", "Ö", "z"}, {5, 2, 3, 1, 4}},
        {"equal to first and last", 0, {"b", "d", "b", "d", "c"}, {1, 3, 5, 2, 4}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        StringCollection c;
        for (std::size_t i = 0; i < tc.texts.size(); ++i) {
            const auto tag = static_cast<std::int32_t>(i + 1);
            c.Add(tc.texts[i], "key" + std::to_string(tag),
                  {.tag = tag, .sorted = true, .textCompareMode = tc.textCompareMode});
        }
        std::vector<std::int32_t> tags;
        for (std::int32_t i = 1; i <= c.Count(); ++i)
            tags.push_back(c.Tag(i));
        EXPECT_EQ(tags, tc.tags);
    }

    // Many sorted adds with repeats: ascending order, equal texts in the order of adding.
    StringCollection c;
    std::mt19937 random(7);
    for (std::int32_t tag = 1; tag <= 500; ++tag) {
        // The texts are three-digit numbers from 100 to 139, so string order equals number order.
        // Spreading 500 adds over 40 values forces repeats.
        c.Add(std::to_string(random() % 40 + 100), "k" + std::to_string(tag), {.tag = tag, .sorted = true});
    }
    for (std::int32_t i = 2; i <= c.Count(); ++i) {
        ASSERT_LE(c.Item(i - 1), c.Item(i));
        // Equal texts must keep the order of adding, which shows as rising tags.
        if (c.Item(i - 1) == c.Item(i)) {
            ASSERT_LT(c.Tag(i - 1), c.Tag(i));
        }
    }
}

TEST(StringCollection, FreedSlotIsHandedOutNext) {
    StringCollection c;
    // Nodes are handed out as 1, 2, 3 in order of adding, so node i holds key ki at first.
    for (int i = 1; i <= 30; ++i)
        ASSERT_EQ(c.Add("v", "k" + std::to_string(i)), i);

    // A removal frees the one slot that no key uses any more (with two children that is the successor's).
    std::vector<std::int32_t> freed;
    for (const char* key : {"k5", "k16", "k23", "k1"}) {
        // Node numbers are collected before and after each removal, and the one number that
        // disappears is the freed slot.
        std::set<std::int32_t> before;
        for (std::int32_t i = 1; i <= c.Count(); ++i)
            before.insert(nodeOf(c, c.Key(i)));
        c.Remove(key);
        for (std::int32_t i = 1; i <= c.Count(); ++i)
            before.erase(nodeOf(c, c.Key(i)));
        ASSERT_EQ(before.size(), 1u) << key;
        freed.push_back(*before.begin());
    }
    // Re-adding in reverse order of freeing gets each number back, so the pool hands out the most
    // recently freed slot first. Only after that does 31 come fresh.
    for (auto it = freed.rbegin(); it != freed.rend(); ++it)
        EXPECT_EQ(c.Add("again", "n" + std::to_string(*it)), *it);
    EXPECT_EQ(c.Add("fresh", "fresh"), 31);
    EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
}

TEST(StringCollection, ArraysGrowByTheFactor) {
    using I = StringCollectionInspector;
    StringCollection c;
    for (std::int32_t i = 1; i <= 100; ++i)
        ASSERT_EQ(c.Add("v", std::to_string(i)), i);
    // The counts show 100 slots at first, grown by 1.5 to 150 on the 101st add and to 225 when the
    // 151st add finds all 150 in use. The node array and the pool grow together.
    EXPECT_EQ(I::nodeUpperBound(c), 100u);
    EXPECT_EQ(I::poolSlots(c), 100u);
    ASSERT_EQ(c.Add("v", "101"), 101);
    EXPECT_EQ(I::nodeUpperBound(c), 150u);
    EXPECT_EQ(I::poolSlots(c), 150u);
    for (std::int32_t i = 102; i <= 151; ++i)
        ASSERT_EQ(c.Add("v", std::to_string(i)), i);
    EXPECT_EQ(I::nodeUpperBound(c), 225u);
    for (std::int32_t i = 1; i <= 151; ++i)
        ASSERT_EQ(c.Key(i), std::to_string(i));
    EXPECT_EQ(I::checkTree(c), "");

    // Sizes that would never grow (no slots, factor 1 or below) still take one slot more each time.
    const std::pair<std::int32_t, float> sizes[] = {{0, 1.5f}, {1, 1.0f}, {-4, 0.5f}, {2, 1.2f}};
    for (auto [size, factor] : sizes) {
        SCOPED_TRACE(std::to_string(size) + " " + std::to_string(factor));
        // Init empties the collection, since the adds start again at node 1. A size of 2 with
        // factor 1.2 gives 2.4, which rounds back to 2, so growth must add at least one slot.
        c.Init(size, factor);
        for (std::int32_t i = 1; i <= 20; ++i)
            ASSERT_EQ(c.Add("v" + std::to_string(i), std::to_string(i)), i);
        EXPECT_EQ(itemsOf(c).back(), "v20");
        EXPECT_EQ(I::checkTree(c), "");
        c.Clear();
        EXPECT_EQ(c.Add("again", "x"), 1); // Clear keeps the sizes of the last Init
    }
}

TEST(StringCollection, ExistKeyOnEmptyAndCleared) {
    StringCollection c;
    // The empty key counts as present only once an entry uses it. An empty collection, or one
    // emptied by Remove or Clear, finds nothing.
    EXPECT_FALSE(c.ExistKey(""));
    EXPECT_FALSE(c.ExistKey("a"));
    c.Add("1", "a");
    c.Add("2", "b");
    EXPECT_TRUE(c.ExistKey("A"));
    EXPECT_FALSE(c.ExistKey(""));
    c.Remove("a");
    c.Remove("b");
    EXPECT_FALSE(c.ExistKey("a"));
    c.Add("1", "a");
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(c.ExistKey("a"));
    EXPECT_EQ(c.Item(1), "");
    EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
    // Clear also resets the slots, so numbering starts at 1 again.
    EXPECT_EQ(c.Add("1", "a"), 1);
    EXPECT_TRUE(c.ExistKey("a"));
}

TEST(StringCollection, KeyPutReKeysInPlace) {
    StringCollection c;
    // In this order of adding, positions 1 to 7 hold d, b, f, a, c, e, g, and each tag is the
    // character code of its key.
    for (const char* k : {"d", "b", "f", "a", "c", "e", "g"})
        c.Add(std::string("item ") + k, k, {.tag = k[0]});
    // setKey changes only the key: position, item and tag stay, while the tree has to move the
    // entry to its new place in key order.
    c.setKey(1, "zz"); // "d": the root, with two children
    c.setKey(4, "A");  // same key under compare mode 1: only its spelling changes
    EXPECT_EQ(keysOf(c), (Strings{"zz", "b", "f", "A", "c", "e", "g"}));
    EXPECT_FALSE(c.ExistKey("d"));
    EXPECT_EQ(c.Item("ZZ"), "item d");
    EXPECT_EQ(c.Tag("zz"), 'd');
    EXPECT_EQ(c.Item("a"), "item a");
    EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
}

TEST(StringCollection, DuplicateKeysAllowed) {
    StringCollection c;
    c.setDuplicateKeysAllowed(true);
    EXPECT_EQ(c.Add("1", "k"), 1);
    // K equals k under the default compare mode, yet all three adds succeed. Each Remove by key
    // takes out one matching entry, so three calls are needed.
    EXPECT_EQ(c.Add("2", "K"), 2);
    EXPECT_EQ(c.Add("3", "k"), 3);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
    c.Remove("k");
    c.Remove("k");
    EXPECT_TRUE(c.ExistKey("k"));
    c.Remove("k");
    EXPECT_FALSE(c.ExistKey("k"));
    EXPECT_EQ(c.Count(), 0);
}

// Mixed adds (at the end, before, after), removals, item changes and re-keying against a plain model;
// after every step keys, items, tags, positions and the red-black invariants must hold.
TEST(StringCollection, RandomOperationsMatchModel) {
    struct Entry {
        std::string key;
        std::string item;
        std::int32_t tag;
    };
    const auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return s;
    };
    std::mt19937 random(20240611);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    Strings pool;
    // 3000 keys of one to six characters drawn from eight letters repeat often and often differ
    // only in case, so duplicate rejections and case-insensitive matches come up throughout the
    // run.
    for (int i = 0; i < 3000; ++i) {
        std::string k;
        const std::size_t len = 1 + pick(6);
        for (std::size_t j = 0; j < len; ++j)
            k += "abcdABCD"[pick(8)];
        pool.push_back(k);
    }

    StringCollection c;
    // Starting with 8 slots forces many growth steps during the run.
    c.Init(8, 1.5f);
    std::vector<Entry> model;
    // A linear, case-insensitive search of the model that returns the 1-based position, or 0 when
    // the key is absent.
    const auto find = [&](const std::string& key) -> std::int64_t {
        for (std::size_t i = 0; i < model.size(); ++i)
            if (lower(model[i].key) == lower(key)) return static_cast<std::int64_t>(i) + 1;
        return 0;
    };
    // A target by key (present or not) or by position (sometimes out of range); 0 when none is found.
    const auto target = [&](KeyOrPosition& arg) -> std::int64_t {
        if (pick(2) == 0) {
            // Mostly a key that is there, spelt in upper case now and then.
            std::string key = pool[pick(pool.size())];
            if (!model.empty() && pick(5) != 0) key = model[pick(model.size())].key;
            if (pick(4) == 0) std::transform(key.begin(), key.end(), key.begin(), ::toupper);
            arg = key;
            return find(key);
        }
        // Positions run from 0 to size + 1, so either end is sometimes out of range and has to
        // count as not found.
        const auto p = static_cast<std::int64_t>(pick(model.size() + 2));
        arg = p;
        return p >= 1 && p <= static_cast<std::int64_t>(model.size()) ? p : 0;
    };

    for (int step = 0; step < 5000; ++step) {
        SCOPED_TRACE(step);
        // Out of every 100 picks: 55 adds, 25 removals, 10 value changes and 10 re-keys.
        const std::size_t op = pick(100);
        const std::string key = pool[pick(pool.size())];
        const std::string item = "i" + std::to_string(step);
        const auto tag = static_cast<std::int32_t>(step);
        if (op < 55) {
            StringCollection::AddOptions options{.tag = tag};
            // at is the expected 1-based position of the new entry. It is the end by default, the
            // target for before, and one past the target for after; 0 means the target is missing.
            std::int64_t at = static_cast<std::int64_t>(model.size()) + 1;
            const std::size_t where = pick(3);
            KeyOrPosition arg = 0;
            if (where == 1) {
                at = target(arg);
                options.before = arg;
            } else if (where == 2) {
                at = target(arg);
                if (at) ++at;
                options.after = arg;
            }
            const std::int32_t node = c.Add(item, key, options);
            // A key already in the model, or a missing target, must make Add return 0 and change
            // nothing.
            if (find(key) || at == 0) {
                ASSERT_EQ(node, 0);
            } else {
                ASSERT_GT(node, 0);
                model.insert(model.begin() + (at - 1), Entry{key, item, tag});
            }
        } else if (op < 80) {
            KeyOrPosition arg = 0;
            const std::int64_t at = target(arg);
            c.Remove(arg);
            if (at) model.erase(model.begin() + (at - 1));
        } else if (op < 90) {
            KeyOrPosition arg = 0;
            const std::int64_t at = target(arg);
            // ChangeValues is only called on a present target, because it throws on a miss even
            // with RaiseError off.
            if (at) {
                c.ChangeValues(arg, item, tag);
                model[at - 1].item = item;
                model[at - 1].tag = tag;
            }
        } else if (!model.empty()) {
            const auto at = static_cast<std::int32_t>(pick(model.size()) + 1);
            const std::int64_t holder = find(key);
            // Re-keying to a key that another entry holds throws. Giving an entry its own key
            // again, in any spelling, is allowed.
            if (holder && holder != at) {
                EXPECT_THROW(c.setKey(at, key), NumberedError);
            } else {
                c.setKey(at, key);
                model[at - 1].key = key;
            }
        }

        ASSERT_EQ(c.Count(), static_cast<std::int32_t>(model.size()));
        for (std::size_t i = 0; i < model.size(); ++i) {
            const auto p = static_cast<std::int32_t>(i + 1);
            ASSERT_EQ(c.Key(p), model[i].key);
            ASSERT_EQ(c.Item(p), model[i].item);
            ASSERT_EQ(c.Tag(p), model[i].tag);
            ASSERT_EQ(c.Item(model[i].key), model[i].item);
        }
        // Every 25 steps, each pool key's presence is compared case-insensitively with the model.
        if (step % 25 == 0) {
            std::set<std::string> present;
            for (const auto& e : model)
                present.insert(lower(e.key));
            for (const auto& k : pool)
                ASSERT_EQ(c.ExistKey(k), present.count(lower(k)) == 1) << k;
        }
        ASSERT_EQ(StringCollectionInspector::checkTree(c), "");
    }

    // Keys added in ascending order, the classic way to unbalance a plain search tree.
    c.Clear();
    // Equal-length numeric strings make string order equal number order, so each add lands at the
    // far right. checkTree's depth bound fails unless the tree rebalances.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_GT(c.Add("v", std::to_string(10000 + i)), 0);
    }
    EXPECT_EQ(StringCollectionInspector::checkTree(c), "");
}

TEST(CStringCollectionNodePool, HandsOutInOrderAndReusesLastFreedFirst) {
    SlotPool pool;
    pool.Init(3, 1.5f);
    EXPECT_EQ(pool.Alloc(), 1);
    EXPECT_EQ(pool.Alloc(), 2);
    EXPECT_EQ(pool.Alloc(), 3);
    EXPECT_EQ(pool.Alloc(), 4); // grown to 1..4: nearest(4.5) rounds to even
    EXPECT_EQ(pool.Alloc(), 5); // grown to 1..6
    // Freeing is last in, first out: after freeing 2 and then 4, Alloc returns 4, then 2, then 6,
    // the one slot of the six not yet handed out.
    pool.Free(2);
    pool.Free(4);
    pool.Free(0);  // ignored
    pool.Free(99); // ignored
    EXPECT_EQ(pool.Alloc(), 4);
    EXPECT_EQ(pool.Alloc(), 2);
    EXPECT_EQ(pool.Alloc(), 6);

    // Init resets the pool, and even a size of 0 hands out slot 1 and then grows.
    pool.Init(0, 1.5f);
    EXPECT_EQ(pool.Alloc(), 1);
    EXPECT_EQ(pool.Alloc(), 2);
}

} // namespace
