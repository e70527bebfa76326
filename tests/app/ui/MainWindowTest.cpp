// The main window as a user meets it: the view buttons and the panes they show, the scan options,
// the busy state, runs started from the folder box and handed over by a later start, Stop and
// closing during a run, the options and the placement kept across a close, the language restart.
#include "app/ui/MainWindow.h"
#include "app/FolderHistory.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/FolderBox.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/WindowMain.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Settings.h"
#include "grid/ui/GridDelegate.h"
#include "grid/ui/GridRoles.h"
#include "grid/ui/GridView.h"
#include "lists/DriveTable.h"
#include "lists/ui/DriveTableController.h"
#include "lists/ui/FileListController.h"
#include "scan/StopStatus.h"
#include "support/FixedDrives.h"
#include "support/TempTree.h"
// GUI tests are one file each; the fixture's code comes along.

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace vexdal;
using IdSet = std::set<int>;

namespace {

using M = MainCommand;
using L = ListCommand;

// The main bar's view buttons.
constexpr int kDrives = cmdId(M::ViewDriveTable), kTree = cmdId(M::ViewTree),
              kFileList = cmdId(M::ViewFileList), kLargestFiles = cmdId(M::ViewLargestFiles),
              kHardlinks = cmdId(M::ViewHardlinks), kJunctions = cmdId(M::ViewJunctions);
constexpr int kViews[] = {kDrives, kTree, kFileList, kLargestFiles, kHardlinks, kJunctions};

CommandControl* control(CommandBars* set, int id) {
    CommandControl* c = set ? set->findControl(id) : nullptr;
    if (!c) qFatal("no control %d", id);
    return c;
}

void press(MainWindow& w, int id) {
    control(w.bars().mainBar, id)->execute();
}
void press(MainWindow& w, MainCommand command) {
    press(w, cmdId(command));
}

// A control of a bar set found by its caption.
CommandControl* captioned(CommandBars* set, const QString& caption) {
    for (CommandControl* c : set->allControls())
        if (c->caption() == caption) return c;
    qFatal("no control %s", qPrintable(caption));
}

IdSet viewMarks(const MainWindow& w) {
    IdSet on;
    for (int id : kViews)
        if (w.bars().mainBar->findControl(id)->isChecked()) on.insert(id);
    return on;
}

// Sets the view marks as given and applies them, as a start with those options would.
void showViews(MainWindow& w, const IdSet& on) {
    for (int id : kViews)
        control(w.bars().mainBar, id)->setChecked(on.count(id) > 0);
    w.paneRules().applyViewMarks();
}

std::string text(const VexdalSplitter& s, DispId id) {
    const Variant v = s.get(id);
    const auto* t = std::get_if<std::string>(&v);
    return t ? *t : std::string();
}

bool visible1(const VexdalSplitter& s) {
    return s.getBool(SplitterDispId::Control1Visible);
}
bool visible2(const VexdalSplitter& s) {
    return s.getBool(SplitterDispId::Control2Visible);
}

std::string ini(const std::string& section, const std::string& key) {
    return readSetting(section, key, "<missing>", settingsFilePath());
}

void writeIni(const std::string& section, const std::string& key, const std::string& value) {
    QVERIFY(writeSetting(section, key, value, settingsFilePath()));
}

// A small folder tree to scan: folders with a file each.
void fillTree(TempTree& t, int folders) {
    for (int i = 0; i < folders; ++i)
        t.writeFile("d" + std::to_string(i) + "/f.bin", 100 + i);
    t.writeFile("top.bin", 7);
}

std::vector<std::string> rootTexts(const MainWindow& w) {
    std::vector<std::string> texts;
    for (NodeId r : w.results().tree.roots())
        texts.push_back(w.results().tree.node(r).text);
    return texts;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;

    std::unique_ptr<MainWindow> window(std::vector<std::string> args = {}, std::int64_t pacingMs = 1500) {
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.arguments = std::move(args);
        s.portable = true;
        s.pacingIntervalMs = pacingMs;
        auto w = std::make_unique<MainWindow>(s);
        w->folderBox().setBrowser(
            [](QWidget*, const std::string&, const std::string&) { return std::string(); });
        return w;
    }

    // A window on the screen after its first activation (the mount points are in the box).
    std::unique_ptr<MainWindow> shownWindow() {
        auto w = window();
        w->show();
        if (!QTest::qWaitFor([&] { return w->folderBox().history().size() > 0; }))
            qWarning("no first activation");
        return w;
    }

private slots:
    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        stopStatus() = StopNone;
    }
    void cleanup() {
        m_data.reset();
        stopStatus() = StopNone;
    }

    void loadBuildsTheNamedPaneTree() {
        auto w = window();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quolmar 1.0 (Portable Edition)"));
        for (const char* name : {"tvwPL",
                                 "picReport",
                                 "picDrives",
                                 "lvwDiskinfo",
                                 "picFiles",
                                 "lvwFiles",
                                 "picVorschau",
                                 "splMain",
                                 "splReport",
                                 "splInfo",
                                 "splDrives",
                                 "splFiles",
                                 "splFilesAndPreview",
                                 "sbrMain",
                                 "cboOrdner",
                                 "cbrMain",
                                 "cbrReport",
                                 "cbrDrives",
                                 "cbrFiles",
                                 "cbrTOP",
                                 "cbrHardlinks",
                                 "cbrJunctions"})
            QVERIFY2(w->findChild<QWidget*>(QString::fromLatin1(name)), name);
        auto& s = w->splitters();
        QCOMPARE(text(s.treeAndRest, SplitterDispId::Control1Name), std::string("splReport"));
        QCOMPARE(text(s.treeAndRest, SplitterDispId::Control2Name), std::string("splInfo"));
        QCOMPARE(text(s.treeBarAndTree, SplitterDispId::Control2Name), std::string("tvwPL"));
        QCOMPARE(text(s.driveBarAndTable, SplitterDispId::Control2Name), std::string("lvwDiskinfo"));
        QCOMPARE(text(s.listBarAndList, SplitterDispId::Control1Name), std::string("picFiles"));
        QCOMPARE(text(s.listAndPreview, SplitterDispId::Control1Name), std::string("lvwFiles"));
        QCOMPARE(text(s.listAndPreview, SplitterDispId::Control2Name), std::string("picVorschau"));
        // First start: tree, drive table and file list; the bar panes are exactly as high as their bars.
        QCOMPARE(viewMarks(*w), (IdSet{kDrives, kTree, kFileList}));
        QCOMPARE(s.treeBarAndTree.getInt(SplitterDispId::Control1MaxSize), w->bars().treeBar->dockedHeight());
        QCOMPARE(s.treeBarAndTree.getInt(SplitterDispId::Control1MinSize), w->bars().treeBar->dockedHeight());
        QCOMPARE(s.listBarAndList.getInt(SplitterDispId::Control1MaxSize),
                 w->bars().fileListBar->dockedHeight());
        QCOMPARE(s.treeAndRest.getInt(SplitterDispId::SplitterPosition), 245); // 3675 twips
        QVERIFY(!control(w->bars().mainBar, cmdId(M::Stop))->isEnabled());
    }

