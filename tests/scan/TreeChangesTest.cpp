// Changes of a scanned tree on real fixture folders: a folder read again in full and only its own
// files, a folder gone since the scan, a stop during the read, deleting a folder to the trash and
// for good (ancestor totals and percents), a deletion stopped half-way or failing half-way (the
// tree follows the disk), and the rows that are never deleted.
#include "scan/TreeChanges.h"

#include "foundation/settings/Translation.h"
#include "scan/ScanSession.h"
#include "scan/TickPacer.h"
#include "support/DiskImage.h"
#include "support/ImmutableFile.h"
#include "support/ScanTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Totals {
    std::int64_t size, files, folders;
    bool operator==(const Totals&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Totals& t) {
    return out << t.size << "/" << t.files << "/" << t.folders;
}

// The example tree: root 1000 bytes, 10 files, 4 folders; "x" 300 bytes, 3 files, 1 folder; "y"
// 300 bytes, 3 files, 1 folder; the root's own files 400 bytes, 4 files.
void writeExample(TempTree& t) {
    t.writeFile("x/f1", 100);
    t.writeFile("x/f2", 100);
    t.writeFile("x/sub/f3", 100);
    t.writeFile("y/g1", 100);
    t.writeFile("y/g2", 100);
    t.writeFile("y/sub2/h1", 100);
    for (const char* name : {"r1", "r2", "r3", "r4"})
        t.writeFile(name, 100);
}

class TreeChanges : public ::testing::Test {
protected:
    TempTree data{TempTree::ProgramDataFolder};
    TempTree t;
    ScanResults results;
    ScanOptions options;
    RecordingHost host;
    std::unique_ptr<ScanSession> session;

    void SetUp() override {
        unloadCatalogue();
        stopStatus() = StopNone;
        options.createListTop = true;
        options.topCount = 100;
    }
    void TearDown() override { stopStatus() = StopNone; }

    void scan(Pacer* pacer = nullptr) {
        session = std::make_unique<ScanSession>(results, options, &host, pacer);
        session->queue().push_back(t.root() + "/");
        session->runQueue();
        ASSERT_EQ(results.tree.roots().size(), 1u);
    }
    FolderTree& tree() { return results.tree; }
    NodeId root() { return tree().roots().front(); }
    NodeId row(const std::string& relative) { return rowAt(tree(), root(), relative); }
    Totals totals(NodeId n) {
        const FolderNode& f = tree().node(n);
        return {f.size, f.files, f.folders};
    }
    NodeId own(NodeId folder) {
        for (NodeId c : tree().children(folder))
            if (tree().node(c).kind == FolderRowKind::OwnFiles) return c;
        return kNoNode;
    }
    enum class Action { Delete, Trash, Rename, Rescan };
    // Carries out an action on a folder row whose folder something else took the place of since
    // the scan (at path); true when it was refused because of that. A rescan shows the row's
    // folder as gone and brings none of the other folder's rows in.
    bool refusedAsAnotherEntry(Action action, NodeId row, const std::string& path) {
        const std::string_view another = "Dort steht jetzt ein anderer Eintrag als beim Einlesen.";
        switch (action) {
        case Action::Delete:
        case Action::Trash: {
            const FolderDeletion d = deleteFolderRow(*session, row, action == Action::Trash);
            return d.refused && d.message.find(another) != std::string::npos;
        }
        case Action::Rename:
            return renameShownEntry(results.roots, path, shownFolderEntry(tree(), row), "renamed")
                       .find(another) != std::string::npos;
        case Action::Rescan: {
            const RescanOutcome out = rescanRow(*session, row, true);
            return out.gone && tree().children(row).empty();
        }
        }
        return false;
    }
    // Every row's percent is its share of its parent's size (2 decimals, halves to even).
    void expectPercentsRight() {
        for (std::size_t i = 0; i < tree().rowCount(); ++i) {
            const NodeId n = tree().rowAt(i);
            const NodeId p = tree().node(n).parent;
            if (p == kNoNode) continue;
            const double whole = double(tree().node(p).size), part = double(tree().node(n).size);
            const double want = whole == 0 || part == 0 ? 0 : std::nearbyint(part * 100 / whole * 100) / 100;
            EXPECT_NEAR(tree().node(n).percent, want, 0.0051) << tree().fullPath(n);
        }
    }
    // Every row of the tree against a fresh scan of the disk: the same rows by path, each with the
    // same size, files and folders.
    void expectLikeTheDisk() {
        ScanResults fresh;
        ScanSession again(fresh, options);
        again.queue().push_back(t.root() + "/");
        again.runQueue();
        auto rowsOf = [](const FolderTree& tree) {
            std::map<std::string, Totals> rows;
            for (std::size_t i = 0; i < tree.rowCount(); ++i) {
                const NodeId n = tree.rowAt(i);
                const FolderNode& f = tree.node(n);
                rows[tree.fullPath(n) + (f.kind == FolderRowKind::OwnFiles ? " (own files)" : "")] = {
                    f.size, f.files, f.folders};
            }
            return rows;
        };
        const auto want = rowsOf(fresh.tree), have = rowsOf(tree());
        for (const auto& [path, totals] : want) {
            auto it = have.find(path);
            if (it == have.end())
                ADD_FAILURE() << "no row " << path;
            else
                EXPECT_EQ(it->second, totals) << path;
        }
        for (const auto& [path, totals] : have)
            EXPECT_TRUE(want.count(path)) << "a row the disk does not have: " << path;
    }
    // A row's totals equal the sum of its children's (folders: children and their folders).
    void expectSumsRight(NodeId n) {
        if (tree().children(n).empty()) return;
        Totals sum{0, 0, 0};
        for (NodeId c : tree().children(n)) {
            expectSumsRight(c);
            sum.size += tree().node(c).size;
            sum.files += tree().node(c).files;
            if (tree().node(c).kind != FolderRowKind::OwnFiles) sum.folders += 1 + tree().node(c).folders;
        }
        EXPECT_EQ(totals(n), sum) << tree().fullPath(n);
    }
};

