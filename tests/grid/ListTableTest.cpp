/*
 * Checks ListTable<FileRow>, which holds rows and sorts them stably by a SortDefinition of key,
 * type and direction; an empty key with Text sorts by the name, ignoring case. The pair-by-pair
 * test pins every key, type and direction to a plain std::stable_sort built on compareTextNoCase
 * or compareCells. Other tests cover derived cells such as ext, attr and sizeK, search and removal
 * by position, and fileRowFrom, which fills a row from an EntryInfo.
 */
#include "grid/ListTable.h"
#include "grid/ListRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    // Size descending: 7 first, then b.txt and c.txt tied at 5 in insertion order, then 0.
    EXPECT_EQ(names(t), (std::vector<std::string>{"A.txt", "b.txt", "c.txt", "a10"}));
    t.sortBy({"", SortType::Text, 0});
    // With case ignored, 'A.txt' comes before 'a10' because '.' sorts before '1'.
    EXPECT_EQ(names(t), (std::vector<std::string>{"A.txt", "a10", "b.txt", "c.txt"}));
    t.sortBy({"ext", SortType::Text, 1});
    // Extension descending: the three 'txt' rows keep their previous order, and a10, which has no
    // extension, comes last.
    EXPECT_EQ(names(t), (std::vector<std::string>{"A.txt", "b.txt", "c.txt", "a10"}));
}

// Names that share a long beginning sort by the whole name, by the row's text and by a cell alike.
TEST(ListTable, NamesThatShareALongBeginningSortByTheWholeName) {
    const std::vector<std::string> ascending = {"Projects-202", "projects-2022", "Projects-2022-old",
                                                "Projects-2023", "PROJECTS-2024"};
    // Key '' sorts by the row's name and 'path' by the cell '/data/' plus the name; both must give
    // the same order, with a shorter name ahead of any longer one that begins with it.
    for (const char* key : {"", "path"}) {
        for (const int direction : {0, 1}) {
            SCOPED_TRACE(std::string("key \"") + key + "\", direction " + std::to_string(direction));
            ListTable<FileRow> t;
            for (const char* name :
                 {"Projects-2023", "PROJECTS-2024", "projects-2022", "Projects-202", "Projects-2022-old"}) {
                FileRow row = file(name, 1);
                row.path = "/data/" + row.name;
                t.add(std::move(row));
            }
            t.sortBy({key, SortType::Text, direction});
            std::vector<std::string> want = ascending;
            // Descending is the exact reverse here, because no two of these names tie once case is
            // ignored.
            if (direction == 1) std::reverse(want.begin(), want.end());
            EXPECT_EQ(names(t), want);
        }
    }
}

// A date column sorts by the date shown: times beyond the date range (the years 10684 and -2)
// show 9 February 2070, 20:59:59 and sort there, between 2023 and 2071.
TEST(ListTable, DatesSortAsShown) {
    ListTable<FileRow> t;
    for (auto [name, seconds] : {std::pair<const char*, std::int64_t>{"2071", 3200000000},
                                 {"10684", 275000000000},
                                 {"2023", 1700000000},
                                 {"-2", -62200000000}}) {
        FileRow r = file(name, 1);
        r.writeTime = FileTime{seconds, 0, true};
        t.add(std::move(r));
    }
    t.sortBy({"date", SortType::Numeric, 0});
    // The years 10684 and -2 tie at the shown 2070 date and keep their insertion order in both
    // directions, which is why the descending order is not the reverse of the ascending one.
    EXPECT_EQ(names(t), (std::vector<std::string>{"2023", "10684", "-2", "2071"}));
    t.sortBy({"date", SortType::Numeric, 1});
    EXPECT_EQ(names(t), (std::vector<std::string>{"2071", "10684", "-2", "2023"}));
}