    // The view buttons of the main bar and the panes they show, case by case.
    void viewButtonsSwitchThePanes() {
        struct Case {
            const char* name;
            IdSet on;                                               // view marks before
            std::vector<std::pair<Pane, ListCommand>> listBarMarks; // preview and tile marks of the list bars
            int pressed;
            IdSet after;         // view marks after
            bool tree, right;    // treeAndRest panes
            bool drives, lists;  // drivesAndLists panes (when the right side shows)
            const char* barPane; // listBarAndList pane 1
            const char* list;    // listAndPreview pane 1
            bool preview;        // listAndPreview pane 2
            int orientation;     // of listAndPreview
            int listFlag;        // the view button whose option byte is 1, 0 none
        };
        const Case cases[] = {
            {.name = "tree alone stays on",
             .on = {kTree},
             .listBarMarks = {},
             .pressed = kTree,
             .after = {kTree},
             .tree = true,
             .right = false,
             .drives = true,
             .lists = true,
             .barPane = "picFiles",
             .list = "lvwFiles",
             .preview = false,
             .orientation = kHorizontal,
             .listFlag = kFileList},
            {.name = "largest files replace the file list with their bar's preview and tile",
             .on = {kDrives, kTree, kFileList},
             .listBarMarks = {{Pane::LargestFiles, L::Preview}, {Pane::LargestFiles, L::Tile}},
             .pressed = kLargestFiles,
             .after = {kDrives, kTree, kLargestFiles},
             .tree = true,
             .right = true,
             .drives = true,
             .lists = true,
             .barPane = "picTOP",
             .list = "lvwTOP",
             .preview = true,
             .orientation = kVertical,
             .listFlag = kLargestFiles},
            {.name = "file list off: preview from the file bar first, then no list",
             .on = {kDrives, kTree, kFileList},
             .listBarMarks = {{Pane::FileList, L::Preview}},
             .pressed = kFileList,
             .after = {kDrives, kTree},
             .tree = true,
             .right = true,
             .drives = true,
             .lists = false,
             .barPane = "picFiles",
             .list = "lvwFiles",
             .preview = true,
             .orientation = kHorizontal,
             .listFlag = 0},
            {.name = "junctions always hide the preview",
             .on = {kTree, kFileList},
             .listBarMarks = {{Pane::FileList, L::Preview}, {Pane::FileList, L::Tile}},
             .pressed = kJunctions,
             .after = {kTree, kJunctions},
             .tree = true,
             .right = true,
             .drives = false,
             .lists = true,
             .barPane = "picJunctions",
             .list = "lvwJunctions",
             .preview = false,
             .orientation = kHorizontal,
             .listFlag = kJunctions},
            {.name = "hard links with preview beside the list",
             .on = {kTree, kFileList},
             .listBarMarks = {{Pane::Hardlinks, L::Preview}, {Pane::Hardlinks, L::Tile}},
             .pressed = kHardlinks,
             .after = {kTree, kHardlinks},
             .tree = true,
             .right = true,
             .drives = false,
             .lists = true,
             .barPane = "picHardlinks",
             .list = "lvwHardlinks",
             .preview = true,
             .orientation = kVertical,
             .listFlag = kHardlinks},
            {.name = "tree off",
             .on = {kDrives, kTree, kFileList},
             .listBarMarks = {},
             .pressed = kTree,
             .after = {kDrives, kFileList},
             .tree = false,
             .right = true,
             .drives = true,
             .lists = true,
             .barPane = "picFiles",
             .list = "lvwFiles",
             .preview = false,
             .orientation = kHorizontal,
             .listFlag = kFileList},
            {.name = "last view cannot go off",
             .on = {kFileList},
             .listBarMarks = {},
             .pressed = kFileList,
             .after = {kFileList},
             .tree = false,
             .right = true,
             .drives = false,
             .lists = true,
             .barPane = "picFiles",
             .list = "lvwFiles",
             .preview = false,
             .orientation = kHorizontal,
             .listFlag = kFileList},
            {.name = "drive table off with a list on",
             .on = {kDrives, kTree, kLargestFiles},
             .listBarMarks = {},
             .pressed = kDrives,
             .after = {kTree, kLargestFiles},
             .tree = true,
             .right = true,
             .drives = false,
             .lists = true,
             .barPane = "picTOP",
             .list = "lvwTOP",
             .preview = false,
             .orientation = kHorizontal,
             .listFlag = kLargestFiles},
            {.name = "drive table back on",
             .on = {kTree, kFileList},
             .listBarMarks = {},
             .pressed = kDrives,
             .after = {kDrives, kTree, kFileList},
             .tree = true,
             .right = true,
             .drives = true,
             .lists = true,
             .barPane = "picFiles",
             .list = "lvwFiles",
             .preview = false,
             .orientation = kHorizontal,
             .listFlag = kFileList},
        };
        for (const Case& c : cases) {
            auto w = window();
            showViews(*w, c.on);
            const WindowBars& b = w->bars();
            for (auto [pane, command] : c.listBarMarks)
                control(b.of(pane), cmdId(command))->setChecked(true);
            press(*w, c.pressed);
            auto& s = w->splitters();
            const QByteArray name(c.name);
            QVERIFY2(viewMarks(*w) == c.after, name);
            QVERIFY2(visible1(s.treeAndRest) == c.tree, name);
            QVERIFY2(visible2(s.treeAndRest) == c.right, name);
            if (c.right) {
                QVERIFY2(visible1(s.drivesAndLists) == c.drives, name);
                QVERIFY2(visible2(s.drivesAndLists) == c.lists, name);
            }
            QVERIFY2(text(s.listBarAndList, SplitterDispId::Control1Name) == c.barPane, name);
            QVERIFY2(text(s.listAndPreview, SplitterDispId::Control1Name) == c.list, name);
            QVERIFY2(visible2(s.listAndPreview) == c.preview, name);
            QVERIFY2(s.listAndPreview.getInt(SplitterDispId::SplitterOrientation) == c.orientation, name);
            const Options& o = w->options();
            const int flag = o.FilelistVisible    ? kFileList
                             : o.ToplistVisible   ? kLargestFiles
                             : o.HardlinksVisible ? kHardlinks
                             : o.JunctionsVisible ? kJunctions
                                                  : 0;
            QVERIFY2(flag == c.listFlag, name);
            QVERIFY2(o.FilelistVisible + o.ToplistVisible + o.HardlinksVisible + o.JunctionsVisible <= 1,
                     name);
        }
    }

