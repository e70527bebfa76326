/*
 * Tests of the folder walk: each test builds a small temporary tree, runs a ScanSession over it
 * through scanRoot or runQueue, and then checks the resulting folder rows, the totals, the
 * largest-files, hard-link and junction lists, the calls made to the recording host, and the lines
 * written to the log in the program data folder. The fixture holds the results, options and host
 * that a test adjusts before it reads. A FaultyReader injects open errors or entry kinds for
 * chosen paths. Tests that need another user or a private tmpfs do their walk in a child process
 * and report back through its exit status.
 */
#include "scan/ScanSession.h"

#include "foundation/desktop/LinkInfo.h"
#include "foundation/files/EntryStat.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/Translation.h"
#include "lists/ListColumns.h"
#include "scan/SerialDirectoryReader.h"
#include "scan/StopStatus.h"
#include "support/ChildProcess.h"
#include "support/FilledColumns.h"
#include "support/ScanTestSupport.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace {

// Shared state for the walk tests; SetUp and TearDown reset the global stop flag so that a test
// which stops a walk cannot cut short the walks of the tests that follow.
class ScanWalk : public ::testing::Test {
protected:
    // The catalogue is unloaded so the walk's captions, row names and log lines come out as the
    // untranslated texts the tests compare against, such as "Dateien" and "Einlesen: ".
    void SetUp() override {
        unloadCatalogue();
        stopStatus() = StopNone;
    }
    void TearDown() override { stopStatus() = StopNone; }

    // Reads the folder (relative to the fixture root) as a new root, without the queue's sort.
    NodeId read(const std::string& relative = "", DirectoryReader* reader = nullptr, Pacer* pacer = nullptr) {
        // A fresh session over the fixture's results, so the rows, the lists and the log
        // accumulate across repeated calls unless the test resets results itself.
        ScanSession session(results, options, &host, pacer, reader);
        // The trailing slash, picture 8, kNoNode as the parent (a new root) and true match the
        // form the queue passes; the totals of this one root are copied out for the test to check.
        NodeId root = session.scanRoot(t.path(relative) + "/", 8, kNoNode, true);
        totals = session.lastTotals();
        return root;
    }
    // Looks up a row by its path below the root, failing the test if it is absent.
    const FolderNode& node(NodeId root, const std::string& relative) {
        NodeId n = rowAt(results.tree, root, relative);
        EXPECT_NE(n, kNoNode) << relative;
        // The default row returned on a missed lookup lets the caller go on reading fields after
        // the failure has been recorded, without dereferencing kNoNode.
        static FolderNode none;
        return n == kNoNode ? none : results.tree.node(n);
    }
    // Splits the scan log into its lines; it holds everything every walk of the test has written.
    std::vector<std::string> log() { return logTexts(data.read("Quolmar.log")); }

    // The tree that gets scanned, plus a separate program data folder where the scan log and the
    // error log are written.
    TempTree t;
    TempTree data{TempTree::ProgramDataFolder};
    ScanResults results;
    ScanOptions options;
    RecordingHost host;
    // Filled by read() with the last root's totals: size, files, folders and, judging by the
    // unreadable-folder cases, the count of folders that could not be read.
    ScanTotals totals;
};

// Every column of the largest files and of the hard links shows what the file the walk met has: a
// file whose facts all differ from a default row's
// shows another cell than a default row in each of them.
TEST_F(ScanWalk, EveryColumnOfTheFileListsShowsAFactOfTheFile) {
    // The file is made so that each of its facts differs from a default FileRow, which means a
    // column left at its default points to a fact the walk did not copy.
    makeFileOfEveryFact(t, "folder");
    options.createListTop = options.createListHardlink = true;
    read();
    // Picks the file's row out of a list; a miss records a failure and yields a default row, so
    // every column would then be reported.
    const auto rowOf = [](const ListTable<FileRow>& list) {
        const long row = list.find(".facts.txt", 0, list.size());
        EXPECT_GE(row, 0);
        return row < 0 ? FileRow{} : list.at(std::size_t(row));
    };
    const FileRow top = rowOf(results.topList), hardlink = rowOf(results.hardlinkList);
    // Without a birth time that column necessarily stays at its default, so the comparison would
    // fail for a reason outside the walk.
    if (!top.birthTime.valid) GTEST_SKIP() << "the file system keeps no birth time";
    EXPECT_EQ(columnsLeftAtTheirDefault(kLargestFilesPane, top), std::vector<std::string>{});
    EXPECT_EQ(columnsLeftAtTheirDefault(kHardlinkPane, hardlink), std::vector<std::string>{});
}