TEST_F(TreeChanges, FullRescanMovesEveryAncestorByTheDifference) {
    writeExample(t);
    scan();
    ASSERT_EQ(totals(root()), (Totals{1000, 10, 4}));
    ASSERT_EQ(totals(row("x")), (Totals{300, 3, 1}));

    // x grows to 500 bytes, 5 files, 2 folders; rescanned from its own-files row.
    t.writeFile("x/f4", 100);
    t.writeFile("x/new/f5", 100);
    ASSERT_NE(own(row("x")), kNoNode);
    const RescanOutcome out = rescanRow(*session, own(row("x")), true);
    EXPECT_EQ(out.folder, row("x"));
    EXPECT_EQ(out.path, t.path("x"));
    EXPECT_FALSE(out.gone);
    EXPECT_EQ(totals(row("x")), (Totals{500, 5, 2}));
    EXPECT_EQ(totals(root()), (Totals{1200, 12, 5}));
    EXPECT_EQ(childTexts(tree(), row("x")), (std::vector<std::string>{"Dateien", "new", "sub"}));
    EXPECT_EQ(totals(own(row("x"))), (Totals{300, 3, 0}));
    expectSumsRight(root());
    expectPercentsRight();
    // The largest-files list holds the rescanned folder's files only.
    EXPECT_EQ(results.topList.size(), 5u);
    // The tree is sorted again: x (500) is now above the own files (400) and y (300).
    EXPECT_EQ(childTexts(tree(), root()), (std::vector<std::string>{"x", "Dateien", "y"}));
}

TEST_F(TreeChanges, FullRescanOfARootAndOfTheRootFolder) {
    writeExample(t);
    scan();
    t.writeFile("r5", 1000);
    rescanRow(*session, root(), true);
    EXPECT_EQ(totals(root()), (Totals{2000, 11, 4}));
    EXPECT_DOUBLE_EQ(tree().node(root()).percent, 100);
    EXPECT_EQ(results.topList.size(), 11u);
    expectSumsRight(root());
    expectPercentsRight();

    // "/" keeps its exact path: the rows below join without "//".
    ScanResults slash;
    FolderTree& s = slash.tree;
    const NodeId r = s.addRoot("/");
    ScanSession onSlash(slash, options);
    const NodeId tmp = s.addChild(r, t.root().substr(1)); // "tmp/quolmar-tree-..." as one row text
    s.setSizeAndFiles(tmp, 5, 1);
    s.setSizeAndFiles(r, 5, 1);
    const RescanOutcome out = rescanRow(onSlash, tmp, true);
    EXPECT_EQ(out.path, t.root());
    EXPECT_EQ(s.node(tmp).size, 2000);
    EXPECT_EQ(s.node(r).size, 2000);
}

