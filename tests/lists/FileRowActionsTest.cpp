// Deleting, renaming and grouping the files of the lists, on real files: the walk from the last
// selected row to the first with one file that stays, the trash, links deleted as links, the
// other lists following a deletion or a rename, and the shading of the hard-link groups.
#include "lists/FileRowActions.h"

#include "foundation/desktop/LinkInfo.h"
#include "foundation/desktop/Trash.h"
#include "foundation/files/EntryStat.h"
#include "foundation/files/UniqueFd.h"
#include "foundation/settings/Translation.h"
#include "support/DiskImage.h"
#include "support/ScopedEnvironment.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

FileRow rowOf(const std::string& name, const std::string& folder = {}) {
    FileRow r;
    r.name = name;
    r.path = folder;
    return r;
}

std::vector<std::string> names(const ListTable<FileRow>& list) {
    std::vector<std::string> out;
    for (const FileRow& r : list.rows())
        out.push_back(r.name);
    return out;
}

// The rows' files named as the question before the deletion names them, then deleted.
SelectionDeletion deleteRows(ListTable<FileRow>& list, const std::vector<int>& rows,
                             const std::string& folder, const ScannedRoots& roots, bool toTrash,
                             const std::function<void(const std::string&)>& onFailure) {
    return deleteNamedFiles(list, nameFileRows(list, rows, folder), folder, roots, toTrash, onFailure);
}

// A row of the hard-link list as the scan makes it: link count and identity from the file.
FileRow hardlinkRow(const std::string& full) {
    FileRow r = rowOf(full.substr(full.rfind('/') + 1), full.substr(0, full.rfind('/') + 1));
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0) {
        r.links = static_cast<std::uint32_t>(st.st_nlink);
        r.id = hardlinkIdentity(st.st_ino);
    }
    return r;
}

TEST(FileRowActions, DeletesFromTheLastSelectedRowUpAndKeepsTheOneThatStays) {
    TempTree data{TempTree::ProgramDataFolder};
    TempTree t;
    t.writeFile("a.bin", 10);
    t.makeFolder("b.bin/inner"); // a folder where the row shows a file: refused
    t.writeFile("c.bin", 30);
    t.writeFile("d.bin", 40);
    t.writeFile("target.txt", 5);
    t.symlink("target.txt", "link.txt");
    const std::string folder = t.root() + "/";

    ListTable<FileRow> list;
    for (const char* n : {"a.bin", "b.bin", "c.bin", "d.bin", "link.txt"})
        list.add(rowOf(n));
    std::vector<std::string> shown;
    const SelectionDeletion done = deleteRows(list, {4, 0, 2, 1, 7}, folder, {}, false,
                                              [&](const std::string& m) { shown.push_back(m); });

    EXPECT_EQ(names(list), (std::vector<std::string>{"b.bin", "d.bin"}));
    ASSERT_EQ(done.deleted.size(), 3u);
    EXPECT_EQ(done.deleted[0].path, folder + "link.txt"); // the last row first
    EXPECT_EQ(done.deleted[2].path, folder + "a.bin");
    EXPECT_EQ(done.failed, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("'" + folder + "b.bin' wurde nicht verändert"), std::string::npos) << shown[0];
    EXPECT_FALSE(t.exists("a.bin"));
    EXPECT_TRUE(t.exists("b.bin/inner"));
    EXPECT_FALSE(t.exists("link.txt"));
    EXPECT_TRUE(t.exists("target.txt")); // the link went, not what it points to

    const std::string log = data.read("Quolmar.log");
    for (const char* gone : {"a.bin", "c.bin", "link.txt"})
        EXPECT_NE(log.find("GELÖSCHT: " + folder + gone), std::string::npos) << gone;
    EXPECT_NE(log.find(shown[0]), std::string::npos);
    EXPECT_EQ(log.find("GELÖSCHT: " + folder + "b.bin"), std::string::npos);
}