TEST_F(ScanWalk, NestedFoldersSumsCountsOwnFilesRowsAndByteOrder) {
    t.writeFile("root.txt", 100);
    t.writeFile("b/c.txt", 200);
    t.writeFile("b/d/e.txt", 300);
    t.makeFolder("B");
    t.makeFolder("a");
    t.writeFile("\xC3\xA9t\xC3\xA9/f.txt", 7); // "été": bytes above ASCII sort last

    // Totals come to 100 + 200 + 300 + 7 = 607 bytes in 4 files, and the folders are b, b/d, B, a
    // and the non-ASCII one, which makes 5.
    NodeId root = read();
    const FolderTree& tree = results.tree;
    EXPECT_EQ(tree.node(root).text, t.root()) << "the root shows its path without the last /";
    EXPECT_EQ(tree.node(root).picture, 8);
    EXPECT_TRUE(tree.node(root).expanded);
    EXPECT_EQ(tree.node(root).percent, 100);
    EXPECT_EQ(totals, (ScanTotals{607, 4, 5, 0}));
    EXPECT_EQ(tree.node(root).size, 607);
    EXPECT_EQ(tree.node(root).files, 4);
    EXPECT_EQ(tree.node(root).folders, 5);

    // Entries in byte order of their names; the own-files row comes after the subfolders.
    EXPECT_EQ(childTexts(tree, root),
              (std::vector<std::string>{"B", "a", "b", "\xC3\xA9t\xC3\xA9", "Dateien"}));
    EXPECT_EQ(childTexts(tree, rowAt(tree, root, "b")), (std::vector<std::string>{"d", "Dateien"}));
    EXPECT_TRUE(childTexts(tree, rowAt(tree, root, "b/d")).empty()) << "files only: no own-files row";

    // b holds 200 bytes of its own plus 300 in d, giving 500, with 2 files and 1 subfolder.
    const FolderNode& b = node(root, "b");
    EXPECT_EQ(b.size, 500);
    EXPECT_EQ(b.files, 2);
    EXPECT_EQ(b.folders, 1);
    EXPECT_EQ(b.picture, PictureFolder);
    // The shades match 255 − 6 × depth per channel: 249 (0xF9) for b at depth 1 and 243 (0xF3) for
    // b/d at depth 2, the same rule the deep-tree test checks.
    EXPECT_EQ(b.shade, 0xF9F9F9);
    EXPECT_EQ(node(root, "b/d").shade, 0xF3F3F3);
    // Percentages are taken of the parent row: 300 of 500 gives 60 here, and the own-files row's
    // 200 of 500 gives 40.
    EXPECT_EQ(node(root, "b/d").percent, 60) << "percent of b";
    const FolderNode& bFiles = node(root, "b/Dateien");
    EXPECT_EQ(bFiles.kind, FolderRowKind::OwnFiles);
    EXPECT_EQ(bFiles.picture, PictureOwnFiles);
    EXPECT_EQ(bFiles.size, 200);
    EXPECT_EQ(bFiles.files, 1);
    EXPECT_EQ(bFiles.percent, 40);
    EXPECT_EQ(results.tree.cell(rowAt(tree, root, "b/Dateien"), "IsFolder").integer(), 0);
    EXPECT_EQ(node(root, "B").size, 0);
    EXPECT_EQ(node(root, "Dateien").size, 100);
}

TEST_F(ScanWalk, QueueGivesRootPercentagesSortsAndTellsTheHost) {
    t.writeFile("x/one", 1);
    t.writeFile("y/two", 2);
    ScanSession session(results, options, &host);
    // The first queued path does not exist; the second is given without a trailing slash, and the
    // host calls show it with one added.
    session.queue() = {t.path("missing"), t.root()};
    session.runQueue();

    ASSERT_EQ(results.tree.roots().size(), 1u) << "a queued path that does not exist is dropped";
    NodeId root = results.tree.roots()[0];
    EXPECT_EQ(childTexts(results.tree, root), (std::vector<std::string>{"y", "x"})) << "sorted by size";
    // x holds 1 of the 3 bytes and y holds 2, so the rounding to two places gives 33.33 and 66.67;
    // y comes first because children are sorted by size.
    EXPECT_EQ(node(root, "x").percent, 33.33);
    EXPECT_EQ(node(root, "y").percent, 66.67);
    EXPECT_TRUE(session.queue().empty());
    EXPECT_EQ(stopStatus().load(), StopNone);

    const std::string r = std::to_string(root);
    // The exact order of host notifications for one root: busy on, the folder box entry, the
    // selection, the caption naming the largest-files count, the file list, the selection again,
    // and busy off.
    const std::vector<std::string> expected{
        "busy 1",
        "box " + t.root() + " 8 10",
        "select " + r,
        "caption 2 größten Dateien von '" + t.root() + "/'",
        "files " + t.root() + "/",
        "select " + r,
        "busy 0",
    };
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(host.lastStatus, "OK.");
}

TEST_F(ScanWalk, HardLinksCountOncePerRootWhenAsked) {
    // Made in the opposite of byte order: the link met first in the walk owns the size.
    t.writeFile("b/g", 1000);
    t.hardlink("b/g", "a/f");
    t.hardlink("b/g", "a/f2");
    t.writeFile("a/plain", 10);

    // The same tree is read once with the once-only rule and once without it; results are cleared
    // each time so the lists do not carry over.
    for (bool once : {true, false}) {
        SCOPED_TRACE(once);
        results = ScanResults{};
        options.addHardlinksOnlyOnce = once;
        NodeId root = read();
        EXPECT_EQ(totals.files, 4);
        // With the rule the first link met, a/f, carries the 1000 bytes and f2 and b/g add
        // nothing: 1000 + 10. Without it the three names give 3 × 1000 + 10 = 3010.
        EXPECT_EQ(totals.size, once ? 1010 : 3010);
        EXPECT_EQ(node(root, "a").size, once ? 1010 : 2010) << "both links in a: counted once";
        // b still counts its file but adds no size, because the same inode was met earlier under
        // a.
        EXPECT_EQ(node(root, "b").size, once ? 0 : 1000) << "seen before in a";
        EXPECT_EQ(node(root, "b").files, 1);

        ASSERT_EQ(results.hardlinkList.size(), 3u);
        EntryInfo info;
        int err = 0;
        ASSERT_TRUE(statPath(t.path("b/g"), info, err));
        for (const FileRow& row : results.hardlinkList.rows()) {
            EXPECT_EQ(row.links, 3u);
            // Every name of the file carries the identity derived from the shared inode number,
            // which is how rows of one file are grouped.
            EXPECT_EQ(row.id, hardlinkIdentity(info.ino));
            EXPECT_EQ(row.size, 1000);
            EXPECT_EQ(row.type, "type of " + row.name);
        }
    }
}