TEST_F(TreeChanges, FilesOnlyRescanCorrectsTheOwnFiles) {
    t.writeFile("leaf/big", 100);
    t.writeFile("leaf/empty1", 0);
    t.writeFile("leaf/empty2", 0);
    t.writeFile("leaf/small", 50);
    t.writeFile("mixed/own", 70);
    t.writeFile("mixed/sub/f", 30);
    t.writeFile("bare/sub/f", 10);
    scan();
    const Totals root0 = totals(root());

    struct Case {
        const char* folder;
        std::vector<std::string> remove; // files deleted before the rescan
        std::vector<std::string> add;    // files written before the rescan (10 bytes each)
        Totals folderAfter;
        bool ownRowAfter;
        Totals rootMove;
    };
    const Case cases[] = {
        // A folder without subfolder rows: exactly the deleted file goes; the zero-byte files
        // stay counted; no own-files row appears under it.
        {"leaf", {"leaf/big"}, {}, {50, 3, 0}, false, {-100, -1, 0}},
        // The last own file of a folder with subfolder rows: its own-files row goes.
        {"mixed", {"mixed/own"}, {}, {30, 1, 1}, false, {-70, -1, 0}},
        // Files added outside to a folder that had none: added once, in a new own-files row.
        {"bare", {}, {"bare/n1", "bare/n2"}, {30, 3, 1}, true, {20, 2, 0}},
    };
    Totals expectedRoot = root0;
    for (const Case& c : cases) {
        for (const auto& f : c.remove)
            std::filesystem::remove(t.path(f));
        for (const auto& f : c.add)
            t.writeFile(f, 10);
        const NodeId folder = row(c.folder);
        const Totals folders0 = totals(folder);
        rescanRow(*session, folder, false);
        EXPECT_EQ(totals(folder), c.folderAfter) << c.folder;
        EXPECT_EQ(totals(folder).folders, folders0.folders) << c.folder;
        EXPECT_EQ(own(folder) != kNoNode, c.ownRowAfter) << c.folder;
        expectedRoot = {expectedRoot.size + c.rootMove.size, expectedRoot.files + c.rootMove.files,
                        expectedRoot.folders};
        EXPECT_EQ(totals(root()), expectedRoot) << c.folder;
        expectSumsRight(root());
        expectPercentsRight();
    }
    // Only the own files were read: the lists of the scan stay.
    EXPECT_EQ(results.topList.size(), 7u);
}

TEST_F(TreeChanges, RescanOfAFolderDeletedOutside) {
    writeExample(t);
    scan();
    const NodeId y = row("y");
    std::filesystem::remove_all(t.path("y"));
    const RescanOutcome out = rescanRow(*session, y, true);
    EXPECT_TRUE(out.gone);
    EXPECT_EQ(out.folder, y);
    EXPECT_TRUE(tree().children(y).empty());
    EXPECT_EQ(totals(y), (Totals{0, 0, 0}));
    // The row stays (it is still one of the root's folders) with nothing below it.
    EXPECT_EQ(totals(root()), (Totals{700, 7, 3}));
    expectPercentsRight();
}

TEST_F(TreeChanges, StopDuringRescanKeepsWhatWasMeasured) {
    writeExample(t);
    for (int i = 0; i < 30; ++i)
        t.writeFile("x/more/m" + std::to_string(i), 10);
    scan();
    const Totals root0 = totals(root()), x0 = totals(row("x"));
    ASSERT_EQ(x0, (Totals{600, 33, 2}));
    StopAfterPacer stop(10);
    ScanSession stopping(results, options, &host, &stop);
    rescanRow(stopping, row("x"), true);
    const Totals x1 = totals(row("x"));
    EXPECT_LT(x1.files, x0.files);
    EXPECT_EQ(totals(root()), (Totals{root0.size - x0.size + x1.size, root0.files - x0.files + x1.files,
                                      root0.folders - x0.folders + x1.folders}));
}

