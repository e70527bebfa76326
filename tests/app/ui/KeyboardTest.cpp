// The main window without a mouse: F10, F6 and the arrow keys reach every bar command, Enter and
// Space press it, also while a run keeps the window busy (Stop), and a busy phase leaves the focus
// where it was; the menu key and Shift+F10 open the menu of the current row of the tree, a list
// and the drive table at that row; a hidden preview takes no focus.
#include "app/FolderHistory.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/preview/PreviewController.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/ui/DesktopServices.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/ui/GridView.h"
#include "lists/ui/DriveTableController.h"
#include "scan/StopStatus.h"
#include "support/FixedDrives.h"
#include "support/TempTree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace {

QWidget* focused() {
    return QApplication::focusWidget();
}

// A key pressed and let go where the keyboard focus is.
void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* f = focused();
    QTest::keyClick(f ? f : window, Qt::Key(k), mods);
}

// A key held down where the focus is: its first press (unless it is down already), `repeats`
// repeats as the keyboard sends them while it stays down, then, when let go, its release.
void holdKey(Qt::Key k, int repeats, bool downAlready = false, bool letGo = true) {
    for (int i = downAlready ? 1 : 0; i <= repeats; ++i) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QStringLiteral("\r"), i > 0);
        QApplication::sendEvent(focused(), &press);
    }
    if (!letGo) return;
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(focused(), &release);
}

bool inside(const QWidget* part, const QWidget* w) {
    return w && part && (part == w || part->isAncestorOf(w));
}

// The widget that shows a bar control (its button, its box; the hosted control's own widget).
QWidget* widgetOf(CommandBars* set, int id) {
    CommandControl* c = set->findControl(id);
    if (!c) return nullptr;
    if (c->hostedWidget()) return c->hostedWidget();
    for (int i = 1; i <= set->barCount(); ++i)
        if (QWidget* w = set->bar(i)->toolBar()->widgetForAction(c->action())) return w;
    return nullptr;
}

// Opens no menu: records where and which, and picks the entry with that identifier.
class PickingBackend final : public DesktopBackend {
public:
    int pick = kMenuCopyPath;
    int shown = 0;
    QPoint at;
    QAction* execMenu(QMenu& menu, const QPoint& globalPos) override {
        ++shown;
        at = globalPos;
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->data().toInt() == pick) return a;
        return nullptr;
    }
};

// Runs act; the modal dialog that opens meanwhile is closed, its name returned.
QString dialogOpenedBy(const std::function<void()>& act) {
    QString seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = dialog->objectName();
        dialog->reject();
    });
    timer.start();
    act();
    return seen;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;

    std::unique_ptr<MainWindow> window(std::int64_t pacingMs = 1500) {
        MainWindow::Setup s;
        s.portable = true;
        s.pacingIntervalMs = pacingMs;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        auto w = std::make_unique<MainWindow>(s);
        w->resize(1400, 900);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
        if (!QTest::qWaitFor([&] { return w->folderBox().history().size() > 0; }))
            qWarning("no first activation");
        return w;
    }

    // The focus on a bar control by keys only: F10 to the main bar, F6 on to the control's set,
    // Right until the control.
    static bool reach(MainWindow& w, CommandBars* set, int id) {
        QWidget* target = widgetOf(set, id);
        key(&w, Qt::Key_F10);
        for (int i = 0; i < 20 && !inside(set, focused()); ++i)
            key(&w, Qt::Key_F6);
        for (int i = 0; i < 80 && focused() != target; ++i)
            key(&w, Qt::Key_Right);
        return target && focused() == target;
    }