TEST_F(ScanWalk, ListsTakeTheirOwnSortAfterEachRoot) {
    // Two files with two names each, the names interleaved: by id the names of one file stand
    // together (by name they would alternate).
    t.writeFile("a", 10);
    t.hardlink("a", "z");
    t.writeFile("m", 20);
    t.hardlink("m", "b");
    t.writeFile("small", 1);
    t.symlink("a", "link-a");
    t.makeFolder("real");
    t.symlink("real", "link-z");
    options.createListHardlink = options.createListTop = options.createListJunction = true;
    read();

    const auto& links = results.hardlinkList;
    ASSERT_EQ(links.size(), 4u);
    EntryInfo a, m;
    int err = 0;
    ASSERT_TRUE(statPath(t.path("a"), a, err));
    ASSERT_TRUE(statPath(t.path("m"), m, err));
    // Orders the two inode numbers so the expected ids can be written out regardless of which file
    // the file system numbered lower.
    const auto [first, second] = a.ino < m.ino ? std::pair{a.ino, m.ino} : std::pair{m.ino, a.ino};
    const std::vector<std::string> ids = {links.at(0).id, links.at(1).id, links.at(2).id, links.at(3).id};
    EXPECT_EQ(ids, (std::vector<std::string>{hardlinkIdentity(first), hardlinkIdentity(first),
                                             hardlinkIdentity(second), hardlinkIdentity(second)}));
    // Sorting by the numeric id column keeps both names of each file next to each other.
    EXPECT_EQ(results.hardlinkList.sortDefinition(), (SortDefinition{"id", SortType::Numeric, 0}));

    ASSERT_GE(results.topList.size(), 3u);
    EXPECT_EQ(results.topList.at(0).size, 20); // largest first
    EXPECT_EQ(results.topList.sortDefinition(), (SortDefinition{"size", SortType::Numeric, 1}));
    // Only link-z, which points at a folder, is listed; link-a points to a file and is counted as
    // one.
    ASSERT_EQ(results.junctionList.size(), 1u); // a link to a file is a file
    EXPECT_EQ(results.junctionList.sortDefinition(), (SortDefinition{"", SortType::Numeric, 1}));
}

TEST_F(ScanWalk, TwoRootsEachCountASharedHardLink) {
    t.writeFile("one/f", 1000);
    t.hardlink("one/f", "two/g");
    t.writeFile("two/h", 5);
    ScanSession session(results, options, &host);
    // Two roots scanned by the same session: the hard link to one/f is counted again under the
    // second root, so two shows 1000 + 5 = 1005.
    NodeId first = session.scanRoot(t.path("one") + "/", 8, kNoNode, true);
    NodeId second = session.scanRoot(t.path("two") + "/", 8, kNoNode, true);
    EXPECT_EQ(results.tree.node(first).size, 1000);
    EXPECT_EQ(results.tree.node(second).size, 1005);
    // Each root rebuilds the lists, so only the second root's entries survive.
    ASSERT_EQ(results.hardlinkList.size(), 1u) << "the lists hold the last root only";
    EXPECT_EQ(results.hardlinkList.at(0).name, "g");
    ASSERT_EQ(results.topList.size(), 2u);
    EXPECT_EQ(results.topList.at(0).path, t.path("two") + "/");
}

TEST_F(ScanWalk, LinksAreListedNeverFollowedAndFilesOfTheirOwnSize) {
    t.writeFile("real/inside", 50);
    t.symlink("real", "link");
    t.symlink("real/inside", "filelink");
    t.symlink("missing", "dangling");
    t.makeFolder("sub");

    // Each case pairs the two junction options with the expected outcome: whether the link gets a
    // tree row, the size under that row, and the folder total.
    struct Case {
        bool leaveOutJunctions, enterJunctions;
        bool linkRow;
        std::int64_t linkSize, folders;
    } cases[] = {
        {false, false, true, 0, 3},
        {true, false, false, 0, 2},
        {true, true, true, 50, 3},
        {false, true, true, 50, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leaveOutJunctions << c.enterJunctions);
        results = ScanResults{};
        options.leaveOutJunctions = c.leaveOutJunctions;
        options.enterJunctions = c.enterJunctions;
        NodeId root = read();
        EXPECT_EQ(totals.folders, c.folders);
        EXPECT_EQ(totals.files, c.enterJunctions ? 4 : 3);
        // The file links count the length of their own text.
        EXPECT_EQ(totals.size, 50 + 11 + 7 + c.linkSize);
        NodeId link = rowAt(results.tree, root, "link");
        ASSERT_EQ(link != kNoNode, c.linkRow);
        if (link != kNoNode) {
            EXPECT_EQ(results.tree.node(link).picture, PictureFolderLink);
            EXPECT_EQ(results.tree.tooltip(link), " real ");
            EXPECT_EQ(results.tree.node(link).size, c.linkSize);
        }
        // The junction list is filled independently of the tree options: in every case the one
        // folder link is listed with type 0.
        ASSERT_EQ(results.junctionList.size(), 1u) << "listed also when left out of the tree";
        const JunctionRow& j = results.junctionList.at(0);
        EXPECT_EQ(j.path, t.path("link"));
        EXPECT_EQ(j.target, "real");
        EXPECT_EQ(j.type, 0);
        EXPECT_EQ(j.picture, PictureFolderLink);
    }
}