    void twoCheckedListsGiveTheFileList() {
        auto w = window();
        showViews(*w, {kTree, kFileList, kLargestFiles});
        QCOMPARE(text(w->splitters().listBarAndList, SplitterDispId::Control1Name), std::string("picFiles"));
        QCOMPARE(int(w->options().FilelistVisible), 1);
        QCOMPARE(int(w->options().ToplistVisible), 0);
    }

    void rightSideComesBackWithTheListBoundBefore() {
        auto w = window();
        showViews(*w, {kDrives, kTree, kHardlinks});
        press(*w, M::ViewHardlinks);  // list off: drives remain
        press(*w, M::ViewDriveTable); // drives off: only the tree
        auto& s = w->splitters();
        QVERIFY(!visible2(s.treeAndRest));
        press(*w, M::ViewDriveTable);
        QVERIFY(visible2(s.treeAndRest));
        QVERIFY(visible1(s.drivesAndLists));
        QVERIFY(!visible2(s.drivesAndLists));
        QCOMPARE(text(s.listBarAndList, SplitterDispId::Control1Name), std::string("picHardlinks"));
    }

    void listBarPaneHeightFollowsOnlyTheShownList() {
        auto w = window();
        showViews(*w, {kDrives, kTree, kLargestFiles});
        auto& s = w->splitters();
        const int topHeight = w->bars().largestFilesBar->dockedHeight();
        QCOMPARE(s.listBarAndList.getInt(SplitterDispId::Control1MaxSize), topHeight);
        // The file list's heading goes; its pane is not shown, so nothing moves.
        w->bars().fileListBar->bar(1)->setVisible(false);
        w->bars().fileListBar->recalcLayout();
        QVERIFY(w->bars().fileListBar->dockedHeight() < topHeight);
        QCOMPARE(s.listBarAndList.getInt(SplitterDispId::Control1MaxSize), topHeight);
        // The shown list's heading goes: its pane follows.
        w->bars().largestFilesBar->bar(1)->setVisible(false);
        w->bars().largestFilesBar->recalcLayout();
        QVERIFY(w->bars().largestFilesBar->dockedHeight() < topHeight);
        QCOMPARE(s.listBarAndList.getInt(SplitterDispId::Control1MaxSize),
                 w->bars().largestFilesBar->dockedHeight());
    }

    // At the default size with small icons every command and search box of the main bar and the
    // tree bar is on the screen: the bars wrap onto further lines, within their bound, before
    // anything goes behind an overflow button, and the bar panes grow to hold the lines.
    void everyCommandIsVisibleAtTheDefaultSize() {
        auto w = shownWindow();
        QCOMPARE(w->size(), QSize(781, 546));
        auto allShown = [&](CommandBar* bar) {
            int shown = 0;
            for (CommandControl* c : bar->controls()) {
                if (!c->isVisible()) continue;
                QWidget* widget = bar->toolBar()->widgetForAction(c->action());
                const QByteArray name = bar->title().toLatin1() + " " + QByteArray::number(c->id());
                if (!widget || !widget->isVisible()) {
                    qWarning("%s not shown", name.constData());
                    return false;
                }
                // Not cut by the bar, its pane or the window.
                if (widget->visibleRegion().boundingRect() != widget->rect()) {
                    qWarning("%s cut", name.constData());
                    return false;
                }
                ++shown;
            }
            return shown == bar->count();
        };
        CommandBar* main = w->bars().mainBar->activeMenuBar();
        CommandBar* tree = w->bars().treeBar->bar(2);
        QTRY_VERIFY(allShown(main));
        QTRY_VERIFY(allShown(tree));
        QVERIFY(main->toolBar()->lineCount(main->toolBar()->width()) > 1);
        QVERIFY(tree->toolBar()->lineCount(tree->toolBar()->width()) > 1);
        QVERIFY(tree->toolBar()
                    ->widgetForAction(control(w->bars().treeBar, cmdId(TreeCommand::SearchText))->action())
                    ->isVisible());

        // A wider tree pane needs fewer lines: its bar pane shrinks with them.
        auto& s = w->splitters();
        const int narrowPane = s.treeBarAndTree.getInt(SplitterDispId::Control1MaxSize);
        s.treeAndRest.put(SplitterDispId::SplitterPosition, std::int32_t(540));
        QTRY_VERIFY(s.treeBarAndTree.getInt(SplitterDispId::Control1MaxSize) < narrowPane);
        QTRY_COMPARE(s.treeBarAndTree.getInt(SplitterDispId::Control1MaxSize),
                     w->bars().treeBar->dockedHeight());
        QTRY_VERIFY(allShown(tree));
    }

    void scanOptionsToggleOnlyInMemory() {
        auto w = window();
        for (MainCommand option :
             {M::CollectLargestFiles, M::CollectHardlinks, M::CollectJunctions, M::LeaveOutJunctions,
              M::ShadeLevels, M::CountHardlinksOnce, M::PercentBars, M::EnterJunctions}) {
            const int id = cmdId(option);
            press(*w, id);
            QVERIFY(control(w->bars().mainBar, id)->isChecked());
        }
        const Options& o = w->options();
        QCOMPARE(int(o.CreateListTOP + o.CreateListHardlink + o.CreateListJunction + o.LeaveOutJunctions +
                     o.FolderColorFade + o.AddHardlinksOnlyOnce + o.FolderShowPercentBar + o.EnterJunctions),
                 8);
        press(*w, M::CollectLargestFiles);
        QCOMPARE(int(w->options().CreateListTOP), 0);
        QVERIFY(!std::filesystem::exists(settingsFilePath())); // written at the close only
    }