TEST_F(TreeChanges, DeletingAFolderMovesTheAncestors) {
    // 400 bytes, 2 files, 3 subfolders below a root of 1000 bytes, 10 files, 8 folders.
    t.writeFile("del/a/f", 200);
    t.makeFolder("del/b");
    t.writeFile("del/b/c/f", 200);
    t.writeFile("keep/f1", 100);
    t.writeFile("keep/k1/f", 100);
    t.writeFile("keep/k2/f", 100);
    t.writeFile("keep/k3/f", 100);
    t.writeFile("keep/k3/g", 100);
    t.writeFile("o1", 34);
    t.writeFile("o2", 33);
    t.writeFile("o3", 33);
    scan();
    ASSERT_EQ(totals(root()), (Totals{1000, 10, 8}));
    ASSERT_EQ(totals(row("del")), (Totals{400, 2, 3}));

    for (bool toTrash : {true, false}) {
        SCOPED_TRACE(toTrash ? "trash" : "permanent");
        if (!toTrash) {
            t.writeFile("del/a/f", 200);
            t.writeFile("del/b/c/f", 200);
            rescanRow(*session, root(), true);
            ASSERT_EQ(totals(root()), (Totals{1000, 10, 8}));
        }
        std::filesystem::create_directories(data.path("share"));
        ScopedEnvironment home("XDG_DATA_HOME", data.path("share"));
        const FolderDeletion d = deleteFolderRow(*session, row("del"), toTrash);
        EXPECT_EQ(d.code, 0) << d.message;
        EXPECT_FALSE(t.exists("del"));
        EXPECT_EQ(row("del"), kNoNode);
        EXPECT_EQ(totals(root()), (Totals{600, 8, 4}));
        expectPercentsRight();
        // Only the trash iteration put a "del" there; the permanent one added none beside it.
        EXPECT_TRUE(std::filesystem::exists(data.path("share/Trash/files/del")));
        EXPECT_FALSE(std::filesystem::exists(data.path("share/Trash/files/del.2")));
        const auto log = logTexts(data.read("Quolmar.log"));
        EXPECT_EQ(log.back(), (toTrash ? "PAPIERKORB: " : "GELÖSCHT: ") + t.path("del"));
    }

    // A deeper folder: every ancestor moves, the rows beside it get new percents.
    const FolderDeletion d = deleteFolderRow(*session, row("keep/k3"), false);
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(totals(row("keep")), (Totals{300, 3, 2}));
    EXPECT_EQ(totals(root()), (Totals{400, 6, 3}));
    expectPercentsRight();
}