TEST_F(ScanWalk, LinkToAnAncestorIsListedButNotEnteredAgain) {
    t.writeFile("a/b/file", 3);
    t.symlink("..", "a/b/up");
    t.symlink(".", "a/self");
    t.symlink(t.root(), "a/b/top");
    options.enterJunctions = true;
    NodeId root = read();
    EXPECT_EQ(totals.size, 3);
    EXPECT_EQ(totals.files, 1);
    // Each of the three links points at a folder that already lies on the walk's path, so it gets
    // a row but no children, and the only file counted is a/b/file.
    EXPECT_EQ(totals.folders, 5) << "a, b and the three links";
    for (const char* path : {"a/b/up", "a/self", "a/b/top"}) {
        EXPECT_EQ(node(root, path).picture, PictureFolderLink) << path;
        EXPECT_TRUE(childTexts(results.tree, rowAt(results.tree, root, path)).empty()) << path;
    }
    EXPECT_EQ(results.junctionList.size(), 3u);
}

TEST_F(ScanWalk, LinkToAnotherBranchIsEnteredWhenJunctionsAreEntered) {
    t.writeFile("data/x", 40);
    t.symlink("../data", "view/data");
    options.enterJunctions = true;
    NodeId root = read();
    EXPECT_EQ(node(root, "view/data").size, 40) << "not an ancestor: walked";
    // The link target lies outside the link's own ancestry, so x is counted twice: 40 under data
    // and 40 under view/data.
    EXPECT_EQ(totals.size, 80);
}

TEST_F(ScanWalk, UnreadableFolderIsMarkedLoggedAndCountedOnce) {
    t.writeFile("locked/secret", 10);
    t.writeFile("locked/deeper/more", 10);
    t.writeFile("open/f", 5);
    FaultyReader reader;
    // The open of locked fails with EACCES before any of its entries are read, so neither of its
    // two files is counted.
    reader.failOpen[t.path("locked") + "/"] = EACCES;
    NodeId root = read("", &reader);

    const FolderNode& locked = node(root, "locked");
    EXPECT_EQ(locked.picture, PictureUnreadable);
    EXPECT_EQ(results.tree.tooltip(rowAt(results.tree, root, "locked")), "#13 - Permission denied");
    EXPECT_EQ(locked.size, 0);
    EXPECT_TRUE(childTexts(results.tree, rowAt(results.tree, root, "locked")).empty());
    // Expected: 5 bytes and 1 file from open/f, 2 folders (locked and open), and 1 folder that
    // could not be read.
    EXPECT_EQ(totals, (ScanTotals{5, 1, 2, 1}));

    auto lines = log();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "ERROR: #13 - Permission denied (" + t.path("locked") + "/)"),
        1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Zugriffsfehler: 1"), lines.end());
}

// A log that cannot be written costs the scan nothing: on a full or a read-only data folder every
// root is read to its end, "OK." follows, and the log's failure is told once.
// A run of the queue says what its "OK." leaves out: the queued folders that did not exist (each
// also logged, the others still read) and how many folders could not be read; the next run says
// its own.
TEST_F(ScanWalk, ARunSaysWhichFoldersWereMissingAndHowManyCouldNotBeRead) {
    t.writeFile("one/a", 3);
    t.writeFile("one/b/c", 4);
    t.writeFile("one/d/e", 4);
    t.writeFile("two/f", 5);
    FaultyReader reader;
    // Two subfolders fail with different errors, and both count toward the number of unreadable
    // folders in the run notes.
    reader.failOpen[t.path("one/b") + "/"] = EACCES;
    reader.failOpen[t.path("one/d") + "/"] = EIO;
    ScanSession session(results, options, &host, nullptr, &reader);
    session.queue() = {t.path("gone") + "/", t.path("one"), t.path("also gone")};
    session.runQueue();
    EXPECT_EQ(results.tree.roots().size(), 1u);
    EXPECT_EQ(host.lastStatus, "OK.");
    // The missing paths are reported with a slash added, even "also gone", which was queued
    // without one.
    EXPECT_EQ(host.runNotes, (RunNotes{{t.path("gone") + "/", t.path("also gone") + "/"}, 2}));
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Ordner nicht gefunden: " + t.path("gone") + "/"),
              lines.end());

    // A second run with nothing missing and nothing unreadable resets the notes to empty instead
    // of keeping the earlier ones.
    session.queue() = {t.path("two")};
    session.runQueue();
    EXPECT_EQ(host.runNotes, RunNotes{});
}

TEST_F(ScanWalk, ALogThatCannotBeWrittenCostsTheScanNothing) {
    t.writeFile("one/a", 3);
    t.writeFile("one/b/c", 4);
    t.writeFile("two/d", 5);
    FaultyReader reader;
    reader.failOpen[t.path("one/b") + "/"] = EACCES; // one more line for the log
    for (const int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(error);
        SmallTmpfs disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        disk.useAsDataFolder();
        // The tmpfs now fails every write with the given error, so every write to the log in the
        // data folder fails.
        ASSERT_TRUE(disk.refuseWrites(error));
        resetLogFailureMemory();
        std::vector<LogFailure> told;
        setLogFailureReporter([&](const LogFailure& f) { told.push_back(f); });
        // Log failures must go to the failure reporter alone; the count of error reports is
        // recorded here to check that none were added.
        const int reportsBefore = errorCount();

        ScanResults r;
        ScanSession session(r, options, &host, nullptr, &reader);
        session.queue() = {t.path("one"), t.path("two")};
        session.runQueue();
        setLogFailureReporter(nullptr);
        resetLogFailureMemory();

        std::map<std::string, FolderNode> roots;
        for (NodeId root : r.tree.roots())
            roots[r.tree.node(root).text] = r.tree.node(root);
        ASSERT_EQ(roots.size(), 2u);
        const FolderNode& one = roots[t.path("one")];
        EXPECT_EQ(std::tuple(one.size, one.files, one.folders), std::tuple(3, 1, 1));
        const FolderNode& two = roots[t.path("two")];
        EXPECT_EQ(std::tuple(two.size, two.files, two.folders), std::tuple(5, 1, 0));
        EXPECT_EQ(host.lastStatus, "OK.");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].path, disk.path("Quolmar.log"));
        EXPECT_EQ(told[0].error, error);
        // Unchanged error count: the failed log writes were told only through the failure
        // reporter, once for the whole run.
        EXPECT_EQ(errorCount(), reportsBefore);
    }
}

