// The window's panes and bars at the sizes a user gives it, with big icons and captions below
// them: every grid keeps room for a few rows, every command stays within reach (on its bar or
// behind the bar's overflow button), and after every resize each pane is where its rule puts it.
#include "app/FolderHistory.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PaneVisibility.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/settings/Settings.h"
#include "grid/ui/GridView.h"
#include "lists/ui/DriveTableController.h"
#include "lists/ui/FileListController.h"
#include "scan/StopStatus.h"
#include "support/FixedDrives.h"
#include "support/TempTree.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <set>

using namespace vexdal;

namespace {

void writeIni(const std::string& section, const std::string& key, const std::string& value) {
    QVERIFY(writeSetting(section, key, value, settingsFilePath()));
}

QByteArray nameOf(const CommandBar* bar, const CommandControl* c) {
    return bar->commandBars()->objectName().toLatin1() + " " + QByteArray::number(c->id());
}

// Whole and on the screen: shown, and not cut by its bar, its pane or the window.
bool wholeOnScreen(const QWidget* w) {
    return w && w->isVisible() && !w->rect().isEmpty() && w->visibleRegion().boundingRect() == w->rect();
}

// Every shown control of a bar is on it, whole, or offered by its overflow button, which is then
// whole on the screen itself. Fails with the control that is out of reach.
bool everyControlReachable(const CommandBar* bar) {
    FlowToolBar* toolBar = bar->toolBar();
    const std::vector<QAction*> overflow = toolBar->overflowActions();
    for (const CommandControl* c : bar->controls()) {
        if (!c->isVisible()) continue;
        const bool onBar = wholeOnScreen(toolBar->widgetForAction(c->action()));
        const bool behindButton =
            std::find(overflow.begin(), overflow.end(), c->action()) != overflow.end() &&
            wholeOnScreen(toolBar->overflowButton());
        if (!onBar && !behindButton) {
            qWarning("%s out of reach", nameOf(bar, c).constData());
            return false;
        }
        if (onBar && behindButton) {
            qWarning("%s twice", nameOf(bar, c).constData());
            return false;
        }
    }
    return true;
}

// Rows a grid has room for in its viewport.
int rowsInView(const GridView* view) {
    const int rowHeight = view->model() && view->model()->rowCount() > 0 ? view->sizeHintForRow(0)
                                                                         : view->fontMetrics().height() + 2;
    return view->isVisible() ? view->viewport()->height() / std::max(rowHeight, 1) : 0;
}

// Both panes of a splitter where its position puts them: pane 1 up to the position, pane 2 from
// the bar to the end (one above the other: bar orientation 1).
void checkPanes(const VexdalSplitter& s, const char* name) {
    QWidget* w = s.widget();
    QWidget* one = s.control1();
    QWidget* two = s.control2();
    const bool shows1 = s.getBool(SplitterDispId::Control1Visible),
               shows2 = s.getBool(SplitterDispId::Control2Visible);
    if (!w->isVisible() || !one || !two || !shows1 || !shows2) return;
    const int p = s.getInt(SplitterDispId::SplitterPosition), bar = s.getInt(SplitterDispId::SplitterSize);
    const bool stacked = s.getInt(SplitterDispId::SplitterOrientation) == kHorizontal;
    const QRect first = stacked ? QRect(0, 0, w->width(), p) : QRect(0, 0, p, w->height());
    const QRect second = stacked ? QRect(0, p + bar, w->width(), w->height() - p - bar)
                                 : QRect(p + bar, 0, w->width() - p - bar, w->height());
    // The message names the pane that is out of place, where it is and the position.
    auto where = [&](const char* pane, const QWidget* at) {
        const QRect g = at->geometry();
        return QStringLiteral("%1 %2 at %3,%4 %5x%6, position %7")
            .arg(QLatin1String(name), QLatin1String(pane))
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height())
            .arg(p);
    };
    QVERIFY2(one->geometry() == first, qPrintable(where("pane 1", one)));
    QVERIFY2(two->geometry() == second, qPrintable(where("pane 2", two)));
}