private slots:
    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        stopStatus() = StopNone;
    }
    void cleanup() {
        setDesktopBackend(nullptr);
        m_data.reset();
        stopStatus() = StopNone;
    }

    // The commands a mouse user clicks most, reached and pressed by keys alone.
    void barCommandsRunByKeysAlone() {
        TempTree t;
        t.writeFile("a/f.bin", 100);
        auto w = window();
        w->handOver({t.root()});
        QTRY_VERIFY(!w->isBusy());
        const WindowBars& b = w->bars();
        const struct {
            const char* what;
            CommandBars* set;
            int id;
            int press; // Enter or Space
            std::function<bool()> ran;
        } cases[] = {
            {"largest files", b.mainBar, cmdId(MainCommand::ViewLargestFiles), Qt::Key_Return,
             [&] { return w->options().ToplistVisible == 1 && w->panes().largestFilesView->isVisible(); }},
            {"units of the tree", b.treeBar, cmdId(TreeCommand::Megabytes), Qt::Key_Space,
             [&] {
                 return w->options().FileSizeFormat == 2 &&
                        b.treeBar->findControl(cmdId(TreeCommand::Megabytes))->isChecked();
             }},
        };
        for (const auto& c : cases) {
            QVERIFY2(reach(*w, c.set, c.id), c.what);
            key(w.get(), c.press);
            QVERIFY2(c.ran(), c.what);
        }
        const struct {
            const char* what;
            CommandBars* set;
            int id;
            const char* dialog;
        } dialogs[] = {
            {"options", b.mainBar, cmdId(MainCommand::ShowOptions), "frmOptionen"},
            {"save the tree", b.treeBar, cmdId(TreeCommand::Save), "frmSave"},
            {"print the tree", b.treeBar, cmdId(TreeCommand::Print), "frmPrint"},
        };
        for (const auto& d : dialogs) {
            QVERIFY2(reach(*w, d.set, d.id), d.what);
            QCOMPARE(dialogOpenedBy([&] { key(w.get(), Qt::Key_Return); }), QString::fromLatin1(d.dialog));
            // The offscreen platform gives the window no activation back after a dialog.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
        }
    }

    // While a run keeps the window busy, F10 finds Stop (the only usable control of the main bar)
    // and Enter stops the run; afterwards the focus is back where it was (Start, when the run was
    // started with Enter on Start).
    void stopIsReachedByKeysDuringARun_data() {
        QTest::addColumn<bool>("startedByKeys");
        QTest::newRow("run handed over") << false;
        QTest::newRow("Start pressed by keys") << true;
    }
    void stopIsReachedByKeysDuringARun() {
        QFETCH(bool, startedByKeys);
        TempTree t;
        for (int i = 0; i < 40; ++i)
            t.writeFile("d" + std::to_string(i) + "/f.bin", 10);
        auto w = window(-1); // pumps at every entry
        QWidget* stop = widgetOf(w->bars().mainBar, cmdId(MainCommand::Stop));
        QWidget* onStopDuringRun = nullptr;
        bool busyMeanwhile = false;
        auto pressStop = [&] {
            busyMeanwhile = w->isBusy();
            key(w.get(), Qt::Key_F10);
            onStopDuringRun = focused();
            key(w.get(), Qt::Key_Return);
        };
        QWidget* before = nullptr;
        if (startedByKeys) {
            w->folderBox().comboBox()->setEditText(QString::fromStdString(t.root()));
            QVERIFY(reach(*w, w->bars().mainBar, cmdId(MainCommand::StartScan)));
            before = focused();
            QTimer::singleShot(0, w.get(), pressStop);
            key(w.get(), Qt::Key_Return);
        } else {
            w->panes().treeView->setFocus();
            before = focused();
            QTimer::singleShot(0, w.get(), pressStop);
            w->handOver({t.root()});
        }
        QTRY_VERIFY(!w->isBusy());
        QVERIFY(busyMeanwhile);
        QCOMPARE(onStopDuringRun, stop);
        QCOMPARE(focused(), before);
        const FolderTree& tree = w->results().tree;
        QCOMPARE(tree.roots().size(), size_t(1));
        QVERIFY(tree.node(tree.roots().front()).folders < 40);
    }

    // Enter in the folder box starts a run; Enter pressed again, fast, and then held down (the
    // key's repeats) while the run goes on starts nothing and stops nothing: the focus stays in
    // the box, which takes no typing meanwhile, and the run reads every folder.
    void enterInTheFolderBoxNeverStopsARun() {
        TempTree t;
        for (int i = 0; i < 40; ++i)
            t.writeFile("d" + std::to_string(i) + "/f.bin", 10);
        auto w = window(-1); // pumps at every entry
        QComboBox* box = w->folderBox().comboBox();
        box->setEditText(QString::fromStdString(t.root()));
        box->lineEdit()->setFocus();
        QTRY_VERIFY(inside(box, focused()));
        bool busyMeanwhile = false, inBoxMeanwhile = false;
        QString textAtStart, textMeanwhile;
        QTimer::singleShot(0, w.get(), [&] {
            busyMeanwhile = w->isBusy();
            textAtStart = box->currentText();
            key(w.get(), Qt::Key_Return);
            key(w.get(), Qt::Key_Enter);
            holdKey(Qt::Key_Return, 30, false, false);
            key(w.get(), Qt::Key_X);
            inBoxMeanwhile = inside(box, focused());
            textMeanwhile = box->currentText();
        });
        key(w.get(), Qt::Key_Return);
        QTRY_VERIFY(!w->isBusy());
        QVERIFY(busyMeanwhile);
        QVERIFY(inBoxMeanwhile);
        QCOMPARE(textMeanwhile, textAtStart);
        QVERIFY(inside(box, focused()));
        const FolderTree& tree = w->results().tree;
        QCOMPARE(tree.roots().size(), size_t(1));
        QCOMPARE(tree.node(tree.roots().front()).folders, std::int64_t(40));
        // Still held after the run: the repeats start no other.
        holdKey(Qt::Key_Return, 5, true);
        QTRY_VERIFY(!w->isBusy());
        QCOMPARE(tree.roots().size(), size_t(1));
    }

    // The menu key (as it comes alone, and as X11 sends it: a menu request, then the key) and
    // Shift+F10 open the menu of the current row once, at that row, and its entries act on that
    // row: "Copy path" copies the row's path.
    void menuKeyOpensTheCurrentRowsMenu_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("keys");
        for (const char* view : {"tree", "file list", "drive table"})
            for (const char* keys : {"menu key", "X11 menu key", "Shift+F10"})
                QTest::newRow((std::string(view) + ", " + keys).c_str()) << view << keys;
    }
    void menuKeyOpensTheCurrentRowsMenu() {
        QFETCH(QString, view);
        QFETCH(QString, keys);
        TempTree t;
        t.writeFile("a/one.bin", 10);
        t.writeFile("b/two.bin", 20);
        t.writeFile("b/three.bin", 30);
        auto w = window();
        w->handOver({t.root()});
        QTRY_VERIFY(!w->isBusy());
        PickingBackend menu;
        setDesktopBackend(&menu);

        GridView* grid = nullptr;
        std::string path;
        // Down from the top to the tree's row b (the rows are in the order of their sizes).
        auto treeRowB = [&] {
            GridView* tree = w->panes().treeView;
            tree->setFocus();
            key(w.get(), Qt::Key_Home);
            for (int i = 0; i < 3 && tree->currentIndex().data().toString() != "b"; ++i)
                key(w.get(), Qt::Key_Down);
            return tree;
        };
        if (view == "tree") {
            grid = treeRowB();
            path = t.root() + "/b";
        } else if (view == "file list") {
            treeRowB(); // the file list shows b
            grid = w->panes().fileListView;
            QTRY_COMPARE(grid->model()->rowCount(), 2);
            grid->setFocus();
            key(w.get(), Qt::Key_Home);
            key(w.get(), Qt::Key_Down);
            path = t.root() + "/b/" + grid->currentIndex().siblingAtColumn(0).data().toString().toStdString();
        } else {
            const std::string root = t.root();
            w->driveTable()->setDriveLister([root] {
                return std::vector<DriveInfo>{{"/", "/dev/sda2", "ext4", kDriveTypeFixed, ""},
                                              {root, "/dev/sdb1", "ext4", kDriveTypeFixed, ""}};
            });
            w->driveTable()->fillTable();
            grid = w->panes().driveTableView;
            grid->setFocus();
            key(w.get(), Qt::Key_Home);
            key(w.get(), Qt::Key_Down);
            path = root;
        }
        QCOMPARE(focused(), static_cast<QWidget*>(grid));
        const QModelIndex current = grid->currentIndex().siblingAtColumn(0);
        QApplication::clipboard()->clear();
        if (keys == "Shift+F10") {
            QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            if (keys == "X11 menu key") {
                QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                          grid->mapToGlobal(QPoint(1, 1)));
                QApplication::sendEvent(grid, &request);
            }
            QTest::keyClick(grid, Qt::Key_Menu);
        }
        QCOMPARE(menu.shown, 1);
        const QRect row = grid->visualRect(current);
        QVERIFY(QRect(grid->viewport()->mapToGlobal(row.topLeft()), row.size()).contains(menu.at));
        QCOMPARE(QApplication::clipboard()->text().toStdString(), path);
    }

    // Within a bar the arrows move from usable control to usable control, an edit box keeps them
    // for its text but at its ends, Up and Down go round the unit buttons without choosing one,
    // Home and End go to the ends; the focused button looks different; Escape goes back to the
    // pane, and Tab comes back to the bar's last button.
    void arrowsMoveWithinABar() {
        auto w = window();
        CommandBars* set = w->bars().treeBar;
        auto at = [&](TreeCommand id) { return widgetOf(set, cmdId(id)); };
        w->panes().treeView->setFocus();
        QVERIFY(reach(*w, set, cmdId(TreeCommand::Refresh)));
        key(w.get(), Qt::Key_Right);
        QCOMPARE(focused(), at(TreeCommand::FullView));
        key(w.get(), Qt::Key_Left);
        QCOMPARE(focused(), at(TreeCommand::Refresh));
        set->findControl(cmdId(TreeCommand::FullView))->setEnabled(false);
        key(w.get(), Qt::Key_Right);
        QCOMPARE(focused(), at(TreeCommand::Collapse));
        key(w.get(), Qt::Key_Home);
        QCOMPARE(focused(), at(TreeCommand::Refresh));

        // The focused button is marked.
        QWidget* button = at(TreeCommand::Refresh);
        const QImage withFocus = button->grab().toImage();
        key(w.get(), Qt::Key_Right);
        QVERIFY(button->grab().toImage() != withFocus);

        QVERIFY(reach(*w, set, cmdId(TreeCommand::Kilobytes)));
        const int unit = w->options().FileSizeFormat;
        const TreeCommand round[] = {TreeCommand::Megabytes, TreeCommand::Gigabytes, TreeCommand::Bytes,
                                     TreeCommand::Kilobytes};
        for (TreeCommand next : round) {
            key(w.get(), Qt::Key_Down);
            QCOMPARE(focused(), at(next));
        }
        key(w.get(), Qt::Key_Up);
        QCOMPARE(focused(), at(TreeCommand::Bytes));
        QCOMPARE(w->options().FileSizeFormat, unit);

        QVERIFY(reach(*w, set, cmdId(TreeCommand::SearchText)));
        QTest::keyClicks(focused(), QStringLiteral("ab"));
        key(w.get(), Qt::Key_Right);
        QCOMPARE(focused(), at(TreeCommand::Search));
        key(w.get(), Qt::Key_Left);
        QCOMPARE(focused(), at(TreeCommand::SearchText));
        key(w.get(), Qt::Key_End);
        key(w.get(), Qt::Key_Left);
        QCOMPARE(focused(), at(TreeCommand::SearchText)); // the text's cursor moved
        QCOMPARE(qobject_cast<QLineEdit*>(focused())->cursorPosition(), 1);

        key(w.get(), Qt::Key_Escape);
        QCOMPARE(focused(), static_cast<QWidget*>(w->panes().treeView));

        // The bar is a stop of the Tab chain at the button that had the focus last.
        bool reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            key(w.get(), Qt::Key_Tab);
            reached = focused() == at(TreeCommand::Search);
        }
        QVERIFY(reached);
    }

    // A short busy phase (the file list filled for the folder the Down key picked) leaves the
    // focus on the tree: it does not wander through the controls that are disabled meanwhile.
    void busyPhaseKeepsTheFocusWhereItWas() {
        TempTree t;
        t.writeFile("a/one.bin", 10);
        t.writeFile("b/two.bin", 20);
        auto w = window();
        w->handOver({t.root()});
        QTRY_VERIFY(!w->isBusy());
        GridView* tree = w->panes().treeView;
        tree->setFocus();
        key(w.get(), Qt::Key_Home);
        QStringList took;
        bool busy = false;
        auto watch = connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) {
            busy = busy || w->isBusy();
            if (now && now != tree) took << QString::fromLatin1(now->metaObject()->className());
        });
        key(w.get(), Qt::Key_Down);
        QTRY_VERIFY(!w->isBusy());
        disconnect(watch);
        QVERIFY(busy);
        QCOMPARE(took, QStringList());
        QCOMPARE(focused(), static_cast<QWidget*>(tree));
    }

    // F6 and Shift+F6 go round the shown parts in their order: each bar set before its pane.
    void f6VisitsTheShownParts() {
        auto w = window();
        const WindowBars& b = w->bars();
        const MainWindow::Panes& p = w->panes();
        const std::vector<QWidget*> round = {b.driveBar, p.driveTableView, b.fileListBar, p.fileListView,
                                             b.mainBar,  b.treeBar,        p.treeView};
        auto partOfFocus = [&]() -> QWidget* {
            for (QWidget* part : round)
                if (inside(part, focused())) return part;
            return focused();
        };
        p.treeView->setFocus();
        for (QWidget* part : round) {
            key(w.get(), Qt::Key_F6);
            QCOMPARE(partOfFocus(), part);
        }
        for (auto it = round.rbegin() + 1; it != round.rend(); ++it) {
            key(w.get(), Qt::Key_F6, Qt::ShiftModifier);
            QCOMPARE(partOfFocus(), *it);
        }
    }

    // A file picked in the list while the preview is off leaves the preview hidden and out of the
    // Tab chain; shown, it takes its place in it.
    void hiddenPreviewTakesNoFocus() {
        TempTree t;
        t.writeFile("note.txt", 5);
        t.writeFile("other.txt", 6);
        auto w = window();
        w->handOver({t.root()});
        QTRY_VERIFY(!w->isBusy());
        GridView* files = w->panes().fileListView;
        QTRY_COMPARE(files->model()->rowCount(), 2);
        QWidget* text = w->preview()->textViewer();
        auto tabRound = [&] {
            bool reached = false;
            files->setFocus();
            for (int i = 0; i < 40; ++i) {
                key(w.get(), Qt::Key_Tab);
                reached = reached || focused() == text;
            }
            return reached;
        };
        files->setFocus();
        key(w.get(), Qt::Key_Down);
        key(w.get(), Qt::Key_Down);
        QVERIFY(!text->isVisible());
        QVERIFY(!tabRound());

        w->bars().fileListBar->findControl(cmdId(ListCommand::Preview))->execute();
        QVERIFY(text->isVisible());
        QVERIFY(tabRound());
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