TEST_F(ScanWalk, UnreadableFolderByPermission) {
    t.writeFile("locked/secret", 10);
    t.writeFile("open/f", 5);
    t.chmod("locked", 0);
    // Root reads every folder, so as root the walk runs in a child process as user "nobody".
    const bool asNobody = runningAsRoot();
    if (asNobody) {
        // Lets user nobody pass through the tree root and write the log into the data folder.
        t.chmod("", 0755);
        ::chmod(data.folder().c_str(), 0777);
    }
    // Without root no fork happens: pid stays 0, so the same process takes the child branch and
    // checks through EXPECT_TRUE.
    const pid_t pid = asNobody ? ::fork() : 0;
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit status 2 is kept apart from the result codes 0 and 1, so that a user switch that
        // fails makes the parent skip the test instead of failing it.
        if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        NodeId root = read();
        NodeId locked = rowAt(results.tree, root, "locked");
        const bool ok = locked != kNoNode && results.tree.node(locked).picture == PictureUnreadable &&
                        results.tree.tooltip(locked) == "#13 - Permission denied" &&
                        totals == ScanTotals{5, 1, 2, 1};
        // A forked child must not return into the test framework; it reports only through its exit
        // status.
        if (asNobody) ::_exit(ok ? 0 : 1);
        EXPECT_TRUE(ok);
    } else {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot switch to user nobody";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk as nobody did not mark the folder";
    }
    // The log is read in the parent, so the single error line written by the child, or by this
    // process, must be in the file.
    auto lines = log();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "ERROR: #13 - Permission denied (" + t.path("locked") + "/)"),
        1);
}

TEST_F(ScanWalk, FolderThatVanishedBeforeItsOpenIsNoError) {
    t.writeFile("gone/f", 10);
    FaultyReader reader;
    // ENOENT at open means the folder was removed after it was listed: it keeps the normal folder
    // picture and is not counted as unreadable.
    reader.failOpen[t.path("gone") + "/"] = ENOENT;
    NodeId root = read("", &reader);
    EXPECT_EQ(node(root, "gone").picture, PictureFolder);
    EXPECT_EQ(totals, (ScanTotals{0, 0, 1, 0}));
}

TEST_F(ScanWalk, MountPointIsListedNotEnteredUnlessAsked) {
    t.writeFile("mnt/inside", 10);
    FaultyReader reader;
    // The reader reports mnt as a mount point, so the walk treats it as a mount point whatever the
    // disk says.
    reader.kinds[t.path("mnt")] = EntryKind::MountPoint;
    NodeId root = read("", &reader);
    EXPECT_EQ(node(root, "mnt").picture, PictureMountPoint);
    // mnt counts as a folder but its file is not read; the junction row has type 1 and no picture.
    EXPECT_EQ(totals, (ScanTotals{0, 0, 1, 0}));
    ASSERT_EQ(results.junctionList.size(), 1u);
    EXPECT_EQ(results.junctionList.at(0).type, 1);
    EXPECT_EQ(results.junctionList.at(0).picture, PictureNone);

    results = ScanResults{};
    // When junctions are entered, the mount point's 10-byte file is counted.
    options.enterJunctions = true;
    read("", &reader);
    EXPECT_EQ(totals, (ScanTotals{10, 1, 1, 0}));
}

TEST_F(ScanWalk, RealMountPointsStayOutside) {
    const std::string devPts = "/dev/pts";
    EntryInfo info;
    int err = 0;
    // Depends on the host system's own mounts, so the test is skipped wherever /dev/pts is not a
    // mount point.
    if (!statPath(devPts, info, err) || info.kind != EntryKind::MountPoint)
        GTEST_SKIP() << "/dev/pts is no mount point here";
    ScanSession session(results, options, &host);
    NodeId root = session.scanRoot("/dev/", 8, kNoNode, true);
    NodeId pts = rowAt(results.tree, root, "pts");
    ASSERT_NE(pts, kNoNode);
    EXPECT_EQ(results.tree.node(pts).picture, PictureMountPoint);
    EXPECT_TRUE(results.tree.children(pts).empty());
    auto it = std::find_if(results.junctionList.rows().begin(), results.junctionList.rows().end(),
                           [](const JunctionRow& j) { return j.path == "/dev/pts"; });
    ASSERT_NE(it, results.junctionList.rows().end());
    EXPECT_EQ(it->type, 1);
    // For a mount point the listed target is the mounted file system's type and not a path.
    EXPECT_EQ(it->target, "devpts");
    EXPECT_EQ(results.tree.node(root).text, "/dev");
}

TEST_F(ScanWalk, NamesAreKeptByteExact) {
    const std::vector<std::string> names{"with blank ",
                                         "quote\"d",
                                         "com,ma",
                                         "line\nbreak",
                                         "Stra\xC3\x9F"
                                         "e",
                                         "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"};
    // Each name is used both as a folder holding a 1-byte file and as a 2-byte file in sub.
    for (const auto& n : names) {
        t.writeFile(n + "/" + n, 1);
        t.writeFile("sub/" + n, 2);
    }
    NodeId root = read();
    EXPECT_EQ(totals.files, 12);
    // Six names give 6 × 1 + 6 × 2 = 18 bytes in 12 files.
    EXPECT_EQ(totals.size, 18);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The root's children are the six name folders plus sub, in plain byte order.
    sorted.push_back("sub");
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(childTexts(results.tree, root), sorted);
    for (const auto& n : names)
        EXPECT_EQ(node(root, n).size, 1) << n;
    EXPECT_EQ(results.topList.at(0).path, t.path("sub") + "/");
}