// The question named one file; meanwhile the list was filled with another folder's files. The
// deletion acts on the named file only, and the rows of the other folder stay.
TEST(FileRowActions, TheNamedFilesGoWhateverTheListShowsByThen) {
    TempTree data{TempTree::ProgramDataFolder};
    TempTree t;
    t.writeFile("one/a1.dat", 1);
    t.writeFile("one/a2.dat", 2);
    t.writeFile("two/PRECIOUS1.dat", 3);
    t.writeFile("two/PRECIOUS2.dat", 4);
    ScannedRoots roots;
    ASSERT_TRUE(roots.add(t.path("one")));
    ASSERT_TRUE(roots.add(t.path("two")));
    auto fill = [&](ListTable<FileRow>& list, const char* folder) {
        list.clear();
        for (const auto& e : std::filesystem::directory_iterator(t.path(folder))) {
            FileRow row = rowOf(e.path().filename().string());
            EntryInfo info;
            int err = 0;
            EXPECT_TRUE(statPath(e.path().string(), info, err));
            row.dev = info.dev;
            row.ino = info.ino;
            list.add(row);
        }
        list.setSortDefinition({"", SortType::Text, 0});
        list.sort();
    };
    ListTable<FileRow> list;
    fill(list, "one");
    const std::vector<NamedFile> named = nameFileRows(list, {1}, t.path("one") + "/");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].path, t.path("one/a2.dat"));

    fill(list, "two");
    const SelectionDeletion done = deleteNamedFiles(list, named, t.path("two") + "/", roots, false, {});
    EXPECT_EQ(done.failed, 0);
    EXPECT_FALSE(t.exists("one/a2.dat"));
    EXPECT_TRUE(t.exists("one/a1.dat"));
    EXPECT_TRUE(t.exists("two/PRECIOUS1.dat"));
    EXPECT_TRUE(t.exists("two/PRECIOUS2.dat"));
    EXPECT_EQ(names(list), (std::vector<std::string>{"PRECIOUS1.dat", "PRECIOUS2.dat"}));
}

TEST(FileRowActions, TrashKeepsTheFileInTheTrash) {
    TempTree data{TempTree::ProgramDataFolder};
    TempTree t;
    ScopedEnvironment home("XDG_DATA_HOME", t.path("share"));
    t.writeFile("docs/report.txt", 12);
    ListTable<FileRow> list;
    list.add(rowOf("report.txt", t.path("docs/")));

    const SelectionDeletion done = deleteRows(list, {0}, "", {}, true, {});
    EXPECT_EQ(done.failed, 0);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(t.exists("docs/report.txt"));
    EXPECT_TRUE(t.exists("share/Trash/files/report.txt"));
    EXPECT_NE(data.read("Quolmar.log").find("PAPIERKORB: " + t.path("docs/report.txt")), std::string::npos);

    // A trash that cannot be made: the file stays, with its row, and the user is told why.
    ScopedEnvironment blocked("XDG_DATA_HOME", t.path("blocked"));
    t.writeFile("blocked/Trash", 1); // a file where the trash folder would be
    t.writeFile("docs/keep.txt", 3);
    list.add(rowOf("keep.txt", t.path("docs/")));
    std::vector<std::string> shown;
    const SelectionDeletion kept =
        deleteRows(list, {0}, "", {}, true, [&](const std::string& m) { shown.push_back(m); });
    EXPECT_EQ(kept.failed, 1);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(t.exists("docs/keep.txt"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].rfind("Beim Verschieben der Datei '" + t.path("docs/keep.txt") + "' in den Papierkorb", 0),
        0u)
        << shown[0];
}

TEST(FileRowActions, OtherListsFollowADeletion) {
    TempTree t;
    t.writeFile("a/one.bin", 100);
    t.hardlink("a/one.bin", "b/two.bin");
    t.hardlink("a/one.bin", "c/three.bin");
    t.writeFile("a/other.bin", 50);
    t.hardlink("a/other.bin", "b/other2.bin");

    ListTable<FileRow> hardlinks, top;
    for (const char* p : {"a/one.bin", "b/two.bin", "c/three.bin", "a/other.bin", "b/other2.bin"})
        hardlinks.add(hardlinkRow(t.path(p)));
    top.add(rowOf("one.bin", t.path("a/")));
    top.add(rowOf("other.bin", t.path("a/")));

    const SelectionDeletion done = deleteRows(hardlinks, {0}, "", {}, false, {});
    ASSERT_EQ(done.deleted.size(), 1u);
    EXPECT_EQ(done.deleted[0].id, hardlinks.at(0).id);
    forgetDeletedFiles(hardlinks, "", done.deleted);
    forgetDeletedFiles(top, "", done.deleted);

    EXPECT_EQ(names(hardlinks),
              (std::vector<std::string>{"two.bin", "three.bin", "other.bin", "other2.bin"}));
    EXPECT_EQ(hardlinks.at(0).links, 2u);
    EXPECT_EQ(hardlinks.at(1).links, 2u);
    EXPECT_EQ(hardlinks.at(2).links, 2u); // another group: untouched
    EXPECT_EQ(names(top), (std::vector<std::string>{"other.bin"}));
}

