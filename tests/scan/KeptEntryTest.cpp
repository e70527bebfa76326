#include "scan/KeptEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

ListedEntry entryOf(EntryKind kind, std::int64_t size, std::uint64_t ino) {
    ListedEntry e;
    e.info.kind = kind;
    e.info.size = size;
    e.info.dev = 0x0000FFFF00000801ULL; // a device number with bits in its upper half
    e.info.ino = ino;
    e.info.nlink = 1;
    if (kind != EntryKind::File) e.folderKey = {e.info.dev, ino};
    return e;
}

void expectSame(const ListedEntry& a, const ListedEntry& b) {
    const FileTime* at[] = {&a.info.writeTime, &a.info.birthTime, &a.info.accessTime};
    const FileTime* bt[] = {&b.info.writeTime, &b.info.birthTime, &b.info.accessTime};
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(at[t]->seconds, bt[t]->seconds) << "time " << t;
        EXPECT_EQ(at[t]->nanoseconds, bt[t]->nanoseconds) << "time " << t;
        EXPECT_EQ(at[t]->valid, bt[t]->valid) << "time " << t;
    }
    EXPECT_EQ(a.info.kind, b.info.kind);
    EXPECT_EQ(a.info.size, b.info.size);
    EXPECT_EQ(a.info.attributes, b.info.attributes);
    EXPECT_EQ(a.info.dev, b.info.dev);
    EXPECT_EQ(a.info.ino, b.info.ino);
    EXPECT_EQ(a.info.nlink, b.info.nlink);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.folderKey, b.folderKey);
}

} // namespace