TEST_F(ScanWalk, LargestFilesKeepTheNLargestWithTiesInWalkOrder) {
    // Walk order: a/1, a/2, b/1, b/2, c, d, e
    t.writeFile("a/1", 30);
    t.writeFile("a/2", 50);
    t.writeFile("b/1", 50);
    t.writeFile("b/2", 10);
    t.writeFile("c", 30);
    t.writeFile("d", 30);
    t.writeFile("e", 60);
    options.topCount = 5;
    // A sort set on the list beforehand must not change which rows are kept, or the size order
    // they come out in.
    results.topList.setSortDefinition({"", SortType::Text, 0}); // the user sorted by name
    read();
    std::vector<std::string> got;
    for (const FileRow& r : results.topList.rows())
        got.push_back(r.path.substr(t.root().size() + 1) + r.name + " " + std::to_string(r.size));
    // Only 5 are kept: after e, the ties at 50 and at 30 stay in walk order, so a/1 and c are kept
    // while d, met later, is dropped.
    EXPECT_EQ(got, (std::vector<std::string>{"e 60", "a/2 50", "b/1 50", "a/1 30", "c 30"}));
    EXPECT_EQ(results.topList.at(0).type, "type of e");
    EXPECT_NE(
        std::find(host.calls.begin(), host.calls.end(), "caption 5 größten Dateien von '" + t.root() + "/'"),
        host.calls.end());
}

TEST_F(ScanWalk, LargestFilesEqualTheBruteForceAnswerPastTheTrimPoint) {
    // More than N + 100 files with many ties and zero sizes, where the list is cut while walking.
    struct File {
        std::string name;
        std::int64_t size;
    };
    std::vector<File> files;
    for (int i = 0; i < 240; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        // Sizes repeat and include zeros: for example i = 0 gives size 0, and i = 1 gives 37 % 11
        // = 4, which is not zero, so its size is 37 % 13 = 11.
        files.push_back({name, (i * 37) % 11 == 0 ? 0 : (i * 37) % 13});
        t.writeFile(name, files.back().size);
    }
    // Counts of 1, 5 and 12 leave more than count + 100 files among the 240, enough to force
    // trimming during the walk; with 300 every file is kept.
    for (int n : {1, 5, 12, 300}) {
        SCOPED_TRACE(n);
        results = ScanResults{};
        options.topCount = n;
        read();
        std::vector<File> expected = files;
        // A stable sort of files made in name order, which is also walk order, gives the reference
        // answer with ties in walk order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const File& a, const File& b) { return a.size > b.size; });
        expected.resize(std::min<std::size_t>(n, expected.size()));
        ASSERT_EQ(results.topList.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(results.topList.at(i).name, expected[i].name) << i;
            EXPECT_EQ(results.topList.at(i).size, expected[i].size) << i;
        }
    }
}

TEST_F(ScanWalk, NoLargestFilesForACountOfZeroOrLess) {
    t.writeFile("f", 10);
    // results is not reset between the two reads; the list stays empty because neither count lets
    // any file in.
    for (int n : {0, -3}) {
        options.topCount = n;
        read();
        EXPECT_TRUE(results.topList.empty()) << n;
    }
}

TEST_F(ScanWalk, CommandLineModeMakesJunctionRowsOnly) {
    t.writeFile("f", 10);
    t.hardlink("f", "g");
    t.makeFolder("real");
    t.symlink("real", "z-link");
    t.symlink("real", "a-link");
    options.commandLineMode = true;
    results.junctionList.setSortDefinition({"", SortType::Text, 1});
    NodeId root = read();
    EXPECT_TRUE(results.topList.empty());
    EXPECT_TRUE(results.hardlinkList.empty());
    ASSERT_EQ(results.junctionList.size(), 2u);
    // The text sort set on the list is not applied in this mode; rows stay in walk order, with
    // a-link before z-link by byte order.
    EXPECT_EQ(results.junctionList.at(0).path, t.path("a-link")) << "walk order: not sorted";
    EXPECT_EQ(results.tree.node(root).size, 10) << "hard links still count once";
    for (const auto& call : host.calls)
        EXPECT_NE(call.rfind("caption", 0), 0u) << "no caption";
}

// Without a window the walk sorts each row's children as the row is finished and the run ends with
// the top levels: the rows must come out as a sort of every level at the end orders them, ties
// (equal sizes: the order met) and a level of its own definition included.
TEST_F(ScanWalk, WithoutAWindowTheRowsComeOutAsSortingEveryLevelAtTheEndOrdersThem) {
    for (const char* top : {"a", "b", "c"})
        for (const char* mid : {"m1", "m2", "m3", "m4"})
            for (const char* leaf : {"x", "y", "z"}) {
                const std::string folder = std::string(top) + "/" + mid + "/" + leaf;
                // Sizes with ties at every level, and one folder holding more than its siblings.
                t.writeFile(folder + "/f", leaf[0] == 'y' ? 7 : 3);
                if (std::string(mid) == "m3") t.writeFile(folder + "/g", 11);
            }
    t.writeFile("b/own", 5);
    for (bool nameOrderBelow : {false, true}) {
        SCOPED_TRACE(nameOrderBelow);
        ScanResults headless;
        // Gives level 3 its own name sort, so that the walk's sort of each finished row must
        // follow a definition specific to that level.
        if (nameOrderBelow) headless.levelSorts.set(3, {"", SortType::Text, 1});
        ScanOptions commandLine = options;
        commandLine.commandLineMode = true;
        ScanSession session(headless, commandLine);
        session.queue() = {t.root(), t.path("b")};
        session.runQueue();
        const auto rows = [&] {
            std::vector<NodeId> out;
            for (std::size_t i = 0; i < headless.tree.rowCount(); ++i)
                out.push_back(headless.tree.rowAt(i));
            return out;
        };
        const std::vector<NodeId> walked = rows();
        // First root: itself, 3 top folders, 12 middle, 36 leaves and b's own-files row. Second
        // root: itself, 4 middle, 12 leaves and its own-files row.
        ASSERT_EQ(walked.size(), (1 + 3 + 12 + 36 + 1) + (1 + 4 + 12 + 1)); // own files only in "b"
        // Re-sorting every level after the walk must leave the row order exactly as the walk
        // produced it.
        headless.tree.sortAllLevels(headless.levelSorts);
        EXPECT_EQ(rows(), walked);
    }
}

