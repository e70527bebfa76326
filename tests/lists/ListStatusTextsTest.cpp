// Status texts of the lists: row counts, the file list's total in its unit, and the selection part.
#include "lists/ListStatusTexts.h"

#include <gtest/gtest.h>

namespace {

FileRow fileOf(std::int64_t size) {
    FileRow r;
    r.name = "f" + std::to_string(size);
    r.size = size;
    return r;
}

TEST(ListStatusTexts, FileListTotalAndSelection) {
    EXPECT_EQ(fileListStatusText(0, 0, 2), "0 Datei(en) mit insgesamt 0.00 MB");

    ListTable<FileRow> list;
    for (std::int64_t s : {1000, 2000, 3000})
        list.add(fileOf(s));
    const ListSelection all = selectionOf(list, {2, 0, 1, 9}); // 9 is no row
    EXPECT_EQ(all.count, 3u);
    EXPECT_EQ(all.sizeSum, 6000);
    EXPECT_EQ(fileListStatusText(3, 6000, 0, all),
              "3 Datei(en) mit insgesamt 6,000 Bytes / 3 ausgewählte Datei(en) mit 6,000 Bytes");

    // A unit the total cannot show leaves it empty; the selection picks its unit by size.
    EXPECT_EQ(fileListStatusText(3, 6000, 4, selectionOf(list, {1})),
              "3 Datei(en) mit insgesamt  / 1 ausgewählte Datei(en) mit 1.95 KB");
}

TEST(ListStatusTexts, OtherLists) {
    EXPECT_EQ(topListStatusText(5, 2), "5 Datei(en)");
    EXPECT_EQ(hardlinkListStatusText(2, 0, {2, 10}), "2 Datei(en) / 2 ausgewählte Datei(en) mit 10 Bytes");
    EXPECT_EQ(junctionListStatusText(1), "1 Link(s)");
    EXPECT_EQ(selectionStatusText({0, 0}, 2), "0 ausgewählte Datei(en) mit 0.00 MB");
}

} // namespace