// A bar pane exactly as high as its bars at their width: the splitter holds pane 1 at that, the
// bars take it, the grid starts below them.
void checkBarPane(const VexdalSplitter& s, const CommandBars* bars, const char* name) {
    if (!s.widget()->isVisible() || !bars->isVisible()) return;
    const int docked = bars->dockedHeight();
    QVERIFY2(bars->height() == docked, qPrintable(QStringLiteral("%1: bars %2 high, %3 docked")
                                                      .arg(QLatin1String(name))
                                                      .arg(bars->height())
                                                      .arg(docked)));
    QCOMPARE(s.getInt(SplitterDispId::Control1MaxSize), docked);
    QCOMPARE(s.getInt(SplitterDispId::Control1MinSize), docked);
    QCOMPARE(s.getInt(SplitterDispId::SplitterPosition), docked);
    checkPanes(s, name);
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;

    // A window shown and activated (the drive table has its rows), with these drives.
    std::unique_ptr<MainWindow> shownWindow(std::function<std::vector<DriveInfo>()> drives) {
        MainWindow::Setup s;
        s.drives = std::move(drives);
        s.portable = true;
        auto w = std::make_unique<MainWindow>(s);
        w->show();
        if (!QTest::qWaitFor([&] { return w->folderBox().history().size() > 0; }))
            qWarning("no first activation");
        return w;
    }

    // The same with big icons and captions below them, and the root alone as its drive (no mount
    // of the machine moves the panes).
    std::unique_ptr<MainWindow> bigIconWindow() {
        writeIni("Optionen", "BigIcons", "1");
        writeIni("Optionen", "Symboltext", "1");
        return shownWindow(rootDriveOnly);
    }

    // Every pane at its rule after the window has taken a size and handled what it posted.
    void checkLayout(MainWindow& w) {
        auto& s = w.splitters();
        const WindowBars& bars = w.bars();
        // The main bar above the panes, the status bar below them.
        QCOMPARE(bars.mainBar->geometry(), QRect(0, 0, w.width(), bars.mainBar->dockedHeight(w.width())));
        QCOMPARE(s.treeAndRest.widget()->geometry(), QRect(0, bars.mainBar->height() + 1, w.width(),
                                                           w.statusBar()->y() - bars.mainBar->height() - 1));
        checkPanes(s.treeAndRest, "splMain");
        checkBarPane(s.treeBarAndTree, bars.treeBar, "splReport");
        checkBarPane(s.driveBarAndTable, bars.driveBar, "splDrives");
        const QWidget* listBarPane = s.listBarAndList.control1();
        for (const CommandBars* set :
             {bars.fileListBar, bars.largestFilesBar, bars.hardlinkBar, bars.junctionBar})
            if (set->parentWidget() == listBarPane) checkBarPane(s.listBarAndList, set, "splFiles");

        // The drive pane: the table's counted rows, its bar pane and 5 pixels, unless the list
        // pane below would get less than its minimum.
        GridView* table = w.panes().driveTableView;
        int rows = table->header()->sizeHint().height() + 2 * table->frameWidth();
        for (int r = 0; r < table->model()->rowCount(); ++r)
            rows += table->sizeHintForRow(r);
        if (table->horizontalScrollBar()->isVisible()) rows += table->horizontalScrollBar()->height();
        const int extent = s.drivesAndLists.widget()->height(),
                  bar = s.drivesAndLists.getInt(SplitterDispId::SplitterSize);
        const int rule = rows + s.driveBarAndTable.getInt(SplitterDispId::SplitterPosition) + 5;
        const int room = extent - bar - s.drivesAndLists.getInt(SplitterDispId::Control2MinSize);
        QCOMPARE(s.drivesAndLists.getInt(SplitterDispId::SplitterPosition), std::min(rule, room));
        checkPanes(s.drivesAndLists, "splInfo");

        // Each grid has room for a few rows.
        const auto& p = w.panes();
        QVERIFY2(rowsInView(p.treeView) >= 3, qPrintable(QString::number(rowsInView(p.treeView))));
        QVERIFY2(rowsInView(p.fileListView) >= 3, qPrintable(QString::number(rowsInView(p.fileListView))));
        QVERIFY(rowsInView(p.driveTableView) >= std::min(table->model()->rowCount(), 3));
    }

private slots:
    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        stopStatus() = StopNone;
    }
    void cleanup() { m_data.reset(); }

    // At the default size with big icons and captions, the tree pane narrow (a stored tree width
    // wider than the window gives 2190 twips) and wide: every grid shows rows and every command is
    // within reach; the overflow menu offers the controls that do not fit as themselves.
    void barsNeverSwallowTheirPanes_data() {
        QTest::addColumn<QString>("treeWidth");
        QTest::newRow("narrow tree") << QStringLiteral("99999");
        QTest::newRow("wide tree") << QStringLiteral("6000");
    }
    void barsNeverSwallowTheirPanes() {
        QFETCH(QString, treeWidth);
        writeIni("Form", "TVW", treeWidth.toStdString());
        auto w = bigIconWindow();
        QCOMPARE(w->size(), QSize(781, 546));
        const WindowBars& bars = w->bars();
        QVERIFY(bars.mainBar->findControl(cmdId(MainCommand::BigIcons))->isChecked());
        QVERIFY(bars.mainBar->findControl(cmdId(MainCommand::IconCaptions))->isChecked());
        QTest::qWait(20);
        checkLayout(*w);

        QVERIFY(w->driveTable()->table().size() > 0);
        for (const CommandBars* set : {bars.mainBar, bars.treeBar, bars.driveBar, bars.fileListBar})
            for (const CommandBar* bar : set->bars())
                QVERIFY2(everyControlReachable(bar), qPrintable(set->objectName()));

        // The tree bar's overflow menu: its own actions with their captions and marks, a split
        // button's command and drop-down as a submenu, the search box itself.
        CommandBar* treeBar = bars.treeBar->bar(2);
        FlowToolBar* toolBar = treeBar->toolBar();
        const std::vector<QAction*> overflow = toolBar->overflowActions();
        QVERIFY(!overflow.empty());
        QToolButton* button = toolBar->overflowButton();
        QCOMPARE(button->accessibleName(), QStringLiteral("Weitere Befehle"));
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = toolBar->overflowMenu();
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction*> entries = menu->actions();
        CommandControl* toChoose = nullptr;
        for (QAction* a : overflow) {
            CommandControl* c = nullptr;
            for (CommandControl* candidate : treeBar->controls())
                if (candidate->action() == a) c = candidate;
            QVERIFY(c);
            const QByteArray name = nameOf(treeBar, c);
            if (c->type() == CommandControlType::SplitButtonPopup) {
                auto sub = std::find_if(entries.begin(), entries.end(),
                                        [&](QAction* e) { return e->menu() && e->text() == c->caption(); });
                QVERIFY2(sub != entries.end(), name);
                QCOMPARE((*sub)->menu()->actions().size(), 2 + c->popup()->count()); // command, line, entries
                continue;
            }
            QVERIFY2(entries.contains(a), name);
            if (c->type() == CommandControlType::Edit) {
                QCOMPARE(c->editWidget()->parentWidget(), menu); // the box itself, lent to the menu
                continue;
            }
            QCOMPARE(a->text(), c->caption());
            QCOMPARE(a->isChecked(), c->isChecked());
            const int id = c->id();
            // A harmless command to choose (units, columns, decimals, fit), a marked one first.
            const bool harmless =
                (id >= 10 && id <= 13) || id == 22 || id == 23 || id == 26 || id == 33 || id == 35;
            if (harmless && (!toChoose || (c->isChecked() && !toChoose->isChecked()))) toChoose = c;
        }
        QVERIFY(toChoose);
        QSignalSpy executed(bars.treeBar, &CommandBars::execute);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(toChoose->action()).center());
        QCOMPARE(executed.count(), 1);
        QCOMPARE(executed.at(0).at(0).value<CommandControl*>(), toChoose);
        QTRY_VERIFY(!menu->isVisible());
        // The search box is back on its bar, or behind the button again.
        CommandControl* search = bars.treeBar->findControl(29);
        QTRY_VERIFY(search->editWidget()->parentWidget() == toolBar);
        QVERIFY(everyControlReachable(treeBar));
        checkLayout(*w);
    }

    // Below 2000 twips of tree or 3500 twips of right side, the tree's or the file list's command
    // bar keeps to one line (docking flags 33), the rest behind its overflow button; wider, it
    // wraps onto further lines again (0x100001).
    void narrowPanesKeepTheirCommandBarToOneLine() {
        auto w = bigIconWindow();
        QCOMPARE(w->width(), 781);
        auto& s = w->splitters();
        CommandBar* tree = w->bars().treeBar->bar(2);
        CommandBar* files = w->bars().fileListBar->bar(2);
        struct Case {
            int treeWidth; // pixels: 120 = 1800 twips; 560 leaves 221 = 3315 twips on the right
            int treeFlags, filesFlags;
        };
        for (Case c : {Case{120, 33, 0x100001}, Case{300, 0x100001, 0x100001}, Case{560, 0x100001, 33},
                       Case{245, 0x100001, 0x100001}}) {
            const QByteArray name = QByteArray::number(c.treeWidth);
            s.treeAndRest.put(SplitterDispId::SplitterPosition, std::int32_t(c.treeWidth));
            QTest::qWait(20);
            QCOMPARE(w->panes().treeView->width(), c.treeWidth);
            QCOMPARE(tree->dockingFlags(), c.treeFlags);
            QCOMPARE(files->dockingFlags(), c.filesFlags);
            for (CommandBar* bar : {tree, files}) {
                const int lines = bar->toolBar()->lineCount(bar->toolBar()->width());
                if (bar->dockingFlags() == 33) {
                    QVERIFY2(lines == 1, name);
                    QVERIFY2(!bar->toolBar()->overflowActions().empty(), name);
                }
                QVERIFY2(everyControlReachable(bar), name);
            }
            // A wide tree pane has the room to wrap its bar.
            if (c.treeWidth == 300) QVERIFY(tree->toolBar()->lineCount(c.treeWidth) > 1);
            checkLayout(*w);
        }
    }

    // Growing and shrinking the window: after each resize every pane is where its rule puts it,
    // though bars take fewer or more lines and the drive table's pane changes its height.
    void everyResizeEndsWithThePanesAtTheirRules() {
        writeIni("Form", "Width", "15000"); // 1000 x 600
        writeIni("Form", "Height", "9000");
        auto w = bigIconWindow();
        QCOMPARE(w->size(), QSize(1000, 600));
        QTest::qWait(20);
        checkLayout(*w);
        std::set<int> fileBarHeights, drivePaneHeights;
        for (QSize size : {QSize(1600, 960), QSize(1000, 600), QSize(1000, 960), QSize(781, 546),
                           QSize(1300, 700), QSize(1000, 700), QSize(1000, 450), QSize(1000, 600)}) {
            w->resize(size);
            QTRY_COMPARE(w->size(), size);
            QTest::qWait(20);
            checkLayout(*w);
            fileBarHeights.insert(w->bars().fileListBar->height());
            drivePaneHeights.insert(w->splitters().drivesAndLists.getInt(SplitterDispId::SplitterPosition));
        }
        // On the way the file bar changed its lines and the drive pane its height (the table's
        // scroll bar came and went), both ways.
        QVERIFY(fileBarHeights.size() > 1);
        QVERIFY(drivePaneHeights.size() > 1);
    }

    // However many drives the machine has, the file list keeps its few rows and the preview below
    // it its few lines, at every size; the drive table takes what is left and scrolls.
    void manyDrivesNeverSqueezeTheListOrThePreview() {
        writeIni("Optionen", "FilePreview", "1");
        TempTree files;
        for (int i = 0; i < 8; ++i)
            files.writeText("f" + std::to_string(i) + ".txt", "line\n");
        auto w = shownWindow([] { return manyDrives(40); });
        w->fileList()->showFolder(files.root(), false);
        GridView* table = w->panes().driveTableView;
        QCOMPARE(table->model()->rowCount(), 41);
        QWidget* preview = w->splitters().listAndPreview.control2();
        for (QSize size : {QSize(781, 546), QSize(1000, 700), QSize(1600, 960), QSize(1000, 450)}) {
            w->resize(size);
            QTRY_COMPARE(w->size(), size);
            QTest::qWait(20);
            const QByteArray at = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            QVERIFY2(rowsInView(w->panes().fileListView) >= 3, at);
            QVERIFY2(preview->isVisible(), at);
            QVERIFY2(preview->height() >= 3 * preview->fontMetrics().lineSpacing(), at);
            QVERIFY2(preview->y() >= w->panes().fileListView->geometry().bottom(), at); // below the list
            QVERIFY2(table->verticalScrollBar()->isVisible(), at);
            const QModelIndex last = table->model()->index(40, 0);
            table->scrollTo(last);
            QVERIFY2(table->viewport()->rect().contains(table->visualRect(last)), at);
            checkLayout(*w);
        }
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