TEST_F(TreeChanges, AStoppedDeletionKeepsWhatIsLeftAndTheTreeFollowsTheDisk) {
    for (int i = 0; i < 20; ++i) {
        t.writeFile("del/d" + std::to_string(i) + "/a", 10);
        t.writeFile("del/d" + std::to_string(i) + "/deeper/b", 20);
    }
    t.writeFile("del/own", 5);
    t.writeFile("keep/k", 7);
    t.writeFile("r", 3);
    scan();
    host.recordStatus = true;
    // Pumps at every entry and asks for a stop at the 40th pump.
    int pumps = 0, stopAt = 40;
    TickPacer stopping(
        [&] {
            if (++pumps == stopAt) stopStatus() = StopRequested;
        },
        {}, [] { return std::int64_t(0); }, -1);
    ScanSession paced(results, options, &host, &stopping);
    const NodeId del = row("del");

    const FolderDeletion d = deleteFolderRow(paced, del, false, &host);
    EXPECT_TRUE(d.stopped()) << d.code << " " << d.message;
    EXPECT_TRUE(d.reread);
    EXPECT_EQ(d.message, "Das Löschen von '" + t.path("del") + "' wurde angehalten.");
    const auto log = logTexts(data.read("Quolmar.log"));
    EXPECT_NE(std::find(log.begin(), log.end(), d.message), log.end());
    EXPECT_EQ(stopStatus().load(), int(StopNone));
    EXPECT_TRUE(t.exists("del"));
    EXPECT_EQ(row("del"), del) << "the row stays, read again";
    EXPECT_LT(totals(del).files, 41);
    EXPECT_GT(totals(del).files + totals(del).folders, 0);
    expectLikeTheDisk();
    expectSumsRight(root());
    expectPercentsRight();
    // The progress was shown whenever events were pumped, naming the folder being worked on.
    std::vector<std::string> progress;
    for (const std::string& c : host.calls)
        if (c.starts_with("status Löschen: ")) progress.push_back(c);
    EXPECT_EQ(progress.size(), 40u);
    for (const std::string& c : progress)
        EXPECT_NE(c.find(" Einträge entfernt (" + t.path("del")), std::string::npos) << c;

    // A stop while the trash counts a folder's size for its cache leaves the folder in the trash.
    t.writeFile("trash me/x/y", 9);
    rescanRow(*session, root(), true);
    pumps = 0;
    stopAt = 1;
    std::filesystem::create_directories(data.path("share"));
    ScopedEnvironment home("XDG_DATA_HOME", data.path("share"));
    EXPECT_EQ(deleteFolderRow(paced, row("trash me"), true, &host).code, 0);
    EXPECT_EQ(row("trash me"), kNoNode);
    EXPECT_TRUE(std::filesystem::exists(data.path("share/Trash/files/trash me/x/y")));
    EXPECT_EQ(host.lastStatus, "Papierkorb: 1 Einträge gezählt (" + t.path("trash me") + ")");
    // The rest goes with the next deletion.
    stopStatus() = StopNone;
    stopAt = -1;
    EXPECT_EQ(deleteFolderRow(paced, row("del"), false, &host).code, 0);
    EXPECT_EQ(row("del"), kNoNode);
    expectLikeTheDisk();
    expectPercentsRight();
}

TEST_F(TreeChanges, ADeletionThatFailsHalfWayReadsWhatIsLeft) {
    t.writeFile("del/a/f", 100);
    const std::string locked = t.writeFile("del/locked/f", 10);
    t.writeFile("del/locked/g", 10);
    t.writeFile("del/z/f", 100);
    t.writeFile("keep/k", 7);
    scan();
    ImmutableFile guard(locked);
    if (!guard.ok()) GTEST_SKIP() << "the immutable flag cannot be set here (needs root rights)";
    const FolderDeletion d = deleteFolderRow(*session, row("del"), false);
    EXPECT_EQ(d.code, -EPERM);
    EXPECT_TRUE(d.reread);
    EXPECT_NE(d.message.find(locked), std::string::npos) << d.message;
    EXPECT_EQ(childTexts(tree(), row("del")), std::vector<std::string>{"locked"});
    EXPECT_EQ(totals(row("del")), (Totals{10, 1, 1}));
    expectLikeTheDisk();
    expectPercentsRight();
}

TEST_F(TreeChanges, RowsThatAreNeverDeletedAndFailuresThatLeaveTheTree) {
    writeExample(t);
    scan();
    // A real folder named like the own-files row, made after the scan.
    t.writeFile("Dateien/keep", 1);
    const Totals root0 = totals(root());
    const std::size_t rows0 = tree().rowCount();
    for (NodeId refused : {own(root()), root()}) {
        const FolderDeletion d = deleteFolderRow(*session, refused, false);
        EXPECT_EQ(d.code, -EPERM);
        EXPECT_TRUE(tree().isValid(refused));
    }
    EXPECT_TRUE(t.exists("Dateien/keep"));
    EXPECT_TRUE(t.exists("r1"));

    // Gone since the scan: "not found", named in the message and the log; row and totals stay.
    std::filesystem::remove_all(t.path("y"));
    FolderDeletion d = deleteFolderRow(*session, row("y"), false);
    EXPECT_EQ(d.code, -ENOENT);
    EXPECT_NE(d.message.find(t.path("y")), std::string::npos) << d.message;
    EXPECT_NE(row("y"), kNoNode);
    const auto log = logTexts(data.read("Quolmar.log"));
    EXPECT_NE(std::find(log.begin(), log.end(), d.message), log.end());

    // A trash that cannot be made: the folder stays where it is, not deleted instead.
    t.writeFile("not-a-folder", 1);
    {
        ScopedEnvironment home("XDG_DATA_HOME", t.path("not-a-folder"));
        d = deleteFolderRow(*session, row("x"), true);
    }
    EXPECT_NE(d.code, 0);
    EXPECT_TRUE(d.message.starts_with("Beim Verschieben des Ordners'" + t.path("x") + "'")) << d.message;
    EXPECT_TRUE(t.exists("x/sub/f3"));
    EXPECT_NE(row("x"), kNoNode);
    EXPECT_EQ(totals(root()), root0);
    EXPECT_EQ(tree().rowCount(), rows0);
}

