/*
 * Exercises SerialDirectoryReader on real temporary trees: the byte order of a listing, entries
 * removed after the listing, errno values from failed opens, folder links with their targets and
 * identity keys, and deep walks that stay within a descriptor limit. Each test opens a root with
 * openRoot, enters a folder with openChild using an entry copy and a path ending in "/", and
 * climbs back with close. The names helper reads whichever folder is current through the
 * DirectoryReader interface.
 */
#include "scan/SerialDirectoryReader.h"

#include "foundation/files/EntryStat.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Skips indices whose entry comes back null, so an entry removed since the listing shortens the
// result instead of failing the test.
std::vector<std::string> names(DirectoryReader& reader) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < reader.entryCount(); ++i)
        if (const ListedEntry* e = reader.entry(i)) out.push_back(e->info.name);
    return out;
}

TEST(SerialDirectoryReader, ListsInByteOrderAndSkipsVanishedEntries) {
    TempTree t;
    for (const char* n : {"b", "B", "a", ".hidden", "\xC3\xA4", "a b", "Z"})
        t.writeFile(n, 1);
    SerialDirectoryReader reader;
    reader.openRoot(t.root() + "/");
    EXPECT_EQ(reader.error(), 0);
    // Plain byte order: "." sorts before uppercase, uppercase before lowercase, "a" before "a b",
    // and the non-ASCII name comes last.
    EXPECT_EQ(names(reader), (std::vector<std::string>{".hidden", "B", "Z", "a", "a b", "b", "\xC3\xA4"}));

    ASSERT_EQ(::unlink(t.path("a").c_str()), 0);
    // Index 3 was "a" in the listing; the other indices keep their positions, so index 4 is still
    // "a b".
    EXPECT_EQ(reader.entry(3), nullptr) << "gone since the listing";
    EXPECT_EQ(reader.error(), 0) << "a vanished entry is no error";
    EXPECT_EQ(reader.entry(4)->info.name, "a b");
    reader.close();
    EXPECT_EQ(reader.depth(), 0u);
}

TEST(SerialDirectoryReader, OpenFailuresGiveErrno) {
    TempTree t;
    t.writeFile("file", 1);
    SerialDirectoryReader reader;
    reader.openRoot(t.path("missing") + "/");
    EXPECT_EQ(reader.error(), ENOENT);
    EXPECT_EQ(reader.entryCount(), 0u);
    reader.close();
    reader.openRoot(t.path("file") + "/");
    EXPECT_EQ(reader.error(), ENOTDIR);
    reader.close();
}

TEST(SerialDirectoryReader, FolderLinksCarryTheirTargetAndItsIdentity) {
    TempTree t;
    t.writeFile("real/x", 1);
    t.symlink("real", "link");
    SerialDirectoryReader reader;
    reader.openRoot(t.root() + "/");
    const ListedEntry* link = reader.entry(0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->info.kind, EntryKind::FolderLink);
    EXPECT_EQ(link->target, "real");
    const ListedEntry copy = *link;
    const ListedEntry* real = reader.entry(1);
    EXPECT_EQ(real->info.kind, EntryKind::Folder);
    // A link to a folder carries its target's folderKey, so the link and "real" match.
    EXPECT_EQ(copy.folderKey, real->folderKey);

    reader.openChild(0, copy, t.path("link") + "/");
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(names(reader), (std::vector<std::string>{"x"}));
    EXPECT_EQ(reader.folderKey(), copy.folderKey);
    reader.close();
    // A second close after the root is closed is exercised as well.
    reader.close();
}

TEST(SerialDirectoryReader, DeepWalksKeepFewDescriptorsAndReopenOnTheWayBack) {
    TempTree t;
    std::string rel;
    // The depth is three times the descriptor limit, so the walk must give up descriptors going
    // down and reopen folders on the way back.
    const int depth = 3 * static_cast<int>(SerialDirectoryReader::kMaxOpenFolders);
    for (int i = 0; i < depth; ++i) {
        rel += "d/";
        t.writeFile(rel + "f", 1);
    }
    SerialDirectoryReader reader;
    std::string path = t.root() + "/";
    reader.openRoot(path);
    for (int i = 0; i < depth; ++i) {
        // Entry 0 is always "d", since "d" sorts before "f". The root holds only "d", and each
        // level below it holds "d" and "f".
        ASSERT_EQ(names(reader).size(), i == 0 ? 1u : 2u);
        const ListedEntry d = *reader.entry(0);
        path += "d/";
        reader.openChild(0, d, path);
        ASSERT_EQ(reader.error(), 0) << i;
        ASSERT_LE(reader.openDescriptors(), SerialDirectoryReader::kMaxOpenFolders);
    }
    for (int i = depth; i > 0; --i) {
        reader.close();
        // After the close at step i the reader is at level i-1, and i == 1 means the root, which
        // holds only "d".
        ASSERT_EQ(names(reader).size(), i == 1 ? 1u : 2u) << "level " << i - 1 << " read again";
        ASSERT_EQ(reader.error(), 0);
    }
    reader.close();
    EXPECT_EQ(reader.openDescriptors(), 0u);
}

} // namespace