// Every fact of an entry comes back as it was described, whatever was handed out before into the
// same record: the largest and negative numbers, times kept and not kept (also the epoch and times
// before it), every attribute bit, and folder links among other entries, each with its own text
// and the key of the folder it leads to (which is not its own).
TEST(KeptEntry, EveryFactComesBackAsDescribed) {
    std::vector<ListedEntry> cases;
    ListedEntry file = entryOf(EntryKind::File, std::numeric_limits<std::int64_t>::max(), 7);
    file.info.writeTime = {1'700'000'000, 999'999'999, true};
    file.info.birthTime = {0, 0, false};
    file.info.accessTime = {-86'400, 1, true};
    file.info.attributes = AttrReadOnly | AttrHidden | AttrSparse | AttrCompressed | AttrEncrypted;
    file.info.nlink = std::numeric_limits<std::uint32_t>::max();
    cases.push_back(file);
    ListedEntry folder = entryOf(EntryKind::Folder, 4096, std::numeric_limits<std::uint64_t>::max());
    folder.info.attributes = AttrDirectory;
    folder.info.birthTime = {1'600'000'000, 5, true};
    cases.push_back(folder);
    ListedEntry mount = entryOf(EntryKind::MountPoint, 0, 2);
    mount.info.attributes = AttrDirectory | AttrReparse;
    cases.push_back(mount);
    ListedEntry link = entryOf(EntryKind::FolderLink, 41, 99);
    link.info.attributes = AttrDirectory | AttrReparse | AttrHidden;
    link.target = "../a folder whose name is far too long to be held inside the string itself/";
    link.folderKey = {12, 34};
    cases.push_back(link);
    cases.push_back(entryOf(EntryKind::File, -1, 8));
    ListedEntry other = link;
    other.target = "/";
    other.folderKey = {56, 78};
    cases.push_back(other);

    std::vector<KeptEntry> kept(cases.size());
    std::vector<KeptLink> links;
    for (std::size_t i = 0; i < cases.size(); ++i)
        keepEntry(cases[i], kept[i], links);
    EXPECT_EQ(links.size(), 2u) << "only folder links keep anything beside their entry";

    ListedEntry out = link; // what was handed out before
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const KeptLink* keptLink = keptLinkOf(kept[i], links);
        EXPECT_EQ(keptFolderKey(kept[i], keptLink), cases[i].folderKey);
        restoreEntry(kept[i], keptLink, out);
        expectSame(out, cases[i]);
    }
}

// Plain files are passed run by run, with the count and the sum a walk taking them one by one
// would reach: a run ends at every entry the walk must take itself (a folder, a folder link, a file
// of several links, one of a size that is no size, one that could not be described) and at the end
// of what was described together; a walk that stands inside a run passes nothing. Sums past the
// largest size stay there and say so. Only the entries outside runs are kept, each found again by
// its number; without runs every entry is.
TEST(KeptEntry, PlainFilesArePassedRunByRun) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Listed {
        EntryKind kind;
        std::int64_t size;
        std::uint32_t nlink;
        bool described;
    };
    const std::vector<Listed> listed = {
        {EntryKind::File, 10, 1, true},       // 0: run [0, 2)
        {EntryKind::File, 5, 0, true},        // 1  (a file system that counts no links)
        {EntryKind::Folder, 4096, 2, true},   // 2
        {EntryKind::File, 1, 2, true},        // 3  hard-linked
        {EntryKind::File, kMax - 1, 1, true}, // 4: run [4, 6), saturated
        {EntryKind::File, 2, 1, true},        // 5  the end of the first piece
        {EntryKind::File, 0, 1, true},        // 6: run [6, 7)
        {EntryKind::FolderLink, 3, 1, true},  // 7
        {EntryKind::File, 7, 1, false},       // 8  vanished
        {EntryKind::File, -1, 1, true},       // 9  no size
        {EntryKind::MountPoint, 0, 1, true},  // 10
        {EntryKind::File, 100, 1, true},      // 11: run [11, 12)
    };
    // As two pieces described apart, entries 0-5 and 6-11, the second numbered from 6.
    struct Kept {
        std::vector<KeptEntry> entries;
        std::vector<std::uint8_t> described;
        std::vector<PlainRun> runs;
    } pieces[2], whole;
    std::vector<KeptLink> links;
    for (std::uint32_t p = 0; p < 2; ++p) {
        EntryKeeper keeper(pieces[p].entries, pieces[p].described, &pieces[p].runs, 6 * p);
        for (std::size_t i = 6 * p; i < 6 * p + 6; ++i) {
            ListedEntry e = entryOf(listed[i].kind, listed[i].size, i);
            e.info.nlink = listed[i].nlink;
            KeptEntry kept;
            keepEntry(e, kept, links);
            keeper.add(listed[i].described ? &kept : nullptr);
        }
    }
    EXPECT_EQ(pieces[0].entries.size() + pieces[1].entries.size(), 6u); // 2, 3, 7, 8, 9, 10
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const Kept& piece = pieces[i / 6];
        const std::size_t at = keptPlace(piece.runs, i / 6 * 6, i, piece.entries.size());
        const bool inRun = (i <= 1) || (i >= 4 && i <= 6) || i == 11;
        ASSERT_EQ(at == SIZE_MAX, inRun);
        if (inRun) continue;
        EXPECT_EQ(piece.described[at] != 0, listed[i].described);
        if (listed[i].described) {
            EXPECT_EQ(piece.entries[at].ino, i);
        }
    }
    {
        EntryKeeper keeper(whole.entries, whole.described, nullptr, 0);
        for (std::size_t i = 0; i < listed.size(); ++i) {
            KeptEntry kept;
            keepEntry(entryOf(listed[i].kind, listed[i].size, i), kept, links);
            keeper.add(&kept);
        }
        ASSERT_EQ(whole.entries.size(), listed.size());
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(keptPlace(whole.runs, 0, i, whole.entries.size()), i);
    }
    std::vector<PlainRun> runs = pieces[0].runs;
    runs.insert(runs.end(), pieces[1].runs.begin(), pieces[1].runs.end());

    struct Pass {
        std::size_t from, to;
        std::int64_t count, size;
        bool saturated;
    } passes[] = {
        {0, 2, 2, 15, false},    {1, 1, 0, 0, false},   {2, 2, 0, 0, false}, {3, 3, 0, 0, false},
        {4, 6, 2, kMax, true},   {6, 7, 1, 0, false},   {7, 7, 0, 0, false}, {8, 8, 0, 0, false},
        {11, 12, 1, 100, false}, {12, 12, 0, 0, false},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE("from " + std::to_string(p.from));
        PlainFiles sum;
        EXPECT_EQ(passPlainRun(runs, p.from, sum), p.to);
        EXPECT_EQ(sum.count, p.count);
        EXPECT_EQ(sum.size, p.size);
        EXPECT_EQ(sum.saturated, p.saturated);
    }
    // Added to what was passed before: the sum saturates as a walk's would.
    PlainFiles sum{.count = 3, .size = 5, .saturated = false};
    EXPECT_EQ(passPlainRun(runs, 4, sum), 6u);
    EXPECT_EQ(sum.count, 5);
    EXPECT_EQ(sum.size, kMax);
    EXPECT_TRUE(sum.saturated);
}