// Between the scan and the action, someone who shares the scanned folder swaps a folder on the way
// for a link to another place, or a folder for a file: nothing there may change, the rows stay.
TEST_F(TreeChanges, ActionsRefuseWhatWasSwappedSinceTheScan) {
    t.writeFile("scan/a/b/f", 100);
    t.writeFile("scan/c/g", 100);
    t.writeFile("victim/b/f", 7);
    t.writeFile("victim/b/deep/h", 7);
    session = std::make_unique<ScanSession>(results, options, &host, nullptr);
    session->queue().push_back(t.path("scan") + "/");
    session->runQueue();
    const NodeId scanRoot = tree().roots().front();
    const NodeId b = rowAt(tree(), scanRoot, "a/b"), c = rowAt(tree(), scanRoot, "c");
    ASSERT_NE(b, kNoNode);
    const std::size_t rows0 = tree().rowCount();
    const Totals root0 = totals(scanRoot);

    std::filesystem::rename(t.path("scan/a"), t.path("a.old"));
    t.symlink("../victim", "scan/a");
    std::filesystem::remove_all(t.path("scan/c"));
    t.writeFile("scan/c", 5); // a file where the folder was

    std::filesystem::create_directories(data.path("share"));
    ScopedEnvironment home("XDG_DATA_HOME", data.path("share"));
    for (bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "trash" : "permanent");
        for (NodeId swapped : {b, c}) {
            const FolderDeletion d = deleteFolderRow(*session, swapped, toTrash);
            EXPECT_NE(d.code, 0);
            EXPECT_TRUE(d.refused);
            EXPECT_NE(d.message.find("nicht mehr, was die Zeile zeigt"), std::string::npos) << d.message;
            EXPECT_TRUE(tree().isValid(swapped));
        }
    }
    EXPECT_EQ(t.read("victim/b/f"), std::string(7, 'x'));
    EXPECT_TRUE(t.exists("victim/b/deep/h"));
    EXPECT_EQ(t.read("scan/c"), std::string(5, 'x'));
    EXPECT_FALSE(std::filesystem::exists(data.path("share/Trash/files/b")));
    EXPECT_FALSE(std::filesystem::exists(data.path("share/Trash/files/c")));
    EXPECT_EQ(tree().rowCount(), rows0);
    EXPECT_EQ(totals(scanRoot), root0);

    // Read again, a folder replaced by a link is a folder that is gone: the link target's
    // contents never become its rows.
    const RescanOutcome out = rescanRow(*session, b, true);
    EXPECT_TRUE(out.gone);
    EXPECT_TRUE(tree().children(b).empty());
    EXPECT_EQ(totals(b), (Totals{0, 0, 0}));
    EXPECT_TRUE(t.exists("victim/b/deep/h"));
}