TEST(FileRowActions, RenameNeverReplacesAndTheListsFollow) {
    TempTree t;
    t.writeText("a.txt", "first");
    t.writeText("b.txt", "second");
    const std::string folder = t.root() + "/";

    for (const char* refused : {"b.txt", "", ".", "..", "x/y"})
        EXPECT_FALSE(renameFileInFolder({}, rowOf("a.txt"), folder, refused).empty()) << refused;
    // The name that is taken is named.
    EXPECT_NE(
        renameFileInFolder({}, rowOf("a.txt"), folder, "b.txt").find("Der Name 'b.txt' ist in diesem Ordner"),
        std::string::npos);
    EXPECT_EQ(t.read("b.txt"), "second");
    EXPECT_EQ(renameFileInFolder({}, rowOf("a.txt"), folder, "A.TXT"), ""); // only the case changes
    EXPECT_EQ(t.read("A.TXT"), "first");

    ListTable<FileRow> files, top;
    files.add(rowOf("a.txt"));
    files.add(rowOf("b.txt"));
    top.add(rowOf("a.txt", folder));
    top.add(rowOf("a.txt", folder + "sub/"));
    EXPECT_EQ(followRename(files, folder, folder + "a.txt", "A.TXT", "Text"), 1);
    EXPECT_EQ(followRename(top, "", folder + "a.txt", "A.TXT", "Text"), 1);
    EXPECT_EQ(names(files), (std::vector<std::string>{"A.TXT", "b.txt"}));
    EXPECT_EQ(files.at(0).type, "Text");
    EXPECT_EQ(names(top), (std::vector<std::string>{"A.TXT", "a.txt"})); // another folder's a.txt stays
}

