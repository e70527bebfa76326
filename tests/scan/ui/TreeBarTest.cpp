// The tree's commands in the main window, each sent the way the user sends it: the tree bar's
// (treeBar) through the control's Execute, the folder menu's by a right click on the row, the
// marked folders' through the main bar's popup. Checked by what the window then shows: units and
// decimals in the size cells, the column toggles, expanding and collapsing all rows and down to a
// level, the search with its wrap, rescans, deleting and trashing with the totals of every
// ancestor, removing one source and all of them, the full view and the tree's font.
#include "app/FolderHistory.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/StatusPanels.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/formats/SizeTexts.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridDelegate.h"
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "scan/StopStatus.h"
#include "scan/ui/TreeController.h"
#include "support/FixedDrives.h"
#include "support/ScopedEnvironment.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QFontDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <set>

using C = TreeCommand;

namespace {

CommandControl* control(CommandBars* set, int id) {
    CommandControl* c = set ? set->findControl(id) : nullptr;
    if (!c) qFatal("no control %d", id);
    return c;
}

// root: fruit/{kiwi1/{kiwi11/f, f}, plum/f}, stone/f (3.5 MB), own file: levels 0 to 3 of
// folder rows. The names are unlike the temporary root's, so a search meets only them.
void fillTree(TempTree& t) {
    t.writeFile("fruit/kiwi1/kiwi11/f.bin", 1000);
    t.writeFile("fruit/kiwi1/f.bin", 500);
    t.writeFile("fruit/plum/f.bin", 250);
    t.writeFile("stone/f.bin", 3670016);
    t.writeFile("own.bin", 50);
}

} // namespace

class TreeBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;
    std::unique_ptr<TempTree> m_fixture;
    std::unique_ptr<MainWindow> m_window;

    MainWindow& w() { return *m_window; }
    const FolderTree& tree() { return w().results().tree; }
    void exec(C id) { control(w().bars().treeBar, cmdId(id))->execute(); }
    void exec(int id) { control(w().bars().treeBar, id)->execute(); }
    bool mark(C id) { return control(w().bars().treeBar, cmdId(id))->isChecked(); }
    NodeId root() { return tree().roots().front(); }
    NodeId row(const std::string& relative) {
        NodeId n = root();
        std::size_t from = 0;
        while (from < relative.size()) {
            const std::size_t slash = relative.find('/', from);
            const std::string name = relative.substr(from, slash == std::string::npos ? slash : slash - from);
            NodeId next = kNoNode;
            for (NodeId c : tree().children(n))
                if (tree().node(c).text == name) next = c;
            if (next == kNoNode) qFatal("no row %s", relative.c_str());
            n = next;
            from = slash == std::string::npos ? relative.size() : slash + 1;
        }
        return n;
    }
    QString cell(NodeId node, int position) {
        QAbstractItemModel* m = w().treeModel();
        auto* model = static_cast<FolderTreeModel*>(m);
        return model->indexOf(node, GridView::columnOfPosition(position)).data().toString();
    }
    QString currentText() { return w().panes().treeView->currentIndex().data().toString(); }
    NodeId currentRow() { return model()->nodeOf(w().panes().treeView->currentIndex()); }
    void scan(const std::string& folder) { w().handOver({folder}); }
    FolderTreeModel* model() { return static_cast<FolderTreeModel*>(w().treeModel()); }
    // A click on the row as the user makes it (the row scrolled into view first).
    void click(NodeId n, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        GridView* view = w().panes().treeView;
        const QModelIndex index = model()->indexOf(n);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), button, mods, view->visualRect(index).center());
    }
    NodeId ownFiles(NodeId folder) {
        for (NodeId c : tree().children(folder))
            if (tree().node(c).kind == FolderRowKind::OwnFiles) return c;
        return kNoNode;
    }
    // Every row's percent is its share of its parent's size, and the size cells add up.
    void expectTotalsRight(NodeId n) {
        std::int64_t size = 0, files = 0, folders = 0;
        for (NodeId c : tree().children(n)) {
            expectTotalsRight(c);
            const FolderNode& k = tree().node(c);
            size += k.size;
            files += k.files;
            if (k.kind != FolderRowKind::OwnFiles) folders += 1 + k.folders;
            const double want =
                tree().node(n).size == 0
                    ? 0
                    : std::nearbyint(double(k.size) * 10000 / double(tree().node(n).size)) / 100;
            QCOMPARE(k.percent, want);
        }
        if (tree().children(n).empty()) return;
        QCOMPARE(tree().node(n).size, size);
        QCOMPARE(tree().node(n).files, files);
        QCOMPARE(tree().node(n).folders, folders);
    }
    // A window that pumps events at every step of a long loop, so that input arrives while it runs.
    void usePumpingWindow(std::int64_t intervalMs = 0) {
        m_window.reset();
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        s.pacingIntervalMs = intervalMs;
        m_window = std::make_unique<MainWindow>(s);
        m_window->show();
        QTRY_VERIFY(m_window->folderBox().history().size() > 0);
        scan(m_fixture->root());
    }
    std::string fixture(const char* relative) { return m_fixture->path(relative); }
    bool onDisk(const char* relative) { return std::filesystem::exists(fixture(relative)); }

    // What the tree controller asked and showed instead of message boxes and menus.
    QStringList m_messages, m_questions;
    bool m_answer = false;
    int m_menuChoice = 0;
    std::vector<ItemMenuRequest> m_menus;
    void recordDialogs() {
        TreeController* tc = w().treeController();
        tc->setMessageHandler([this](const QString& text) { m_messages << text; });
        tc->setQuestionHandler([this](const QString& text) {
            m_questions << text;
            return m_answer;
        });
        tc->setMenuHandler([this](const ItemMenuRequest& request, const QPoint&) {
            m_menus.push_back(request);
            return m_menuChoice;
        });
    }

    // Size, files and folders below a folder on disk, as the scan counts them, and the names of
    // its subfolders.
    struct DiskTotals {
        std::int64_t size = 0, files = 0, folders = 0;
    };
    static DiskTotals diskTotals(const std::string& folder) {
        DiskTotals d;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (e.is_directory()) {
                ++d.folders;
            } else {
                ++d.files;
                d.size += std::int64_t(e.file_size());
            }
        }
        return d;
    }
    // Every folder row below n against the disk: the same subfolders, the same totals.
    void expectRowsLikeTheDisk(NodeId n) {
        const std::string path = tree().fullPath(n);
        const DiskTotals d = diskTotals(path);
        QCOMPARE(tree().node(n).size, d.size);
        QCOMPARE(tree().node(n).files, d.files);
        QCOMPARE(tree().node(n).folders, d.folders);
        std::set<std::string> rows, folders;
        for (NodeId c : tree().children(n))
            if (tree().node(c).kind != FolderRowKind::OwnFiles) rows.insert(tree().node(c).text);
        for (const auto& e : std::filesystem::directory_iterator(path))
            if (e.is_directory()) folders.insert(e.path().filename().string());
        QCOMPARE(rows, folders);
        for (NodeId c : tree().children(n))
            if (tree().node(c).kind != FolderRowKind::OwnFiles) expectRowsLikeTheDisk(c);
    }