// The same folder scanned twice (a second root of the same path, as a hand-over makes it) and a
// folder below it scanned as a root of its own: a folder deleted through one root leaves every row
// that shows it or lies in it, and each root keeps totals that add up to what is left on disk.
TEST_F(TreeChanges, ADeletedFolderLeavesEveryRowThatShowsIt) {
    struct Case {
        const char* deleted;
        bool toTrash;
        std::size_t rootsAfter; // the root of "a" goes when "a" goes
        Totals left;            // of each root of "root"
    };
    const Case cases[] = {
        {"a/b", false, 3, {1001, 2, 2}}, {"a/b", true, 3, {1001, 2, 2}}, {"a", false, 2, {1000, 1, 1}}};
    std::filesystem::create_directories(data.path("share"));
    ScopedEnvironment home("XDG_DATA_HOME", data.path("share"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deleted) + (c.toTrash ? " to the trash" : " for good"));
        TempTree place;
        place.writeFile("root/a/b/c/f", 100);
        place.writeFile("root/a/b/g", 10);
        place.writeFile("root/a/h", 1);
        place.writeFile("root/keep/k", 1000);
        results = ScanResults();
        session = std::make_unique<ScanSession>(results, options, &host, nullptr);
        for (const char* folder : {"root", "root", "root/a"}) {
            session->queue().push_back(place.path(folder) + "/");
            session->runQueue();
        }
        ASSERT_EQ(tree().roots().size(), 3u);
        const NodeId first = tree().roots()[0];

        const FolderDeletion d = deleteFolderRow(*session, rowAt(tree(), first, c.deleted), c.toTrash);
        ASSERT_EQ(d.code, 0) << d.message;
        EXPECT_FALSE(place.exists(std::string("root/") + c.deleted));
        EXPECT_EQ(tree().roots().size(), c.rootsAfter);
        for (NodeId r : tree().roots()) {
            SCOPED_TRACE(tree().fullPath(r));
            EXPECT_EQ(rowAt(tree(), r, c.deleted), kNoNode);
            if (tree().node(r).text == place.path("root")) {
                EXPECT_EQ(totals(r), c.left);
            } else {
                EXPECT_EQ(rowAt(tree(), r, "b"), kNoNode);
                EXPECT_EQ(totals(r), (Totals{1, 1, 0}));
            }
            expectSumsRight(r);
        }
        expectPercentsRight();
    }
}

// Between the rescan's check of the folder and the walk's start, the folder is moved away and a
// link to another place put at its path: the walk reads the folder it checked, from its
// descriptor, and the other place never becomes the row's rows.
TEST_F(TreeChanges, ARescanReadsTheFolderItCheckedNotWhereItsPathLeadsLater) {
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "own files");
        TempTree place;
        place.writeFile("root/x/mine/f", 100);
        place.writeFile("root/x/own", 10);
        place.writeFile("victim/theirs/g", 7000);
        place.writeFile("victim/own", 3000);
        FaultyReader reader;
        results = ScanResults();
        session = std::make_unique<ScanSession>(results, options, &host, nullptr, &reader);
        session->queue().push_back(place.path("root") + "/");
        session->runQueue();
        const NodeId x = rowAt(tree(), root(), "x");
        ASSERT_NE(x, kNoNode);
        ASSERT_EQ(totals(x), (Totals{110, 2, 1}));

        reader.beforeRoot = [&](const std::string& path) {
            if (path != place.path("root/x") + "/") return;
            std::filesystem::rename(place.path("root/x"), place.path("x.moved"));
            place.symlink(place.path("victim"), "root/x");
        };
        const RescanOutcome out = rescanRow(*session, x, full);
        EXPECT_FALSE(out.gone);
        EXPECT_EQ(totals(x), (Totals{110, 2, 1}));
        EXPECT_EQ(rowAt(tree(), x, "theirs"), kNoNode);
        if (full) {
            EXPECT_NE(rowAt(tree(), x, "mine"), kNoNode);
        }
        EXPECT_EQ(totals(root()), (Totals{110, 2, 2}));
    }
}