TEST_F(ScanWalk, StopKeepsPartialSumsLogsTheAbortAndDropsTheQueue) {
    t.writeFile("first/a/1", 1);
    t.writeFile("first/a/2", 1);
    t.writeFile("first/a/3", 1);
    t.writeFile("first/b/1", 1);
    t.writeFile("second/x", 1);
    // Stops on the third pace call, so of the first root only the "a" row and a/1 are counted, and
    // the queued second root is dropped.
    StopAfterPacer pacer(3); // 1: "a" at the root, 2: a/1, 3: a/2 - stop
    // The one-thread reader: the parallel one may add pace calls while it waits for a listing.
    SerialDirectoryReader reader;
    ScanSession session(results, options, &host, &pacer, &reader);
    session.queue() = {t.path("first"), t.path("second")};
    session.runQueue();

    ASSERT_EQ(results.tree.roots().size(), 1u);
    NodeId root = results.tree.roots()[0];
    // Expected: 1 byte, 1 file and 1 folder, with no unreadable folders.
    EXPECT_EQ(session.lastTotals(), (ScanTotals{1, 1, 1, 0}));
    EXPECT_EQ(childTexts(results.tree, root), (std::vector<std::string>{"a"}));
    EXPECT_EQ(node(root, "a").size, 1);
    EXPECT_EQ(node(root, "a").percent, 100);
    EXPECT_EQ(stopStatus().load(), StopNone);
    // Not "OK.": the figures are incomplete, until the next walk ends.
    EXPECT_EQ(host.lastStatus, "Einlesen abgebrochen: die Zahlen sind unvollständig.");
    EXPECT_TRUE(host.figuresIncomplete);
    ASSERT_EQ(results.topList.size(), 1u) << "the lists are finished with what was found";

    // The log of a stopped walk: the separator, the root, the partial counts and the abort line.
    const std::vector<std::string> expected{
        std::string(40, '-'),
        "Einlesen: " + t.path("first") + "/",
        "Ordneranzahl: 1",
        "Dateianzahl: 1",
        "Dateigröße: 1 Bytes (1 Bytes)",
        "Der Vorgang wurde vom Anwender abgebrochen!",
    };
    EXPECT_EQ(log(), expected);

    // A later run that ends normally restores "OK." and clears the incomplete flag.
    session.queue() = {t.path("second")};
    session.runQueue();
    EXPECT_EQ(host.lastStatus, "OK.");
    EXPECT_FALSE(host.figuresIncomplete);
}

TEST_F(ScanWalk, ARootIsKeptWithoutItsSlashAndShownWithIt) {
    t.writeFile("a/file", 5);
    const std::string shown = t.root() + "/";
    // A root given without a slash, with one, and with two: every form is stored without a slash
    // and shown with exactly one.
    for (const std::string& given : {t.root(), t.root() + "/", t.root() + "//"}) {
        SCOPED_TRACE(given);
        ScanResults scanned;
        host.calls.clear();
        ScanSession session(scanned, options, &host);
        const NodeId root = session.scanRoot(given, 8, kNoNode, true);
        EXPECT_EQ(scanned.tree.node(root).text, t.root());
        EXPECT_EQ(scanned.tree.fullPath(rowAt(scanned.tree, root, "a")), t.path("a"));
        ASSERT_EQ(scanned.topList.size(), 1u);
        EXPECT_EQ(scanned.topList.at(0).cell("path"), CellValue(t.path("a") + "/"));
        EXPECT_NE(
            std::find(host.calls.begin(), host.calls.end(), "caption 1 größten Dateien von '" + shown + "'"),
            host.calls.end());
    }
    std::vector<std::string> read;
    for (const std::string& line : log())
        if (line.starts_with("Einlesen: ")) read.push_back(line);
    // One "Einlesen" line per scan, each showing the root with a single slash.
    EXPECT_EQ(read, std::vector<std::string>(3, "Einlesen: " + shown));
}

TEST_F(ScanWalk, LogLinesOfAFullScan) {
    for (int i = 0; i < 1200; ++i)
        t.makeFolder("many/" + std::to_string(i));
    t.writeFile("big", 3 * 1024 * 1024 + 512);
    read();
    const std::vector<std::string> expected{
        std::string(40, '-'), "Einlesen: " + t.root() + "/",           "Ordneranzahl: 1,201",
        "Dateianzahl: 1",     "Dateigröße: 3.00 MB (3,146,240 Bytes)",
    };
    EXPECT_EQ(log(), expected);
}