// Rows that tie, mix numbers with texts, and lack cells: every key, type and direction must give the
// order of a plain stable sort that compares the cells one pair at a time.
TEST(ListTable, SortGivesTheOrderOfComparingCellsPairByPair) {
    const char* names[] = {"10 b.TXT", "9", "abc", "10 a.txt", "", "1e3.gz", "ABC", "-2.5", "9", "z.Gz"};
    const char* types[] = {"", "Text", "10", "", "9.5", "text", "", "abc", "10", "Zip"};
    std::vector<FileRow> rows;
    // Forty rows cycle through ten names, so names repeat and tie; sizes run from 0 to 4000 in
    // steps of 1000, and rows whose i is divisible by 6 get no write time.
    for (int i = 0; i < 40; ++i) {
        FileRow r = file(names[i % 10], (i * 7919) % 5 * 1000);
        r.type = types[(i * 3) % 10];
        r.id = std::to_string((i * 31) % 11);
        r.links = static_cast<std::uint32_t>(i % 3);
        r.path = i % 4 ? "/a/" : "/B/";
        r.picture = static_cast<std::int16_t>(i); // tells the rows apart
        if (i % 6) r.writeTime = FileTime{(i * 104729) % 7 * 86400, 0, true};
        rows.push_back(std::move(r));
    }
    for (const char* key :
         {"", "size", "sizeK", "type", "ext", "id", "links", "date", "path", "attr", "nokey"})
        for (SortType type : {SortType::Text, SortType::Numeric})
            for (int direction : {0, 1}) {
                const SortDefinition def{key, type, direction};
                std::vector<FileRow> expected = rows;
                std::stable_sort(expected.begin(), expected.end(), [&](const FileRow& a, const FileRow& b) {
                    const int c = def.key.empty() && type == SortType::Text
                                      ? compareTextNoCase(a.name, b.name)
                                      : compareCells(a.cell(def.key), b.cell(def.key), type);
                    // Ties return false in both directions, so the reference keeps rows that
                    // compare equal in their original order even when sorting descending.
                    return direction == 1 ? c > 0 : c < 0;
                });
                ListTable<FileRow> t;
                for (const FileRow& r : rows)
                    t.add(r);
                t.sortBy(def);
                std::vector<int> got, want;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    got.push_back(t.at(i).picture);
                    want.push_back(expected[i].picture);
                }
                EXPECT_EQ(got, want) << "key '" << key << "' type " << static_cast<int>(type) << " direction "
                                     << direction;
            }
}

TEST(ListTable, DerivedCells) {
    FileRow r = file("Archive.tar.GZ", 1536);
    r.attributes = 0x2 | 0x1;
    // ext is the text after the last dot, with its case kept.
    EXPECT_EQ(r.cell("ext"), CellValue("GZ"));
    EXPECT_EQ(r.cell("attr"), CellValue("HR"));
    // 1536 / 1024 = 1.5.
    EXPECT_DOUBLE_EQ(r.cell("sizeK").number(), 1.5);
    EXPECT_TRUE(r.cell("type").isEmpty());
    EXPECT_TRUE(r.cell("dateE").isEmpty()); // no birth time known
    JunctionRow j{"/a/link", "../b", 0, 26};
    // A JunctionRow shows its link path as its name cell.
    EXPECT_EQ(j.cell(""), CellValue("/a/link"));
    EXPECT_EQ(j.cell("type"), CellValue(0));
}

TEST(ListTable, FindAndRemove) {
    ListTable<FileRow> t;
    for (int i = 0; i < 3; ++i)
        t.add(file("f" + std::to_string(i), i));
    EXPECT_EQ(t.size(), 3u);
    // Removing position 1 drops f1 and closes the gap.
    t.removeAt(1);
    EXPECT_EQ(names(t), (std::vector<std::string>{"f0", "f2"}));
    // find ignores case and starts at the given position, so from 1 it cannot find 'f0' at
    // position 0.
    EXPECT_EQ(t.find("F2", 0, 10), 1);
    EXPECT_EQ(t.find("f0", 1, 10), -1);
    t.removeAt(7); // out of range: nothing happens
    EXPECT_EQ(t.size(), 2u);
}

} // namespace

TEST(FileRowTest, RowFromEntryShowsWhatWasRead) {
    EntryInfo info;
    info.name = "report.pdf";
    info.kind = EntryKind::File;
    info.size = 2048;
    info.writeTime = {1000, 1, true};
    info.birthTime = {2000, 2, true};
    info.accessTime = {3000, 3, true};
    info.attributes = AttrReadOnly | AttrHidden;
    info.dev = 7;
    info.ino = 42;
    info.nlink = 3;
    const FileRow row = fileRowFrom(info);
    EXPECT_EQ(row.cell("").text(), "report.pdf");
    EXPECT_EQ(row.cell("size").integer(), 2048);
    // date, dateE and dateZ read the write, birth and access times, nanoseconds included.
    EXPECT_EQ(row.cell("date").time().seconds, 1000);
    EXPECT_EQ(row.cell("dateE").time().seconds, 2000);
    EXPECT_EQ(row.cell("dateZ").time().seconds, 3000);
    EXPECT_EQ(row.cell("dateZ").time().nanoseconds, 3u);
    EXPECT_EQ(row.cell("attr"), CellValue("HR"));
    EXPECT_EQ(row.dev, 7u);
    EXPECT_EQ(row.ino, 42u);
    // Left to the caller: the folder, the type name and the hard-link list's fields.
    EXPECT_TRUE(row.path.empty());
    EXPECT_TRUE(row.type.empty());
    EXPECT_EQ(row.links, 0u);
    EXPECT_TRUE(row.id.empty());
}