    // The decimals buttons of the five bars, the tree's cells and the saved values agree from the
    // first start on, and stay so across a close and a start.
    void decimalsAgreeAcrossStarts() {
        const char* const keys[] = {"SizeFormatNachkommastellenFolders", "SizeFormatNachkommastellenDrive",
                                    "SizeFormatNachkommastellenFiles", "SizeFormatNachkommastellenTop",
                                    "SizeFormatNachkommastellenHardlinks"};
        const struct {
            const char* stored; // nullptr: a fresh data folder
            bool on;
        } cases[] = {{nullptr, true}, {"0", false}, {"1", true}};
        TempTree t;
        fillTree(t, 2);
        for (const auto& c : cases) {
            m_data.reset(); // the old folder gives the data folders back before the new one takes them
            m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
            if (c.stored)
                for (const char* key : keys)
                    writeIni("Optionen", key, c.stored);
            const QByteArray name(c.stored ? c.stored : "fresh");
            for (int start = 0; start < 2; ++start) {
                auto w = window();
                const WindowBars& b = w->bars();
                const std::pair<CommandBars*, int> marks[] = {{b.treeBar, cmdId(TreeCommand::Decimals)},
                                                              {b.driveBar, cmdId(DrivesCommand::Decimals)},
                                                              {b.fileListBar, cmdId(L::Decimals)},
                                                              {b.largestFilesBar, cmdId(L::Decimals)},
                                                              {b.hardlinkBar, cmdId(L::Decimals)}};
                for (const auto& [set, id] : marks)
                    QVERIFY2(control(set, id)->isChecked() == c.on,
                             name + " " + set->objectName().toLatin1());
                w->handOver({t.root()});
                const QString percent = w->treeModel()->index(0, 2).data().toString();
                QVERIFY2(percent == (c.on ? QStringLiteral("100.00%") : QStringLiteral("100%")),
                         name + " " + percent.toLatin1());
                QVERIFY(w->close());
                for (const char* key : keys)
                    QVERIFY2(ini("Optionen", key) == (c.on ? "1" : "0"), name + " " + key);
            }
        }
    }

    // The percent bars come and go on the rows there are as soon as the option is switched.
    void percentBarsFollowTheOptionAtOnce() {
        TempTree t;
        fillTree(t, 2);
        auto w = window();
        w->handOver({t.root()});
        const QModelIndex root = w->treeModel()->index(0, 0);
        const QModelIndex child = w->treeModel()->index(0, 0, root);
        QVERIFY(!root.data(PercentBarRole).isValid());
        press(*w, M::PercentBars);
        QCOMPARE(root.data(PercentBarRole).toInt(), 100);
        QVERIFY(child.data(PercentBarRole).isValid());
        press(*w, M::PercentBars);
        QVERIFY(!root.data(PercentBarRole).isValid());
        QVERIFY(!child.data(PercentBarRole).isValid());
    }

    void iconSizeAndCaptionsApplyToAllBars() {
        auto w = window();
        const int drivesPane = w->splitters().driveBarAndTable.getInt(SplitterDispId::Control1MaxSize);
        press(*w, M::BigIcons);
        for (CommandBars* set : w->bars().all())
            QCOMPARE(set->iconSize(), QSize(32, 32));
        QVERIFY(w->splitters().driveBarAndTable.getInt(SplitterDispId::Control1MaxSize) > drivesPane);
        press(*w, M::BigIcons);
        for (CommandBars* set : w->bars().all())
            QCOMPARE(set->iconSize(), QSize(16, 16));
        QCOMPARE(w->splitters().driveBarAndTable.getInt(SplitterDispId::Control1MaxSize), drivesPane);
        press(*w, M::IconCaptions);
        for (CommandBars* set : w->bars().all())
            if (set != w->bars().mainBar) QVERIFY(set->bar(2)->textBelowIcons());
    }

    void busyStateLeavesStopTheFolderBoxAndTheCountBox() {
        auto w = window();
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0); // first activation done
        w->disableControls(false);
        QVERIFY(w->isBusy());
        for (CommandControl* c : w->bars().mainBar->activeMenuBar()->controls())
            QVERIFY2(c->isEnabled() == (c->id() == cmdId(M::Stop) || c->id() == cmdId(M::FolderBox)),
                     qPrintable(QString::number(c->id())));
        // The folder box keeps a focus it has, but takes no typing.
        QVERIFY(w->folderBox().comboBox()->isEnabled());
        QVERIFY(w->folderBox().comboBox()->lineEdit()->isReadOnly());
        QVERIFY(!w->panes().treeView->isEnabled());
        QVERIFY(!w->panes().treeView->updatesEnabled());
        QVERIFY(control(w->bars().largestFilesBar, cmdId(L::TopCount))->isEnabled()); // the count box
        QVERIFY(!control(w->bars().largestFilesBar, cmdId(L::Delete))
                     ->isEnabled()); // delete: the scan fills that list
        for (CommandControl* c : w->bars().treeBar->bar(2)->controls())
            QVERIFY(!c->isEnabled());

        // Closing now only asks the run to stop.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(stopStatus().load(), int(StopRequested));
        QVERIFY(!std::filesystem::exists(settingsFilePath()));

        w->enableControls();
        QVERIFY(!w->isBusy());
        QVERIFY(!control(w->bars().mainBar, cmdId(M::Stop))->isEnabled());
        QVERIFY(control(w->bars().mainBar, cmdId(M::StartScan))->isEnabled());
        QVERIFY(w->folderBox().comboBox()->isEnabled());
        QVERIFY(!w->folderBox().comboBox()->lineEdit()->isReadOnly());
        QVERIFY(w->panes().treeView->isEnabled() && w->panes().treeView->updatesEnabled());