// Times beyond the date range (the years 10684 and -1; a tmpfs keeps them) show a substitute date;
// the walk writes one line for them into the error log, naming the first such file it gave a row,
// however many there are.
TEST_F(ScanWalk, FileTimesBeyondTheDateRangeAreLoggedOncePerWalk) {
    const std::string disk = t.makeFolder("disk");
    // The tmpfs is mounted in a private child process; exit status 77 signals that it could not be
    // mounted, and the test is then skipped.
    const ChildOutcome child = runInChild([&] {
        if (const std::string why = mountPrivateTmpfs(disk); !why.empty()) {
            std::fputs(why.c_str(), stderr);
            return 77;
        }
        const auto file = [&](const std::string& name, std::int64_t access, std::int64_t write) {
            t.writeFile("disk/" + name, 10);
            const timespec times[2] = {{access, 0}, {write, 0}};
            return ::utimensat(AT_FDCWD, t.path("disk/" + name).c_str(), times, 0) == 0;
        };
        // Each helper call writes a 10-byte file and sets its access and modification times; a
        // failure to set them ends the child with status 1.
        if (!file("a future", 1700000000, 275000000000) || !file("b past", -62200000000, 1700000000) ||
            !file("c now", 1700000000, 1700000000))
            return 1;
        read("disk");
        read("disk");
        return 0;
    });
    if (child.exitStatus == 77) GTEST_SKIP() << child.stderrText;
    ASSERT_EQ(child.exitStatus, 0) << child.stderrText;
    const std::string log = data.read("error.log");
    std::vector<std::string> lines;
    // Collects the text after each " - " before "Die Datei" up to the end of its line, one entry
    // per error-log line of that kind.
    for (std::size_t at = log.find(" - Die Datei"); at != std::string::npos;
         at = log.find(" - Die Datei", at + 1))
        lines.push_back(log.substr(at + 3, log.find('\n', at) - at - 3));
    ASSERT_EQ(lines.size(), 2u) << log; // one a walk
    for (const std::string& line : lines)
        EXPECT_EQ(
            line.rfind("Die Datei '" + disk + "/a future' besitzt ein ungültiges Datum. Error5: Y10684M", 0),
            0u)
            << line;
}

TEST_F(ScanWalk, OwnFilesOnlyLeavesTheListsAlone) {
    t.writeFile("f", 10);
    t.writeFile("empty", 0);
    t.writeFile("sub/g", 20);
    t.hardlink("f", "h");
    t.symlink("sub", "link");
    ScanSession session(results, options, &host);
    NodeId root = session.scanRoot(t.root() + "/", 8, kNoNode, true);
    const std::size_t top = results.topList.size(), links = results.hardlinkList.size(),
                      junctions = results.junctionList.size();
    // The product is non-zero only if all three lists have entries, so the checks below that the
    // lists stay as they were are meaningful.
    ASSERT_GT(top * links * junctions, 0u);
    const std::size_t logSize = data.read("Quolmar.log").size();

    // The own-files row is removed so that the rescan must build it again.
    results.tree.remove(rowAt(results.tree, root, "Dateien"));
    // Passing the existing root and false rescans only the root's own files into that root: the
    // lists and the log stay untouched.
    NodeId again = session.scanRoot(t.root() + "/", 8, root, false);
    EXPECT_EQ(again, root);
    EXPECT_EQ(results.topList.size(), top);
    EXPECT_EQ(results.hardlinkList.size(), links);
    EXPECT_EQ(results.junctionList.size(), junctions);
    EXPECT_EQ(data.read("Quolmar.log").size(), logSize) << "nothing logged";
    const FolderNode& files = node(root, "Dateien");
    // f, h and the empty file make 3 files and 10 + 10 + 0 = 20 bytes.
    EXPECT_EQ(files.size, 20) << "f and h both count: no hard-link check here";
    EXPECT_EQ(files.files, 3);
    EXPECT_EQ(results.tree.node(root).size, 30) << "the root's cells stay";

    // Files of zero bytes only: no own-files row.
    TempTree zero;
    zero.writeFile("z", 0);
    ScanTotals z;
    NodeId zeroRoot = results.tree.addRoot(zero.root());
    // One file of zero bytes is counted in the totals, but a root whose own files add up to zero
    // bytes gets no own-files row.
    session.scanOwnFiles(zero.root() + "/", zeroRoot, z);
    EXPECT_EQ(z, (ScanTotals{0, 1, 0, 0}));
    EXPECT_TRUE(results.tree.children(zeroRoot).empty());
}

TEST_F(ScanWalk, DeepTreesShadeToBlackAndOutgrowTheDescriptorLimit) {
    std::string path;
    for (int i = 0; i < 150; ++i)
        path += "d/";
    t.writeFile(path + "f", 9);
    options.folderColorFade = true;
    NodeId root = read();
    EXPECT_EQ(totals, (ScanTotals{9, 1, 150, 0}));
    std::string rel = "d";
    for (int level = 1; level <= 150; ++level, rel += "/d") {
        const FolderNode& n = node(root, rel);
        // 255 − 6 × level, clamped at 0: level 42 gives 3, and from level 43 on the shade is
        // black.
        const int grey = std::max(0, 255 - 6 * level);
        ASSERT_EQ(n.shade, grey * 0x010101) << level;
        ASSERT_EQ(n.size, 9) << level;
    }
}

TEST_F(ScanWalk, RootRowTexts) {
    struct {
        std::string path, text;
    } cases[] = {{"/", "/"}, {t.root() + "/", t.root()}, {t.root(), t.root()}};
    ScanSession session(results, options);
    for (const auto& c : cases) {
        NodeId root = session.scanRoot(c.path, 9, kNoNode, false);
        EXPECT_EQ(results.tree.node(root).text, c.text);
        EXPECT_EQ(results.tree.node(root).picture, PictureNone) << "9 is no folder-box image";
    }
}

} // namespace