TEST(FileRowActions, HardlinkGroupsAlternateFromWhite) {
    ListTable<FileRow> list;
    for (const char* id : {"10-0", "2-0", "10-0", "9-0", "10-0", "2-0"}) {
        FileRow r = rowOf(std::string("f") + id);
        r.id = id;
        list.add(r);
    }
    shadeLinkGroups(list);
    std::vector<std::string> ids;
    std::vector<int> shades;
    for (const FileRow& r : list.rows()) {
        ids.push_back(r.id);
        shades.push_back(r.shade);
    }
    // A A B C C C: white white grey white white white.
    EXPECT_EQ(ids, (std::vector<std::string>{"2-0", "2-0", "9-0", "10-0", "10-0", "10-0"}));
    EXPECT_EQ(shades, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(list.sortDefinition(), (SortDefinition{"id", SortType::Numeric, 0}));

    ListTable<FileRow> single;
    single.add(rowOf("alone"));
    shadeLinkGroups(single);
    EXPECT_EQ(single.at(0).shade, -1);
}

// The list's file actions on a path where a folder was swapped for a link to another place after
// the scan, and on a file replaced by another: refused, nothing changes there, the rows stay.
TEST(FileRowActions, ActionsRefuseWhatWasSwappedSinceTheScan) {
    TempTree data{TempTree::ProgramDataFolder};
    TempTree t;
    ScopedEnvironment home("XDG_DATA_HOME", t.path("share"));
    t.writeText("scan/a/f", "mine");
    t.writeText("scan/a/f2", "mine");
    t.writeText("scan/g", "mine");
    t.writeText("victim/f", "theirs");
    t.writeText("victim/f2", "theirs");
    ScannedRoots roots;
    ASSERT_TRUE(roots.add(t.path("scan")));
    auto listed = [&](const char* relative) {
        FileRow row = rowOf(std::filesystem::path(relative).filename().string(),
                            t.path(std::filesystem::path(relative).parent_path().string()) + "/");
        EntryInfo info;
        int err = 0;
        EXPECT_TRUE(statPath(t.path(relative), info, err));
        row.dev = info.dev;
        row.ino = info.ino;
        return row;
    };
    ListTable<FileRow> list;
    for (const char* r : {"scan/a/f", "scan/a/f2", "scan/g"})
        list.add(listed(r));

    std::filesystem::rename(t.path("scan/a"), t.path("a.old"));
    t.symlink("../victim", "scan/a");
    std::filesystem::rename(t.path("scan/g"), t.path("g.old"));
    t.writeText("scan/g", "another");

    for (bool toTrash : {false, true}) {
        std::vector<std::string> shown;
        const SelectionDeletion done = deleteRows(list, {0, 1, 2}, "", roots, toTrash,
                                                  [&](const std::string& m) { shown.push_back(m); });
        EXPECT_EQ(done.failed, 3);
        EXPECT_EQ(list.size(), 3u);
        ASSERT_EQ(shown.size(), 3u);
        for (const std::string& m : shown)
            EXPECT_NE(m.find("nicht mehr, was die Zeile zeigt"), std::string::npos) << m;
    }
    EXPECT_NE(renameFileInFolder(roots, list.at(1), list.at(1).path, "g2"), "");
    EXPECT_NE(renameFileInFolder(roots, list.at(2), list.at(2).path, "g3"), "");
    EXPECT_EQ(t.read("victim/f"), "theirs");
    EXPECT_EQ(t.read("victim/f2"), "theirs");
    EXPECT_FALSE(t.exists("victim/g2"));
    EXPECT_EQ(t.read("scan/g"), "another");
    EXPECT_FALSE(t.exists("share/Trash/files/f"));
    EXPECT_FALSE(t.exists("share/Trash/files/g"));
}

// Between the scan and the action each file is deleted and written again with the same size. ext4
// hands the freed inode number to the new file at once: its birth time tells the two apart, and
// where the file system keeps none (ext4 with small inodes) its modification time, here that of a
// file unpacked from an archive. Deleting, trashing and renaming refuse; the new files stay.
TEST(FileRowActions, ActionsRefuseAFileWrittenAgainInTheRowsPlace) {
    TempTree data{TempTree::ProgramDataFolder};
    ScopedEnvironment home("XDG_DATA_HOME", data.path("share"));
    struct Kind {
        const char* name;
        std::vector<std::string> options;
        bool keepsBirthTime;
    };
    const Kind kinds[] = {
        {"ext4", {}, true}, {"ext4", {"-I", "128"}, false}, {"xfs", {}, true}, {"btrfs", {}, true}};
    std::string skipped;
    int tried = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(std::string(kind.name) + (kind.keepsBirthTime ? "" : " without birth times"));
        const DiskImage disk(kind.name, kind.options);
        if (!disk.mounted()) {
            skipped += disk.why() + "; ";
            continue;
        }
        ++tried;
        ListTable<FileRow> list;
        const char* names[] = {"deleted", "trashed", "renamed"};
        for (const char* name : names) {
            ASSERT_TRUE(disk.writeText(std::string("root/") + name, "old!"));
            const timespec archived[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
            ::utimensat(AT_FDCWD, disk.path(std::string("root/") + name).c_str(), archived, 0);
            EntryInfo info;
            int err = 0;
            ASSERT_TRUE(statPath(disk.path(std::string("root/") + name), info, err));
            EXPECT_EQ(info.birthTime.valid, kind.keepsBirthTime);
            FileRow row = fileRowFrom(info);
            row.path = disk.path("root") + "/";
            list.add(row);
        }
        ScannedRoots roots;
        ASSERT_TRUE(roots.add(disk.path("root")));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the clock's tick
        for (const char* name : names) {
            const std::string path = disk.path(std::string("root/") + name);
            struct stat before {
            }, after{};
            ::lstat(path.c_str(), &before);
            std::filesystem::remove(path);
            ASSERT_TRUE(disk.writeText(std::string("root/") + name, "new!"));
            ::lstat(path.c_str(), &after);
            if (std::string_view(kind.name) == "ext4") {
                ASSERT_EQ(after.st_ino, before.st_ino) << "ext4 no longer hands the number out again";
            }
        }

        for (int r : {0, 1}) {
            std::vector<std::string> shown;
            const SelectionDeletion done =
                deleteRows(list, {r}, "", roots, r == 1, [&](const std::string& m) { shown.push_back(m); });
            EXPECT_EQ(done.failed, 1);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find("Dort steht jetzt ein anderer Eintrag als beim Einlesen."),
                      std::string::npos)
                << shown[0];
        }
        EXPECT_NE(renameFileInFolder(roots, list.at(2), list.at(2).path, "other"), "");
        EXPECT_EQ(list.size(), 3u);
        for (const char* name : names)
            EXPECT_EQ(disk.read(std::string("root/") + name), "new!") << name;
        EXPECT_FALSE(std::filesystem::exists(disk.path("root/other")));
        EXPECT_FALSE(
            std::filesystem::exists(disk.path(".Trash-" + std::to_string(::getuid()) + "/files/trashed")));
    }
    if (tried == 0) GTEST_SKIP() << skipped;
}

