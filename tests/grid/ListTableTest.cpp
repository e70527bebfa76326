#include "grid/ListTable.h"
#include "grid/ListRows.h"

#include <gtest/gtest.h>

namespace {

FileRow file(std::string name, std::int64_t size) {
    FileRow r;
    r.name = std::move(name);
    r.size = size;
    return r;
}

std::vector<std::string> names(const ListTable<FileRow>& t) {
    std::vector<std::string> out;
    for (const auto& r : t.rows())
        out.push_back(r.name);
    return out;
}

TEST(ListTable, SortsStablyByKeyTypeAndDirection) {
    ListTable<FileRow> t;
    t.add(file("b.txt", 5));
    t.add(file("A.txt", 7));
    t.add(file("c.txt", 5));
    t.add(file("a10", 0));
    t.setSortDefinition({"size", SortType::Numeric, 1});
    t.sort();
    EXPECT_EQ(names(t), (std::vector<std::string>{"A.txt", "b.txt", "c.txt", "a10"}));
    t.sortBy({"", SortType::Text, 0});
    EXPECT_EQ(names(t), (std::vector<std::string>{"A.txt", "a10", "b.txt", "c.txt"}));
    t.sortBy({"ext", SortType::Text, 1});
    EXPECT_EQ(names(t), (std::vector<std::string>{"A.txt", "b.txt", "c.txt", "a10"}));
}

TEST(ListTable, DerivedCells) {
    FileRow r = file("Archive.tar.GZ", 1536);
    r.attributes = 0x2 | 0x1;
    EXPECT_EQ(r.cell("ext"), CellValue("GZ"));
    EXPECT_EQ(r.cell("attr"), CellValue("HR"));
    EXPECT_DOUBLE_EQ(r.cell("sizeK").number(), 1.5);
    EXPECT_TRUE(r.cell("type").isEmpty());
    EXPECT_TRUE(r.cell("dateE").isEmpty()); // no birth time known
    JunctionRow j{"/a/link", "../b", 0, 26};
    EXPECT_EQ(j.cell(""), CellValue("/a/link"));
    EXPECT_EQ(j.cell("type"), CellValue(0));
}

TEST(ListTable, TruncateFindAndRemove) {
    ListTable<FileRow> t;
    for (int i = 0; i < 5; ++i)
        t.add(file("f" + std::to_string(i), i));
    t.truncate(3);
    EXPECT_EQ(t.size(), 3u);
    t.removeAt(1);
    EXPECT_EQ(names(t), (std::vector<std::string>{"f0", "f2"}));
    EXPECT_EQ(t.find("F2", 0, 10), 1);
    EXPECT_EQ(t.find("f0", 1, 10), -1);
    t.removeAt(7); // out of range: nothing happens
    EXPECT_EQ(t.size(), 2u);
}

} // namespace