        w->disableControls(true); // the file walk: Stop stays off too
        QVERIFY(!control(w->bars().mainBar, cmdId(M::Stop))->isEnabled());
        w->enableControls();
    }

    // Both panels stay inside the bar at the default size whatever their texts; a text wider than
    // its panel is shortened in the middle and shows whole as the tooltip.
    void statusPanelsElideTheirTexts() {
        auto w = shownWindow();
        QCOMPARE(w->size(), QSize(781, 546));
        StatusPanels& panels = *w->statusPanels();
        ElidedLabel* p1 = panels.panel(1);
        ElidedLabel* p2 = panels.panel(2);
        const QString longPath = QStringLiteral("/home") +
                                 QStringLiteral("/a-long-folder-name").repeated(40) + QStringLiteral("/last");
        const QString listText = QStringLiteral("12 Datei(en) mit insgesamt 3,00 KB");
        using Mode = StatusPanels::Panel1Mode;
        for (Mode mode : {Mode::TreeWidth, Mode::Contents, Mode::Spring}) {
            const QByteArray name = QByteArray::number(int(mode));
            panels.setMode(mode);
            panels.setPanel1Text(longPath);
            panels.setPanel2Text(listText);
            QTRY_VERIFY2(p1->geometry().right() < p1->parentWidget()->width(), name);
            QCOMPARE(w->width(), 781);
            QVERIFY2(w->minimumSizeHint().width() <= 781, name);
            const QString shown = p1->shownText();
            QVERIFY2(shown.startsWith(QStringLiteral("/home/a-long")) &&
                         shown.endsWith(QStringLiteral("/last")),
                     qPrintable(shown));
            QVERIFY2(shown.size() < longPath.size(), name);
            QCOMPARE(p1->toolTipText(), longPath);
            QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), p1->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(p1, &hover);
            QCOMPARE(QToolTip::text(), longPath);
            QCOMPARE(panels.text(1), longPath);
            if (mode == Mode::Spring) {
                QVERIFY(!p2->isVisible());
            } else {
                QVERIFY2(p2->isVisible() && p2->width() > 0, name);
                QVERIFY2(p2->geometry().right() < p2->parentWidget()->width() + 1, name);
            }
        }
        // A text that fits is shown as it is, without a tooltip.
        panels.setMode(Mode::TreeWidth);
        panels.setPanel1Text(QStringLiteral("OK."));
        QCOMPARE(p1->shownText(), QStringLiteral("OK."));
        QVERIFY(p1->toolTipText().isEmpty());
    }

    // Panel 1 is as wide as the tree while the tree shows, and as wide as its text without it,
    // however wide the tree was before.
    void statusPanel1FollowsTheTreeOrItsText() {
        TempTree t;
        fillTree(t, 2);
        auto w = shownWindow();
        w->handOver({t.root()});
        QCOMPARE(w->panelText(1), QStringLiteral("OK."));
        ElidedLabel* p1 = w->statusPanels()->panel(1);
        QTRY_COMPARE(p1->width(), w->panes().treeView->width());
        press(*w, M::ViewTree); // tree off
        QTRY_COMPARE(p1->width(), p1->sizeHint().width());
        QVERIFY(p1->width() < w->panes().treeView->width() / 2);
        press(*w, M::ViewTree); // tree on
        QTRY_COMPARE(p1->width(), w->panes().treeView->width());
    }

    // Renaming the picked folder with F2: status panel 1 names it by its new name.
    void renamedFolderShowsInThePanel() {
        TempTree t;
        fillTree(t, 2);
        auto w = shownWindow();
        w->handOver({t.root()});
        GridView* tree = w->panes().treeView;
        const QModelIndex root = w->treeModel()->index(0, 0);
        QModelIndex d0;
        for (int r = 0; r < w->treeModel()->rowCount(root); ++r)
            if (w->treeModel()->index(r, 0, root).data().toString() == QStringLiteral("d0"))
                d0 = w->treeModel()->index(r, 0, root);
        QVERIFY(d0.isValid());
        tree->scrollTo(d0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(d0).center());
        QCOMPARE(w->panelText(1), QString::fromStdString(t.path("d0") + "/"));
        QTest::keyClick(tree, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(tree->gridDelegate()->editor());
        QVERIFY(editor);
        editor->setText(QStringLiteral("renamed"));
        tree->setEditState({}, GridView::EditEndKeep);
        QVERIFY(std::filesystem::exists(t.path("renamed")));
        QCOMPARE(w->panelText(1), QString::fromStdString(t.path("renamed") + "/"));
    }

    void typedFolderAndEnterScansIntoTheTree() {
        TempTree t;
        fillTree(t, 3);
        auto w = window();
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0); // the mount points after the first activation
        QLineEdit* edit = w->folderBox().comboBox()->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(t.root()));
        QTest::keyClick(edit, Qt::Key_Return);

        QAbstractItemModel* model = w->treeModel();
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(root.data().toString(), QString::fromStdString(t.root()));
        QCOMPARE(model->rowCount(root), 4); // three folders and the own-files row
        QCOMPARE(w->panelText(1), QStringLiteral("OK."));
        QVERIFY(!w->isBusy());
        QCOMPARE(w->panes().treeView->currentIndex(), root);
        // The file list shows the scanned folder's own files.
        QCOMPARE(w->fileList()->shownFolder(), t.root() + "/");
        QCOMPARE(w->panes().fileListView->model()->rowCount(), 1);
        // The typed folder is now an entry of the box (a folder picture), and it is selected.
        const FolderHistory& h = w->folderBox().history();
        QVERIFY(h.selected() >= 0);
        QCOMPARE(h.at(h.selected()).text, t.root() + "/");
        QCOMPARE(h.at(h.selected()).image, kFolderPicture);

        // Delete removes a folder entry, not a mount point.
        const int entries = h.size();
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(h.size(), entries - 1);
        QCOMPARE(h.indexOf(t.root() + "/"), -1);
    }

    // The drive table fills at the first activation; its bar scans the selected row into the tree,
    // and picking a tree folder selects the drive that holds it.
    void driveTableScansItsSelectedRowAndFollowsTheTree() {
        TempTree t;
        fillTree(t, 2);
        writeIni("DriveFolders", "F0", t.root());
        auto w = window();
        w->show();
        DriveTableController* drives = w->driveTable();
        QVERIFY(drives);
        QTRY_VERIFY(drives->table().size() > 1);
        const std::size_t folderRow = drives->table().size() - 1;
        QCOMPARE(drives->table().at(folderRow).path, t.root() + "/");
        GridView* table = w->panes().driveTableView;
        QVERIFY(table->columnWidth(0) > 0);
        // The pane is as high as the rows: the last one shows whole.
        QTRY_VERIFY(
            table->viewport()->rect().contains(table->visualRect(table->model()->index(int(folderRow), 0))));

        table->selectOnly(table->model()->index(int(folderRow), 0));
        control(w->bars().driveBar, cmdId(DrivesCommand::ScanSelected))->execute();
        QTRY_COMPARE(rootTexts(*w), std::vector<std::string>{t.root()});
        QTRY_VERIFY(!w->isBusy());

        table->clearSelection();
        GridView* tree = w->panes().treeView;
        const QModelIndex root = w->treeModel()->index(0, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(root).center());
        const long holding = driveRowHolding(drives->table(), t.root());
        QVERIFY(holding >= 0);
        QCOMPARE(table->selectedRowsInOrder().value(0).row(), int(holding));
    }

    // Showing the drive table fits its columns to what it holds now (a narrowed column comes back).
    void showingTheDriveTableFitsItsColumns() {
        auto w = shownWindow();
        DriveTableController* drives = w->driveTable();
        QTRY_VERIFY(drives->table().size() > 0);
        GridView* table = w->panes().driveTableView;
        showViews(*w, {kTree, kFileList});
        QVERIFY(!table->isVisible());
        const auto widths = [&] {
            std::vector<int> out;
            for (int c = 0; c < table->model()->columnCount(); ++c)
                out.push_back(table->isColumnHidden(c) ? 0 : table->columnWidth(c));
            return out;
        };
        for (int c = 0; c < table->model()->columnCount(); ++c)
            table->setColumnWidth(c, 3);
        press(*w, M::ViewDriveTable);
        QVERIFY(viewMarks(*w).count(kDrives));
        QVERIFY(table->isVisible());
        const std::vector<int> shown = widths();
        table->fitColumns();
        QCOMPARE(shown, widths());
        QVERIFY(std::count(shown.begin(), shown.end(), 3) == 0);
    }

    void commandLineFoldersAreScannedAtFirstActivation() {
        TempTree a, b;
        fillTree(a, 1);
        fillTree(b, 2);
        auto w = window({a.root(), "/no/such/folder", b.root()});
        stopStatus() = StopRequested; // left over from a close during a file walk: not for this run
        w->show();
        QTRY_COMPARE(w->results().tree.roots().size(), size_t(2));
        QTRY_VERIFY(!w->isBusy());
        // The file list is to show the last folder; the box has both folders, the last selected.
        const FolderHistory& h = w->folderBox().history();
        QCOMPARE(h.at(h.selected()).tag, b.root() + "/");
        QCOMPARE(h.at(h.selected()).selectedImage, kQueuedFolderPicture);
    }

    void stopEndsTheRunAndDropsTheQueue() {
        TempTree a, b;
        fillTree(a, 40);
        fillTree(b, 1);
        auto w = window({}, -1); // pump at every entry
        // Stop is pressed as soon as the run pumps for the first time.
        QMetaObject::invokeMethod(control(w->bars().mainBar, cmdId(M::Stop))->action(), "trigger",
                                  Qt::QueuedConnection);
        w->handOver({a.root(), b.root()});
        QCOMPARE(rootTexts(*w), std::vector<std::string>{a.root()});
        const FolderNode& root = w->results().tree.node(w->results().tree.roots().front());
        QVERIFY(root.folders < 40);
        QVERIFY(w->scans().queue().empty());
        QCOMPARE(stopStatus().load(), int(StopNone));
        QVERIFY(!w->isBusy());
        // The status says the figures are incomplete, also once a folder is picked, until the next
        // scan runs to its end.
        const QString stopped = QStringLiteral("Einlesen abgebrochen: die Zahlen sind unvollständig.");
        ElidedLabel* notice = w->statusPanels()->noticePanel();
        QCOMPARE(w->panelText(1), stopped);
        QVERIFY(!notice->isVisibleTo(w.get())); // said once
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0);
        GridView* tree = w->panes().treeView;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(w->treeModel()->index(0, 0)).center());
        QCOMPARE(w->panelText(1), QString::fromStdString(a.root() + "/"));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), stopped);
        QCOMPARE(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name), stopped);
        w->handOver({b.root()});
        QTRY_VERIFY(!w->isBusy());
        QCOMPARE(w->panelText(1), QStringLiteral("OK."));
        QVERIFY(!notice->isVisible());
    }

    // A handed-over folder that does not exist is said beside "OK." and in the log, named, with no
    // message box; the queue goes on with the others, and the next run that has nothing to say
    // takes it back. So is the number of folders a run could not read.
    void aMissingFolderIsSaidBesideOK() {
        TempTree a;
        fillTree(a, 2);
        auto w = window();
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0);
        const std::string missing = a.path("not there");
        QTimer boxWatch;
        bool boxSeen = false;
        connect(&boxWatch, &QTimer::timeout,
                [&] { boxSeen |= QApplication::activeModalWidget() != nullptr; });
        boxWatch.start(5);
        w->handOver({missing, a.root()});
        QTRY_VERIFY(!w->isBusy());
        QCOMPARE(rootTexts(*w), std::vector<std::string>{a.root()});
        QVERIFY(!boxSeen);
        ElidedLabel* notice = w->statusPanels()->noticePanel();
        QCOMPARE(w->panelText(1), QStringLiteral("OK."));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QString::fromStdString("Ordner nicht gefunden: " + missing + "/"));
        std::ifstream log(dataFolderPath() + "Quolmar.log");
        const std::string logged((std::istreambuf_iterator<char>(log)), {});
        QVERIFY(logged.find("Ordner nicht gefunden: " + missing + "/") != std::string::npos);
        // Folders the run could not read are said the same way, beside a stop's notice.
        w->statusPanels()->setRunNotes({{}, 3});
        w->statusPanels()->setFiguresIncomplete(true);
        QCOMPARE(notice->text(), QStringLiteral("Einlesen abgebrochen: die Zahlen sind unvollständig.  "
                                                "Nicht lesbare Ordner: 3 (sie zählen als leer)"));
        w->statusPanels()->setFiguresIncomplete(false);

        w->handOver({a.root()});
        QTRY_VERIFY(!w->isBusy());
        QVERIFY(!notice->isVisible());
    }

    void closeDuringARunStopsItAndKeepsTheWindow() {
        TempTree a;
        fillTree(a, 40);
        auto w = window({}, -1);
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0);
        QMetaObject::invokeMethod(w.get(), "close", Qt::QueuedConnection);
        w->handOver({a.root()});
        QVERIFY(w->isVisible());
        QVERIFY(!w->closed());
        QVERIFY(w->results().tree.node(w->results().tree.roots().front()).folders < 40);
        QVERIFY(!std::filesystem::exists(settingsFilePath()));
        QVERIFY(w->close()); // after the run a close closes
    }

    void handOverDuringARunJoinsThatRun() {
        TempTree a, b;
        fillTree(a, 5);
        fillTree(b, 1);
        auto w = window({}, -1);
        MainWindow* raw = w.get();
        const std::string second = b.root();
        QTimer::singleShot(0, raw, [raw, second] {
            QVERIFY(raw->isBusy()); // arrives inside the run
            raw->handOver({second});
        });
        w->handOver({a.root()});
        QCOMPARE(rootTexts(*w).size(), size_t(2));
        QVERIFY(w->scans().queue().empty());
    }

    void secondStartHandsItsFoldersOver() {
        TempTree t;
        fillTree(t, 2);
        TempTree lockDir;
        auto start = [&](std::vector<std::string> args) {
            SingleInstance::Start s;
            s.arguments = std::move(args);
            s.workingFolder = t.root();
            s.folder = lockDir.root();
            s.programName = "quolmar";
            return s;
        };
        SingleInstance first;
        QCOMPARE(first.start(start({})), SingleInstance::Outcome::OwnWindow);
        auto w = window();
        w->listenForHandOver(first);

        std::atomic<int> outcome{-1};
        std::unique_ptr<QThread> sender(QThread::create([&] {
            SingleInstance second;
            outcome = int(second.start(start({"d1", "./d0"}))); // relative to the sender's folder
        }));
        sender->start();
        QTRY_COMPARE(w->results().tree.roots().size(), size_t(2));
        sender->wait();
        QCOMPARE(outcome.load(), int(SingleInstance::Outcome::HandedOver));
        const std::vector<std::string> roots = rootTexts(*w);
        QVERIFY(std::find(roots.begin(), roots.end(), t.path("d0")) != roots.end());
        QVERIFY(std::find(roots.begin(), roots.end(), t.path("d1")) != roots.end());
    }

    void escapeAsksTheFileWalkToStop() {
        auto w = window();
        w->show();
        QTest::keyRelease(w->panes().treeView, Qt::Key_Escape);
        QCOMPARE(stopStatus().load(), int(StopEscape));
        stopStatus() = StopRequested;
        QTest::keyRelease(w->panes().treeView, Qt::Key_Escape);
        QCOMPARE(stopStatus().load(), int(StopRequested)); // a pending stop stays
    }

    // Malformed values take their defaults; the close writes what the marks and views hold, once.
    void optionsSurviveACloseWithMalformedValues() {
        writeIni("Optionen", "CreateListTOP", "x");
        writeIni("Optionen", "DiskinfoVisible", "300");
        writeIni("Optionen", "ToplistVisible", "junk");
        writeIni("Optionen", "ScanHardlinks", "1");
        writeIni("Optionen", "FontSize", "-3");
        writeIni("Optionen", "FontSizeFiles", "abc");
        writeIni("Optionen", "BigIcons", "abc");
        writeIni("Optionen", "Symboltext", "1");
        writeIni("Optionen", "TOPmaxcount", "zz");
        writeIni("Optionen", "FilePreview", "1");
        writeIni("Optionen", "FileColumn3", "0");
        writeIni("Optionen", "Instanz", "0");
        writeIni("Optionen", "SomethingElse", "kept");
        writeIni("DriveFolders", "F0", "/mnt/share");
        {
            auto w = window();
            const WindowBars& b = w->bars();
            QVERIFY(!control(b.mainBar, cmdId(M::CollectLargestFiles))->isChecked());
            QVERIFY(control(b.mainBar, cmdId(M::ViewDriveTable))->isChecked());
            QVERIFY(!control(b.mainBar, cmdId(M::ViewLargestFiles))->isChecked());
            QVERIFY(control(b.mainBar, cmdId(M::EnterJunctions))->isChecked());
            QVERIFY(!control(b.mainBar, cmdId(M::BigIcons))->isChecked());
            QVERIFY(control(b.mainBar, cmdId(M::IconCaptions))->isChecked());
            QVERIFY(control(b.fileListBar, cmdId(L::Preview))->isChecked());
            QVERIFY(!captioned(b.fileListBar, QStringLiteral("Attribute"))->isChecked()); // FileColumn3
            QVERIFY(captioned(b.fileListBar, QStringLiteral("Typ"))->isChecked());
            QCOMPARE(control(b.largestFilesBar, cmdId(L::TopCount))->text(), QStringLiteral("100"));
            QCOMPARE(w->panes().treeView->font().pointSize(), 1);
            QCOMPARE(w->panes().fileListView->font().pointSize(), 9);
            // The saved folder lies on a network share.
            w->driveTable()->setMountFacts([] {
                return MountFacts{MountTable(),
                                  MountTable::parseFstab("//srv/share /mnt/share cifs noauto 0 0\n")};
            });
            w->show();
            QTRY_VERIFY(w->folderBox().history().size() > 0);
            press(*w, M::CollectHardlinks);
            press(*w, M::SmallerFont); // never below 1
            QCOMPARE(w->panes().treeView->font().pointSize(), 1);
            QCOMPARE(w->panes().fileListView->font().pointSize(), 8);
            QVERIFY(w->close());
        }
        QCOMPARE(ini("Optionen", "CreateListTOP"), std::string("0"));
        QCOMPARE(ini("Optionen", "CreateListHardlink"), std::string("1"));
        QCOMPARE(ini("Optionen", "DiskinfoVisible"), std::string("1"));
        QCOMPARE(ini("Optionen", "ToplistVisible"), std::string("0"));
        QCOMPARE(ini("Optionen", "ScanHardlinks"), std::string("1"));
        QCOMPARE(ini("Optionen", "FontSize"), std::string("1"));
        QCOMPARE(ini("Optionen", "FontSizeFiles"), std::string("8"));
        QCOMPARE(ini("Optionen", "BigIcons"), std::string("0"));
        QCOMPARE(ini("Optionen", "SymbolText"), std::string("1"));
        QCOMPARE(ini("Optionen", "TOPmaxcount"), std::string("100"));
        QCOMPARE(ini("Optionen", "FilePreview"), std::string("1"));
        QCOMPARE(ini("Optionen", "FileColumn3"), std::string("0"));
        QCOMPARE(ini("Optionen", "Instanz"), std::string("0"));
        QCOMPARE(ini("Optionen", "SomethingElse"), std::string("kept"));
        QCOMPARE(ini("DriveFolders", "F0"), std::string("/mnt/share/")); // an added folder ends in "/"
        QVERIFY(ini("Form", "Width") != "<missing>");
        QVERIFY(std::filesystem::exists(m_data->path("Toolbar.dat")));
        // One file replaced the settings: no copy is left beside it.
        for (const auto& e : std::filesystem::directory_iterator(m_data->folder()))
            QVERIFY2(e.path().filename().string().find(".batch-") == std::string::npos, e.path().c_str());
    }

    // The history is saved newest first and comes back in the order the box had, through any
    // number of closes and starts; each start adds one more folder.
    void historyKeepsItsOrderAcrossClosesAndStarts() {
        TempTree t;
        fillTree(t, 5);
        std::vector<std::string> scanned; // oldest first
        const char* const added[][2] = {{"d2", "d0"}, {"d4", nullptr}, {"d1", "d3"}};
        for (int cycle = 0; cycle < 3; ++cycle) {
            const QByteArray name = "cycle " + QByteArray::number(cycle);
            auto w = window();
            w->show();
            QTRY_VERIFY(w->folderBox().history().size() > 0);
            const FolderHistory& h = w->folderBox().history();
            // The box shows the history oldest first, below the mount points; the text it had at
            // the close is selected again.
            const int first = scanned.empty() ? 0 : h.indexOf(scanned.front() + "/");
            for (size_t i = 0; i < scanned.size(); ++i)
                QVERIFY2(h.indexOf(scanned[i] + "/") == first + int(i), name);
            if (!scanned.empty()) {
                QVERIFY2(h.selected() == h.indexOf(scanned.back() + "/"), name);
                QCOMPARE(w->folderBox().comboBox()->currentText(),
                         QString::fromStdString(scanned.back() + "/"));
            }
            for (const char* d : added[cycle])
                if (d) {
                    w->folderBox().addFolder(false, t.path(d));
                    scanned.push_back(t.path(d));
                }
            QVERIFY(w->close());
            for (size_t n = 0; n < scanned.size(); ++n)
                QVERIFY2(ini("ComboOrdner", "O" + std::to_string(n)) == scanned[scanned.size() - 1 - n] + "/",
                         name + " O" + QByteArray::number(int(n)));
            QCOMPARE(ini("ComboOrdner", "O" + std::to_string(scanned.size())), std::string("<missing>"));
            QCOMPARE(ini("Optionen", "ComboText"), scanned.back() + "/");
        }
    }

    void aCloseBeforeTheFirstActivationKeepsTheHistory() {
        TempTree t;
        writeIni("ComboOrdner", "O0", t.root());
        auto w = window();
        QVERIFY(w->close()); // never shown: the box never got the history
        QVERIFY(w->closed());
        QCOMPARE(ini("ComboOrdner", "O0"), t.root());
    }

    void placementIsRestoredAndSaved() {
        writeIni("Form", "Left", "1500");
        writeIni("Form", "Top", "1500");
        writeIni("Form", "Width", "12000");
        writeIni("Form", "Height", "9000");
        writeIni("Form", "TVW", "4500");
        writeIni("Form", "WindowState", "2");
        {
            auto w = window();
            QCOMPARE(w->size(), QSize(800, 600));
            QCOMPARE(w->splitters().treeAndRest.getInt(SplitterDispId::SplitterPosition), 300);
            w->show();
            QTRY_VERIFY(w->isMaximized()); // applied at the first activation
            QVERIFY(w->close());
        }
        QCOMPARE(ini("Form", "WindowState"), std::string("2"));
        QCOMPARE(ini("Form", "Width"), std::string("12000"));
        QCOMPARE(ini("Form", "Height"), std::string("9000"));
        QCOMPARE(ini("Form", "TVW"), std::string("4500"));
    }

    // A scan fits the tree pane to its columns, but never so wide that the right side drops under
    // its minimum; a stored width that would do so is not restored at the next start.
    void treeWidthLeavesTheRightSideItsMinimum() {
        TempTree t;
        fillTree(t, 2);
        t.writeFile(std::string(180, 'n') + "/f.bin", 5);
        {
            auto w = window();
            w->show();
            QTRY_VERIFY(w->folderBox().history().size() > 0);
            QCOMPARE(w->size(), QSize(781, 546));
            auto& s = w->splitters();
            w->handOver({t.root()});
            const int tree = s.treeAndRest.getInt(SplitterDispId::SplitterPosition);
            QVERIFY2(tree > 245, "the fit widened the pane");
            QTRY_VERIFY2(s.drivesAndLists.widget()->width() >= kMinRightSideWidth,
                         qPrintable(QString::number(s.drivesAndLists.widget()->width())));
            // The user drags the tree wider than a fit would: that width is saved as it is.
            s.treeAndRest.put(SplitterDispId::SplitterPosition, std::int32_t(700));
            QVERIFY(w->close());
        }
        QCOMPARE(ini("Form", "TVW"), std::string("10500"));
        auto w = window();
        QCOMPARE(w->splitters().treeAndRest.getInt(SplitterDispId::SplitterPosition), 245);
    }

    void languageCommandStoresTheLanguageAndCloses() {
        auto w = window();
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0);
        press(*w, M::English);
        QCOMPARE(ini("Allgemein", "Lang"), std::string("9"));
        QVERIFY(w->restartOnUnload());
        QVERIFY(w->closed());
        QVERIFY(ini("Form", "Width") != "<missing>"); // the normal close ran
        QCOMPARE(restartArguments(4242), (std::vector<std::string>{"-RESTART", "4242"}));
    }

    void quitCommandCloses() {
        auto w = window();
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0);
        press(*w, M::Quit);
        QVERIFY(w->closed());
        QVERIFY(!w->restartOnUnload());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