// A file whose path is longer than a path may be: deleted, trashed and renamed like any other.
TEST(FileRowActions, PathsBeyondTheLongestPathWork) {
    TempTree data{TempTree::ProgramDataFolder};
    TempTree t;
    ScopedEnvironment home("XDG_DATA_HOME", t.path("share"));
    // The chain is made and looked at through descriptors: its path is too long for path calls.
    const std::string part(200, 'd');
    std::string folder = t.path("scan");
    UniqueFd at(::open(t.makeFolder("scan").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (folder.size() < 4300) {
        ASSERT_EQ(::mkdirat(at.get(), part.c_str(), 0700), 0);
        at.reset(::openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder += "/" + part;
    }
    folder += "/";
    auto exists = [&](const char* name) {
        struct stat st;
        return ::fstatat(at.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    ListTable<FileRow> list;
    for (const char* name : {"trash.txt", "gone.txt", "rename.txt"}) {
        UniqueFd f(::openat(at.get(), name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(writeAll(f.get(), "x"), 0);
        list.add(rowOf(name, folder));
    }
    ScannedRoots roots;
    ASSERT_TRUE(roots.add(t.path("scan")));

    EXPECT_EQ(renameFileInFolder(roots, list.at(2), folder, "renamed.txt"), "");
    EXPECT_TRUE(exists("renamed.txt"));
    std::vector<std::string> shown;
    auto onFailure = [&](const std::string& m) { shown.push_back(m); };
    EXPECT_EQ(deleteRows(list, {1}, "", roots, false, onFailure).failed, 0);
    EXPECT_EQ(deleteRows(list, {0}, "", roots, true, onFailure).failed, 0);
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_FALSE(exists("gone.txt"));
    EXPECT_FALSE(exists("trash.txt"));
    EXPECT_EQ(t.read("share/Trash/files/trash.txt"), "x");
    const std::string info = t.read("share/Trash/info/trash.txt.trashinfo");
    EXPECT_NE(info.find("Path=" + percentEncodePath(folder + "trash.txt") + "\n"), std::string::npos)
        << info.substr(0, 80);
}

// The question before a deletion says what goes and where: the one file's path and size, or the
// number of files and their total; the trash, or for good.
TEST(FileRowActions, DeletionQuestionSaysWhatGoesAndWhere) {
    unloadCatalogue();
    ListTable<FileRow> list;
    for (auto [name, size] : {std::pair{"a.bin", 1024}, {"b.bin", 2048}, {"c.bin", 0}}) {
        FileRow r = rowOf(name, "/data/");
        r.size = size;
        list.add(r);
    }
    const struct {
        std::vector<int> rows;
        bool toTrash;
        std::string want;
    } cases[] = {
        {{1}, true, "Die Datei '/data/b.bin' (2.00 KB) in den Papierkorb verschieben?"},
        {{1},
         false,
         "Die Datei '/data/b.bin' (2.00 KB) endgültig löschen? Sie kommt nicht in den Papierkorb."},
        {{0, 1, 2}, true, "3 Dateien (3.00 KB) in den Papierkorb verschieben?"},
        {{0, 2}, false, "2 Dateien (1,024 Bytes) endgültig löschen? Sie kommen nicht in den Papierkorb."},
        {{2, 7}, true, "Die Datei '/data/c.bin' (0 Bytes) in den Papierkorb verschieben?"}, // 7: no row
    };
    for (const auto& c : cases)
        EXPECT_EQ(deletionQuestion(nameFileRows(list, c.rows, ""), c.toTrash), c.want);
    EXPECT_EQ(deletionQuestion(nameFileRows(list, {0}, "/elsewhere/"), true),
              "Die Datei '/elsewhere/a.bin' (1,024 Bytes) in den Papierkorb verschieben?");
}

} // namespace
