// Finding in the lists: where a search starts, the wrap to row 0, and the keyed cell searched
// besides the row text.
#include "lists/ListFind.h"

#include "grid/ListRows.h"

#include <gtest/gtest.h>

namespace {

ListTable<FileRow> filesNamed(std::initializer_list<const char*> names) {
    ListTable<FileRow> list;
    for (const char* n : names) {
        FileRow r;
        r.name = n;
        r.path = "/data/";
        list.add(std::move(r));
    }
    return list;
}

struct Case {
    const char* what;
    long reference;
    const char* text;
    long expected;
};

TEST(ListFind, StartRowAndWrap) {
    const ListTable<FileRow> list = filesNamed({"apple", "banana", "cherry", "apricot", "date"});
    const Case cases[] = {
        {"no current row starts at row 1", -1, "ap", 3},
        {"row 0 only in the second pass", -1, "apple", 0},
        {"after the current row", 0, "AN", 1},
        {"wraps to row 0 after the last hit", 3, "ap", 0},
        {"the last row current: one pass from 0", 4, "ap", 0},
        {"the current row itself is found last", 2, "cherry", 2},
        {"no match", 1, "zzz", -1},
        {"an empty text finds nothing", 1, "", -1},
        {"a reference past the end starts at 0", 99, "date", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findNextRow(list, c.reference, c.text), c.expected) << c.what;
    EXPECT_EQ(findNextRow(ListTable<FileRow>{}, -1, "a"), -1);
}

TEST(ListFind, SearchingAgainMovesOnAndWraps) {
    const ListTable<FileRow> list = filesNamed({"a1", "b", "a2", "c", "a3"});
    long at = -1;
    std::vector<long> hits;
    for (int i = 0; i < 5; ++i)
        hits.push_back(at = findNextRow(list, at, "a"));
    EXPECT_EQ(hits, (std::vector<long>{2, 4, 0, 2, 4}));
}

TEST(ListFind, KeyedCellBesidesTheText) {
    ListTable<JunctionRow> links;
    const std::pair<const char*, const char*> rows[] = {
        {"/m/one", "/t/one"},    {"/m/two", "/t/two"},   {"/m/three", "/t/three"},
        {"/m/four", "/x/match"}, {"/m/five", "/t/five"}, {"/m/match", "/t/six"},
    };
    for (const auto& [path, target] : rows)
        links.add(JunctionRow{path, target, 0, -1});
    // Start 2: the target of row 3 comes before the path of row 5.
    EXPECT_EQ(findNextRow(links, 1, "match", "target"), 3);
    // Without the cell only the path counts.
    EXPECT_EQ(findNextRow(links, 1, "match"), 5);
    // A target alone is found, also in the second pass.
    EXPECT_EQ(findNextRow(links, 4, "/x/", "target"), 3);

    ListTable<FileRow> hardlinks = filesNamed({"a.bin", "b.bin", "c.bin"});
    hardlinks.modify(2, [](FileRow& r) { r.path = "/backup/old/"; });
    EXPECT_EQ(findNextRow(hardlinks, 0, "OLD", "path"), 2);
    EXPECT_EQ(findNextRow(hardlinks, 0, "a.bin", "path"), 0);
}

} // namespace