// Between the scan and the action, a folder is moved away and another real folder (no link) is
// moved into its place: the row's name and kind fit, only its identity tells. Every action on the
// row refuses; the other folder stays as it is and never becomes the row's rows.
TEST_F(TreeChanges, ActionsRefuseAnotherFolderMovedIntoTheRowsPlace) {
    std::filesystem::create_directories(data.path("share"));
    ScopedEnvironment home("XDG_DATA_HOME", data.path("share"));
    for (Action action : {Action::Delete, Action::Trash, Action::Rename, Action::Rescan}) {
        SCOPED_TRACE(int(action));
        TempTree place;
        place.writeFile("root/big/f", 100);
        place.writeFile("root/keep/g", 10);
        place.writeFile("other/precious", 7);
        place.writeFile("other/deeper/more", 7);
        results = ScanResults();
        session = std::make_unique<ScanSession>(results, options, &host, nullptr);
        session->queue().push_back(place.path("root") + "/");
        session->runQueue();
        const NodeId big = rowAt(tree(), root(), "big");
        ASSERT_NE(big, kNoNode);
        const Totals root0 = totals(root());
        const std::size_t rows0 = tree().rowCount();

        std::filesystem::rename(place.path("root/big"), place.path("big.old"));
        std::filesystem::rename(place.path("other"), place.path("root/big"));

        EXPECT_TRUE(refusedAsAnotherEntry(action, big, place.path("root/big")));
        EXPECT_FALSE(place.exists("root/renamed"));
        EXPECT_EQ(place.read("root/big/precious"), std::string(7, 'x'));
        EXPECT_TRUE(place.exists("root/big/deeper/more"));
        EXPECT_FALSE(std::filesystem::exists(data.path("share/Trash/files/big")));
        if (action != Action::Rescan) {
            EXPECT_EQ(tree().rowCount(), rows0);
            EXPECT_EQ(totals(root()), root0);
        }
    }
}

// Between the scan and the action the folder is removed and made again at its path with other files
// in it, as a build tool's "rm -rf build && mkdir build" does. ext4 gives the new folder the old
// one's inode number at once (xfs and btrfs give another): there only its birth time tells. Every
// action on the row refuses and the new folder keeps its files.
TEST_F(TreeChanges, ActionsRefuseAFolderMadeAgainAtTheRowsPath) {
    std::filesystem::create_directories(data.path("share"));
    ScopedEnvironment home("XDG_DATA_HOME", data.path("share"));
    std::string skipped;
    int tried = 0;
    for (const char* kind : {"ext4", "xfs", "btrfs"}) {
        SCOPED_TRACE(kind);
        const DiskImage disk(kind);
        if (!disk.mounted()) {
            skipped += disk.why() + "; ";
            continue;
        }
        ++tried;
        const std::string trashed = disk.path(".Trash-" + std::to_string(::getuid()) + "/files/big");
        for (Action action : {Action::Delete, Action::Trash, Action::Rename, Action::Rescan}) {
            SCOPED_TRACE(int(action));
            std::filesystem::remove_all(disk.path("root"));
            ASSERT_TRUE(disk.writeText("root/big/old", std::string(30, 'o')));
            ASSERT_TRUE(disk.writeText("root/keep/g", "g"));
            results = ScanResults();
            session = std::make_unique<ScanSession>(results, options, &host, nullptr);
            session->queue().push_back(disk.path("root") + "/");
            session->runQueue();
            const NodeId big = rowAt(tree(), root(), "big");
            ASSERT_NE(big, kNoNode);
            const Totals root0 = totals(root());
            const std::size_t rows0 = tree().rowCount();

            // Past the tick of the kernel's clock in which the scanned folder was made.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            struct stat before {
            }, after{};
            ::lstat(disk.path("root/big").c_str(), &before);
            std::filesystem::remove_all(disk.path("root/big"));
            ASSERT_TRUE(disk.writeText("root/big/new", std::string(5000, 'n')));
            ::lstat(disk.path("root/big").c_str(), &after);
            if (std::string_view(kind) == "ext4") {
                ASSERT_EQ(after.st_ino, before.st_ino) << "ext4 no longer hands the number out again";
            }

            EXPECT_TRUE(refusedAsAnotherEntry(action, big, disk.path("root/big")));
            EXPECT_FALSE(std::filesystem::exists(disk.path("root/renamed")));
            EXPECT_EQ(disk.read("root/big/new"), std::string(5000, 'n'));
            EXPECT_FALSE(std::filesystem::exists(trashed));
            if (action != Action::Rescan) {
                EXPECT_EQ(tree().rowCount(), rows0);
                EXPECT_EQ(totals(root()), root0);
            }
        }
    }
    if (tried == 0) GTEST_SKIP() << skipped;
}

} // namespace