private slots:
    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        stopStatus() = StopNone;
        m_fixture = std::make_unique<TempTree>();
        fillTree(*m_fixture);
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        m_window = std::make_unique<MainWindow>(s);
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(m_window->folderBox().history().size() > 0); // first activation done
        scan(m_fixture->root());
        QCOMPARE(tree().roots().size(), std::size_t(1));
    }
    void cleanup() {
        m_messages.clear();
        m_questions.clear();
        m_menus.clear();
        m_answer = false;
        m_menuChoice = 0;
        m_window.reset();
        m_fixture.reset();
        m_data.reset();
        stopStatus() = StopNone;
    }

    void unitsAndDecimalsRewriteTheSizeCells() {
        const NodeId stone = row("stone"); // 3.5 MB
        struct Case {
            C command;
            bool toggleDecimals;
            const char* cell;
            int unit;
            bool decimals;
        };
        const Case cases[] = {
            {C::Bytes, false, "3,670,016", 0, true},
            {C::Kilobytes, false, "3,584.00", 1, true},
            {C::Decimals, true, "3,584", 1, false},
            {C::Megabytes, false, "4", 2, false},
            {C::Megabytes, false, "4", 2, false}, // the unit in force, applied again
            {C::Decimals, true, "3.50", 2, true},
            {C::Gigabytes, false, "", 3, true}, // 0.0034 GB: a zero shows empty
        };
        for (const Case& c : cases) {
            exec(c.command);
            QCOMPARE(cell(stone, 2), QString::fromLatin1(c.cell));
            QCOMPARE(int(w().options().FileSizeFormat), c.unit);
            QCOMPARE(int(w().options().SizeDecimalsFolders), c.decimals ? 1 : 0);
            for (int u = 0; u < 4; ++u)
                QCOMPARE(mark(C(cmdId(C::Bytes) + u)), u == c.unit);
            QCOMPARE(mark(C::Decimals), c.decimals);
        }
        // The title names the unit.
        QVERIFY(w().treeModel()
                    ->headerData(GridView::columnOfPosition(2), Qt::Horizontal)
                    .toString()
                    .contains("GB"));
    }

    // Each column toggle, found by its caption, hides and shows the column of that title.
    void columnTogglesHideAndShowTheirColumns() {
        GridView* view = w().panes().treeView;
        const QAbstractItemModel* model = view->model();
        auto toggle = [&](const QString& caption) {
            for (CommandControl* c : w().bars().treeBar->allControls())
                if (c->caption() == caption) return c;
            qFatal("no toggle %s", qPrintable(caption));
        };
        auto hiddenTitles = [&] {
            QStringList hidden;
            for (int column = 0; column < model->columnCount(); ++column)
                if (view->isColumnHidden(column))
                    hidden << model->headerData(column, Qt::Horizontal).toString();
            return hidden;
        };
        for (const QString& caption :
             {QStringLiteral("Prozent"), QStringLiteral("Dateien"), QStringLiteral("Ordner")}) {
            CommandControl* c = toggle(caption);
            QVERIFY(c->isChecked());
            QCOMPARE(hiddenTitles(), QStringList());
            c->execute();
            QVERIFY(!c->isChecked());
            QCOMPARE(hiddenTitles(), QStringList{caption}); // the tree's titles are the captions
            c->execute();
            QVERIFY(c->isChecked());
            QCOMPARE(hiddenTitles(), QStringList());
        }
        for (int column = 0; column < model->columnCount(); ++column)
            QVERIFY(view->columnWidth(column) > 0);
        // The close keeps what the marks say.
        toggle(QStringLiteral("Dateien"))->execute();
        QCOMPARE(w().optionsFromMarks().TreeColumn, (std::array<std::uint8_t, 3>{1, 0, 1}));
    }

    void expandAndCollapseEveryRowAndByLevel() {
        GridView* view = w().panes().treeView;
        auto* model = static_cast<FolderTreeModel*>(w().treeModel());
        // Open in the core and on the screen alike.
        auto openAsCore = [&] {
            for (std::size_t i = 0; i < tree().rowCount(); ++i) {
                const NodeId n = tree().rowAt(i);
                if (tree().children(n).empty()) continue;
                if (view->isExpanded(model->indexOf(n)) != tree().node(n).expanded) return false;
            }
            return true;
        };
        auto opened = [&](NodeId n) { return tree().node(n).expanded; };

        exec(C::Expand);
        QVERIFY(opened(row("fruit/kiwi1/kiwi11")) && opened(row("fruit/plum")) && opened(row("stone")));
        QVERIFY(openAsCore());
        QCOMPARE(w().panelText(1), QStringLiteral("OK."));
        QVERIFY(!w().isBusy());
        QVERIFY(w().panes().treeView->isEnabled());

        exec(C::Collapse);
        for (std::size_t i = 0; i < tree().rowCount(); ++i)
            QVERIFY(!opened(tree().rowAt(i)));
        QVERIFY(openAsCore());

        // Entry 100 + L opens levels 0 to L and closes the deeper ones: rows of level L + 1 show.
        for (int level : {1, 0, 2, 9}) {
            exec(cmdId(C::ExpandLevel1) + level);
            for (std::size_t i = 0; i < tree().rowCount(); ++i) {
                const NodeId n = tree().rowAt(i);
                QCOMPARE(opened(n), int(tree().node(n).level) <= level);
            }
            QVERIFY(openAsCore());
            QCOMPARE(w().panelText(1), QStringLiteral("OK."));
            QCOMPARE(stopStatus().load(), int(StopNone));
        }
    }

    void searchFindsTheNextMatchAndWraps() {
        CommandControl* box = control(w().bars().treeBar, cmdId(C::SearchText));
        // A hit inside closed rows is shown (its parents opened) and picked: the file list shows
        // its files.
        exec(C::Collapse);
        box->setText(QStringLiteral("kiwi11"));
        exec(C::Search);
        QCOMPARE(currentText(), QStringLiteral("kiwi11"));
        QVERIFY(w().panes().treeView->visualRect(w().panes().treeView->currentIndex()).isValid());
        QCOMPARE(w().fileList()->shownFolder(), m_fixture->path("fruit/kiwi1/kiwi11") + "/");

        // A tree pane wide enough for the whole bar, so the box shows and can take the focus back.
        exec(C::Expand);
        w().resize(1800, 700);
        w().splitters().treeAndRest.put(vexdal::SplitterDispId::SplitterPosition, std::int32_t(1600));
        QTRY_VERIFY(box->editWidget()->isVisible());
        // From the current row kiwi11 nothing matches below: the search wraps to the top.
        box->setText(QStringLiteral("kiwi1"));
        exec(C::Search);
        QCOMPARE(currentText(), QStringLiteral("kiwi1"));
        QCOMPARE(w().focusWidget(), box->editWidget());
        exec(C::Search);
        QCOMPARE(currentText(), QStringLiteral("kiwi11"));
        exec(C::Search);
        QCOMPARE(currentText(), QStringLiteral("kiwi1"));

        // Enter in the box searches too; a hit on the own-files row lists its folder.
        box->setText(QStringLiteral("Dateien"));
        exec(C::SearchText);
        QCOMPARE(currentText(), QStringLiteral("Dateien"));
        QCOMPARE(w().fileList()->shownFolder(), m_fixture->path("fruit/kiwi1") + "/");

        // No match anywhere: the selection stays.
        box->setText(QStringLiteral("nowhere"));
        exec(C::Search);
        QCOMPARE(currentText(), QStringLiteral("Dateien"));
        // An empty text does nothing.
        box->setText(QString());
        exec(C::Search);
        QCOMPARE(currentText(), QStringLiteral("Dateien"));
    }

    void removeAllEmptiesTreeAndFileList() {
        QVERIFY(w().panes().fileListView->model()->rowCount() > 0);
        exec(C::RemoveAllSources);
        QVERIFY(tree().empty());
        QCOMPARE(w().treeModel()->rowCount(), 0);
        QCOMPARE(w().panes().fileListView->model()->rowCount(), 0);
        QCOMPARE(w().fileList()->shownFolder(), std::string());
        QCOMPARE(w().panelText(2), QString());
        // Again on the empty tree: the same, no error.
        exec(C::RemoveAllSources);
        QVERIFY(tree().empty());
        // A new scan of the same folder lists its files again.
        scan(m_fixture->root());
        QCOMPARE(w().fileList()->shownFolder(), m_fixture->root() + "/");
        QCOMPARE(w().panes().fileListView->model()->rowCount(), 1);
    }

    void fullViewKeepsTheTreeAndTheLinkLists() {
        CommandBars* main = w().bars().mainBar;
        // Hard links shown: they stay; the drive table goes.
        for (auto [id, on] : {std::pair{21, true}, {306, false}, {307, false}, {308, true}})
            control(main, id)->setChecked(on);
        w().paneRules().applyViewMarks();
        QVERIFY(w().panes().driveTableView->isVisible());
        exec(C::FullView);
        QVERIFY(!control(main, 21)->isChecked());
        QVERIFY(!control(main, 306)->isChecked());
        QVERIFY(!control(main, 307)->isChecked());
        QVERIFY(control(main, 308)->isChecked());
        QVERIFY(!w().panes().driveTableView->isVisible());
        QVERIFY(w().panes().hardlinkView->isVisible());
        QVERIFY(w().panes().treeView->isVisible());
    }

    void rescanFromTheBar() {
        exec(C::Bytes);
        const NodeId kiwi = row("fruit/kiwi1"), fruit = row("fruit");
        click(kiwi);
        m_fixture->writeFile("fruit/kiwi1/new.bin", 4000);
        exec(C::Refresh);
        QCOMPARE(cell(kiwi, 2), QStringLiteral("5,500"));
        QCOMPARE(cell(fruit, 2), QStringLiteral("5,750"));
        QCOMPARE(cell(root(), 2), QStringLiteral("3,675,816"));
        QCOMPARE(tree().node(kiwi).files, std::int64_t(3));
        expectTotalsRight(root());
        QCOMPARE(cell(kiwi, 3), QStringLiteral("95.65%")); // of fruit's 5,750
        QCOMPARE(w().panelText(1), QStringLiteral("OK."));
        QVERIFY(!w().isBusy());
        QVERIFY(w().panes().treeView->isEnabled());
        QCOMPARE(stopStatus().load(), int(StopNone));
        QCOMPARE(currentRow(), kiwi);
        // The folder's files are listed anew, the new one with them.
        QCOMPARE(w().fileList()->shownFolder(), fixture("fruit/kiwi1") + "/");
        QCOMPARE(w().panes().fileListView->model()->rowCount(), 2);

        // From the own-files row: its folder is read again, and the folder row is picked.
        click(ownFiles(kiwi));
        m_fixture->writeFile("fruit/kiwi1/newer.bin", 10);
        exec(C::Refresh);
        QCOMPARE(cell(kiwi, 2), QStringLiteral("5,510"));
        QCOMPARE(currentRow(), kiwi);
        QCOMPARE(w().panes().fileListView->model()->rowCount(), 3);

        // Deleted outside since the scan: the rows below go, the panel says so.
        std::filesystem::remove_all(fixture("fruit"));
        click(fruit);
        exec(C::Refresh);
        QVERIFY(tree().children(fruit).empty());
        QCOMPARE(tree().node(root()).size, std::int64_t(3670016 + 50));
        expectTotalsRight(root());
        QCOMPARE(w().panelText(1),
                 QString::fromStdString("Der Ordner '" + fixture("fruit") + "' existiert nicht mehr."));
        QVERIFY(!w().isBusy());
    }

    void foldersHandedOverDuringARescanAreScannedAfterIt() {
        usePumpingWindow();
        TempTree other;
        other.writeFile("o/f", 5);
        click(row("fruit"));
        QTimer::singleShot(0, m_window.get(), [&] { w().handOver({other.root()}); });
        exec(C::Refresh);
        QTRY_COMPARE(tree().roots().size(), std::size_t(2));
        QCOMPARE(tree().node(tree().roots().back()).text, other.root());
        QVERIFY(!w().isBusy());
        QCOMPARE(w().panelText(1), QStringLiteral("OK."));
    }

    void stopDuringARescanKeepsWhatWasMeasured() {
        for (int i = 0; i < 200; ++i)
            m_fixture->writeFile("fruit/many/m" + std::to_string(i), 1);
        usePumpingWindow();
        const NodeId fruit = row("fruit");
        const std::int64_t rootBefore = tree().node(root()).size, fruitBefore = tree().node(fruit).size;
        click(fruit);
        // Stop is the one command left usable while the rescan runs.
        CommandControl* stop = control(w().bars().mainBar, cmdId(MainCommand::Stop));
        QTimer::singleShot(0, m_window.get(), [&] {
            QVERIFY(stop->isEnabled());
            stop->execute();
        });
        exec(C::Refresh);
        QVERIFY(tree().node(fruit).files < 203); // 203 when read to the end
        QCOMPARE(tree().node(root()).size, rootBefore - fruitBefore + tree().node(fruit).size);
        QVERIFY(!w().isBusy());
        QVERIFY(w().panes().treeView->isEnabled());
        QCOMPARE(stopStatus().load(), int(StopNone));
        // The status says so, not "OK.", and keeps saying so beside the path of a folder picked.
        const QString stopped = QStringLiteral("Einlesen abgebrochen: die Zahlen sind unvollständig.");
        QCOMPARE(w().panelText(1), stopped);
        click(root());
        QCOMPARE(w().statusPanels()->noticePanel()->text(), stopped);
        QVERIFY(w().statusPanels()->noticePanel()->isVisible());
    }

    void stopHalfWayThroughADeletion() {
        for (int i = 0; i < 60; ++i) {
            m_fixture->writeFile("fruit/big/d" + std::to_string(i) + "/a.bin", 100 + i);
            m_fixture->writeFile("fruit/big/d" + std::to_string(i) + "/sub/b.bin", 1000);
        }
        m_fixture->writeFile("fruit/big/own.bin", 7);
        usePumpingWindow(-1); // pumps after every entry
        recordDialogs();
        m_answer = true;
        const NodeId big = row("fruit/big");
        const std::int64_t entries = diskTotals(fixture("fruit/big")).files + 180;
        QCOMPARE(entries, std::int64_t(121 + 180));

        // Stop is pressed once half of the entries are gone, as the user sees the progress.
        CommandControl* stop = control(w().bars().mainBar, cmdId(MainCommand::Stop));
        QStringList progress;
        bool busyMeanwhile = false, stopUsable = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, m_window.get(), [&] {
            const DiskTotals d = diskTotals(fixture("fruit/big"));
            progress << w().panelText(1);
            if (d.files + d.folders > entries / 2) return;
            watch.stop();
            busyMeanwhile = w().isBusy();
            stopUsable = stop->isEnabled();
            stop->execute();
        });
        watch.start(0);
        m_menuChoice = MenuDeleteFolder;
        click(big, Qt::RightButton);
        QVERIFY(!watch.isActive());
        QVERIFY(busyMeanwhile);
        QVERIFY(stopUsable);
        QVERIFY(progress.back().startsWith(QStringLiteral("Löschen: ")));
        QVERIFY(progress.back().contains(QString::fromStdString(fixture("fruit/big"))));

        // Stopped: part of the folder is gone, the rest is there, and the tree says exactly that.
        QVERIFY(onDisk("fruit/big"));
        const DiskTotals left = diskTotals(fixture("fruit/big"));
        QVERIFY(left.files + left.folders > 0);
        QVERIFY(left.files + left.folders < entries);
        QCOMPARE(row("fruit/big"), big);
        expectRowsLikeTheDisk(root());
        expectTotalsRight(root());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(w().panelText(1),
                 QString::fromStdString("Das Löschen von '" + fixture("fruit/big") + "' wurde angehalten."));
        QVERIFY(!w().isBusy());
        QVERIFY(w().panes().treeView->isEnabled());
        QCOMPARE(stopStatus().load(), int(StopNone));
        QCOMPARE(currentRow(), big);

        // What is left goes to the trash, busy and paced as well; the tree follows.
        std::filesystem::create_directories(m_data->path("share"));
        ScopedEnvironment home("XDG_DATA_HOME", m_data->path("share"));
        progress.clear();
        busyMeanwhile = false;
        QTimer record;
        connect(&record, &QTimer::timeout, m_window.get(), [&] {
            progress << w().panelText(1);
            busyMeanwhile = busyMeanwhile || w().isBusy();
        });
        record.start(0);
        m_menuChoice = MenuTrashFolder;
        click(big, Qt::RightButton);
        record.stop();
        QVERIFY(busyMeanwhile);
        QVERIFY(progress.filter(QStringLiteral("Papierkorb: ")).size() > 0);
        QVERIFY(!onDisk("fruit/big"));
        QVERIFY(!tree().isValid(big) || tree().node(big).text != "big");
        expectRowsLikeTheDisk(root());
        expectTotalsRight(root());
        QCOMPARE(currentRow(), row("fruit"));
    }

    void trashAndDeleteFromTheFolderMenu() {
        std::filesystem::create_directories(m_data->path("share"));
        ScopedEnvironment home("XDG_DATA_HOME", m_data->path("share"));
        recordDialogs();
        exec(C::Bytes);
        const NodeId fruit = row("fruit"), kiwi = row("fruit/kiwi1");

        // Trash: no question; the row goes, every ancestor follows, the parent is picked.
        m_menuChoice = MenuTrashFolder;
        click(row("fruit/plum"), Qt::RightButton);
        QCOMPARE(m_menus.back().controlName, QStringLiteral("tvwPL"));
        QCOMPARE(m_menus.back().items, std::vector<std::string>{fixture("fruit/plum")});
        QCOMPARE(m_menus.back().treeLevel, 2);
        QVERIFY(!onDisk("fruit/plum"));
        QVERIFY(std::filesystem::exists(m_data->path("share/Trash/files/plum/f.bin")));
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(cell(fruit, 2), QStringLiteral("1,500"));
        QCOMPARE(tree().node(fruit).folders, std::int64_t(2));
        QCOMPARE(cell(root(), 2), QStringLiteral("3,671,566"));
        QCOMPARE(cell(kiwi, 3), QStringLiteral("100.00%"));
        expectTotalsRight(root());
        QCOMPARE(currentRow(), fruit);
        QCOMPARE(w().fileList()->shownFolder(), fixture("fruit") + "/");

        // For good: asked first, naming the folder and its size; No keeps it.
        m_menuChoice = MenuDeleteFolder;
        click(row("fruit/kiwi1/kiwi11"), Qt::RightButton);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.back().contains(QString::fromStdString(fixture("fruit/kiwi1/kiwi11"))));
        QVERIFY(
            m_questions.back().contains(QString::fromStdString(formatSizeAuto(std::int64_t(1000), true))));
        QVERIFY(onDisk("fruit/kiwi1/kiwi11/f.bin"));
        QCOMPARE(cell(kiwi, 2), QStringLiteral("1,500"));
        m_answer = true;
        click(row("fruit/kiwi1/kiwi11"), Qt::RightButton);
        QVERIFY(!onDisk("fruit/kiwi1/kiwi11"));
        QCOMPARE(cell(kiwi, 2), QStringLiteral("500"));
        QCOMPARE(tree().node(kiwi).folders, std::int64_t(0));
        expectTotalsRight(root());
        QVERIFY(m_messages.isEmpty());

        // A failure (gone since the scan) is shown; row and totals stay.
        std::filesystem::remove_all(fixture("stone"));
        click(row("stone"), Qt::RightButton);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.back().contains(QString::fromStdString(fixture("stone"))));
        QCOMPARE(cell(row("stone"), 2), QStringLiteral("3,670,016"));

        // A root row is never deleted, whatever the menu gives back; the own-files row has no menu.
        const int menus = int(m_menus.size());
        click(root(), Qt::RightButton);
        QCOMPARE(m_menus.back().treeLevel, 0);
        QVERIFY(tree().isValid(root()));
        QVERIFY(onDisk("own.bin"));
        click(ownFiles(root()), Qt::RightButton);
        QCOMPARE(int(m_menus.size()), menus + 1);
    }

    void folderMenuEntriesThatChangeTheView() {
        recordDialogs();
        const NodeId fruit = row("fruit");
        exec(C::Collapse);
        m_menuChoice = MenuExpand;
        click(fruit, Qt::RightButton);
        QVERIFY(tree().node(row("fruit/kiwi1/kiwi11")).expanded ||
                tree().children(row("fruit/kiwi1/kiwi11")).empty());
        QVERIFY(tree().node(row("fruit/kiwi1")).expanded);
        QVERIFY(!tree().node(row("stone")).expanded);
        QVERIFY(w().panes().treeView->isExpanded(model()->indexOf(row("fruit/kiwi1"))));
        QCOMPARE(w().panelText(1), QStringLiteral("OK."));
        m_menuChoice = MenuCollapse;
        click(fruit, Qt::RightButton);
        QVERIFY(!tree().node(fruit).expanded && !tree().node(row("fruit/kiwi1")).expanded);

        // Rescan from the menu.
        m_fixture->writeFile("stone/more.bin", 16);
        m_menuChoice = MenuScanFolder;
        click(row("stone"), Qt::RightButton);
        QCOMPARE(tree().node(row("stone")).size, std::int64_t(3670016 + 16));

        // Rename: the row's name opens for editing.
        m_menuChoice = MenuRenameFolder;
        click(row("stone"), Qt::RightButton);
        QVERIFY(w().panes().treeView->isEditing());
        w().panes().treeView->setEditState({}, GridView::EditCancel);

        // Remove the source from the menu: the disk is not touched.
        m_menuChoice = MenuRemoveSource;
        click(row("stone"), Qt::RightButton);
        QVERIFY(tree().empty());
        QVERIFY(onDisk("stone/more.bin"));
    }

    // Someone who shares the scanned folder swaps a folder on the way for a link to another place,
    // and another folder for a file: the folder menu's delete, trash, rename and rescan change
    // nothing there and say why; the rows stay as they were.
    void actionsOnSwappedFoldersAreRefused() {
        std::filesystem::create_directories(m_data->path("share"));
        ScopedEnvironment home("XDG_DATA_HOME", m_data->path("share"));
        recordDialogs();
        m_answer = true;
        exec(C::Expand);
        const NodeId kiwi11 = row("fruit/kiwi1/kiwi11"), stone = row("stone");
        const std::size_t rows = tree().rowCount();
        TempTree victim;
        victim.writeFile("kiwi11/precious.bin", 3);
        std::filesystem::rename(fixture("fruit/kiwi1"), fixture("kiwi1.old"));
        std::filesystem::create_directory_symlink(victim.root(), fixture("fruit/kiwi1"));
        std::filesystem::remove_all(fixture("stone"));
        m_fixture->writeFile("stone", 9);

        const std::pair<NodeId, int> refused[] = {{kiwi11, MenuDeleteFolder},
                                                  {kiwi11, MenuTrashFolder},
                                                  {stone, MenuDeleteFolder},
                                                  {stone, MenuTrashFolder}};
        for (const auto& [n, choice] : refused) {
            m_messages.clear();
            m_menuChoice = choice;
            click(n, Qt::RightButton);
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages.back().contains(QStringLiteral("nicht mehr, was die Zeile zeigt")),
                     qPrintable(m_messages.back()));
            QVERIFY(tree().isValid(n));
        }
        m_messages.clear();
        w().treeController()->renameRow(kiwi11, QStringLiteral("renamed"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(tree().node(kiwi11).text, std::string("kiwi11"));
        QCOMPARE(tree().rowCount(), rows);
        QVERIFY(std::filesystem::exists(victim.path("kiwi11/precious.bin")));
        QVERIFY(!std::filesystem::exists(victim.path("renamed")));
        QVERIFY(!std::filesystem::exists(m_data->path("share/Trash/files/kiwi11")));
        QVERIFY(onDisk("stone"));
        // Nor does the file list show what lies behind the link.
        click(kiwi11);
        QCOMPARE(w().fileList()->shownFolder(), fixture("fruit/kiwi1/kiwi11") + "/");
        QCOMPARE(w().panes().fileListView->model()->rowCount(), 0);

        // Read again: a folder behind a link is a folder that is gone.
        exec(C::Refresh);
        QVERIFY(tree().children(kiwi11).empty());
        QCOMPARE(tree().node(kiwi11).size, std::int64_t(0));
        QCOMPARE(w().panelText(1), QString::fromStdString("Der Ordner '" + fixture("fruit/kiwi1/kiwi11") +
                                                          "' existiert nicht mehr."));
        expectTotalsRight(root());
    }

    // Another real folder is moved into the place of a scanned one, while the question before the
    // deletion is open, before the trash and the rescan, and while the rename's editor is open.
    // Only the folder's identity tells it apart: each action refuses, the other folder stays whole
    // and its contents never become the row's rows.
    void anotherFolderMovedIntoARowsPlaceIsRefused() {
        std::filesystem::create_directories(m_data->path("share"));
        ScopedEnvironment home("XDG_DATA_HOME", m_data->path("share"));
        recordDialogs();
        TempTree other;
        other.writeFile("precious.bin", 3);
        other.writeFile("deeper/more.bin", 4);
        const NodeId stone = row("stone");
        const std::int64_t rootSize = tree().node(root()).size;
        const QString refusal = QStringLiteral("Dort steht jetzt ein anderer Eintrag als beim Einlesen.");
        auto otherIsWhole = [&] {
            return std::filesystem::exists(fixture("stone/precious.bin")) &&
                   std::filesystem::exists(fixture("stone/deeper/more.bin"));
        };

        TreeController* tc = w().treeController();
        tc->setQuestionHandler([&](const QString& text) {
            m_questions << text;
            std::filesystem::rename(fixture("stone"), fixture("stone.old"));
            std::filesystem::rename(other.root(), fixture("stone"));
            return true;
        });
        m_menuChoice = MenuDeleteFolder;
        click(stone, Qt::RightButton);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.back().contains(refusal), qPrintable(m_messages.back()));
        QVERIFY(otherIsWhole());

        m_menuChoice = MenuTrashFolder;
        click(stone, Qt::RightButton);
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages.back().contains(refusal), qPrintable(m_messages.back()));
        QVERIFY(otherIsWhole());
        QVERIFY(!std::filesystem::exists(m_data->path("share/Trash/files/stone")));

        GridView* view = w().panes().treeView;
        click(stone);
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(view->gridDelegate()->editor());
        QVERIFY(editor);
        editor->setText(QStringLiteral("renamed"));
        QTest::keyPress(editor, Qt::Key_Return);
        QTRY_VERIFY(!view->isEditing());
        QCOMPARE(m_messages.size(), 3);
        QVERIFY2(m_messages.back().contains(refusal), qPrintable(m_messages.back()));
        QVERIFY(!onDisk("renamed"));
        QCOMPARE(tree().node(stone).text, std::string("stone"));
        QCOMPARE(tree().node(root()).size, rootSize);

        exec(C::Refresh); // stone is still current
        QVERIFY(tree().children(stone).empty());
        QCOMPARE(tree().node(stone).size, std::int64_t(0));
        QCOMPARE(w().panelText(1),
                 QString::fromStdString("Der Ordner '" + fixture("stone") + "' existiert nicht mehr."));
        QVERIFY(otherIsWhole());
        expectTotalsRight(root());
    }

    // A later start hands a folder over while the question before a deletion is open: the folder
    // waits (no scan inside the question's event loop), the deletion takes the folder it named,
    // and the handed-over folder is scanned afterwards.
    void aHandOverWaitsForTheQuestionBeforeADeletion() {
        recordDialogs();
        TempTree other;
        other.writeFile("keep/k.bin", 5);
        const NodeId plum = row("fruit/plum");
        TreeController* tc = w().treeController();
        tc->setQuestionHandler([&](const QString& text) {
            m_questions << text;
            w().handOver({other.root()});
            QCoreApplication::processEvents();
            if (tree().roots().size() != 1) m_messages << QStringLiteral("scanned inside the question");
            return true;
        });
        m_menuChoice = MenuDeleteFolder;
        click(plum, Qt::RightButton);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QVERIFY(!onDisk("fruit/plum"));
        QVERIFY(std::filesystem::exists(other.path("keep/k.bin")));
        QTRY_COMPARE(tree().roots().size(), std::size_t(2));
        QCOMPARE(tree().node(tree().roots().back()).text, other.root());
        expectTotalsRight(root());
    }

    // Marked folders go from the last selected to the first, whatever their order in the tree.
    void markedFoldersGoFromTheLastSelected() {
        std::filesystem::create_directories(m_data->path("share"));
        ScopedEnvironment home("XDG_DATA_HOME", m_data->path("share"));
        recordDialogs();
        exec(C::Expand);
        click(row("fruit/kiwi1"));
        click(row("stone"), Qt::LeftButton, Qt::ControlModifier);
        control(w().bars().mainBar, cmdId(MainCommand::TrashMarkedFolders))->execute();
        QVERIFY(!onDisk("stone") && !onDisk("fruit/kiwi1"));
        const std::string log = m_data->read("Quolmar.log");
        const std::size_t stone = log.find("PAPIERKORB: " + fixture("stone")),
                          kiwi = log.find("PAPIERKORB: " + fixture("fruit/kiwi1"));
        QVERIFY(stone != std::string::npos && kiwi != std::string::npos);
        QVERIFY(stone < kiwi);
        expectTotalsRight(root());
    }

    void markedFoldersFromTheMainBarPopup() {
        std::filesystem::create_directories(m_data->path("share"));
        ScopedEnvironment home("XDG_DATA_HOME", m_data->path("share"));
        recordDialogs();
        // A real folder named like the own-files row, made after the scan.
        m_fixture->writeFile("Dateien/keep", 1);
        const std::int64_t total = tree().node(root()).size;
        std::filesystem::remove_all(fixture("fruit/plum")); // this one fails
        exec(C::Expand);
        click(root());
        for (NodeId n : {row("stone"), row("fruit/kiwi1"), ownFiles(row("fruit/kiwi1")), row("fruit/plum"),
                         ownFiles(root())})
            click(n, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(w().panes().treeView->selectedRowCount(), 6);

        // Several permanently: one question for all, with their number; No does nothing.
        control(w().bars().mainBar, cmdId(MainCommand::DeleteMarkedFolders))->execute();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.back().startsWith(QStringLiteral("3 Ordner")));
        QVERIFY(onDisk("stone/f.bin"));

        // To the trash: no question; the failing one is shown and stays, the others go.
        control(w().bars().mainBar, cmdId(MainCommand::TrashMarkedFolders))->execute();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(!onDisk("stone"));
        QVERIFY(!onDisk("fruit/kiwi1"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.back().contains(QString::fromStdString(fixture("fruit/plum"))));
        QVERIFY(tree().isValid(row("fruit/plum")));
        // The root, its own files and the real folder of that name are untouched.
        QVERIFY(onDisk("own.bin"));
        QVERIFY(onDisk("Dateien/keep"));
        QCOMPARE(tree().node(root()).size, total - 3670016 - 1500);
        expectTotalsRight(root());
    }

    void removeOneSourceFromTheBar() {
        TempTree other;
        other.writeFile("x/f", 10);
        scan(other.root());
        QCOMPARE(tree().roots().size(), std::size_t(2));
        const NodeId x = tree().children(tree().roots().back()).front();
        // The file list shows the other source's folder while the current row is in this one.
        click(x);
        QCOMPARE(w().fileList()->shownFolder(), other.path("x") + "/");
        w().panes().treeView->selectionModel()->setCurrentIndex(model()->indexOf(row("fruit")),
                                                                QItemSelectionModel::NoUpdate);
        exec(C::RemoveSource);
        QCOMPARE(tree().roots().size(), std::size_t(1));
        QCOMPARE(tree().node(tree().roots().front()).text, other.root());
        QCOMPARE(w().panes().fileListView->model()->rowCount(), 0);
        QCOMPARE(w().fileList()->shownFolder(), std::string());
        QCOMPARE(w().panelText(1), QString());
        QVERIFY(onDisk("fruit/kiwi1/f.bin"));
        // The emptied list forgot its folder: picking that folder again lists its files.
        click(x);
        QCOMPARE(w().fileList()->shownFolder(), other.path("x") + "/");
        QCOMPARE(w().panes().fileListView->model()->rowCount(), 1);
    }

    void fontAndColumnFit() {
        GridView* view = w().panes().treeView;
        const int before = view->font().pointSize();
        QTimer::singleShot(0, [before] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            QFont f = dialog->currentFont();
            f.setPointSize(before + 6);
            f.setBold(true);
            dialog->setCurrentFont(f);
            dialog->accept();
        });
        exec(C::Font);
        QCOMPARE(view->font().pointSize(), before + 6);
        QVERIFY(!view->font().bold());
        QCOMPARE(w().panes().fileListView->font().pointSize() == before + 6, false); // only the tree

        // "Optimieren" fits a column narrowed by hand.
        const int column = GridView::columnOfPosition(2);
        view->setColumnWidth(column, 3);
        exec(C::FitColumns);
        QVERIFY(view->columnWidth(column) > 3);
    }
};

QTEST_MAIN(TreeBarTest)
#include "TreeBarTest.moc"
