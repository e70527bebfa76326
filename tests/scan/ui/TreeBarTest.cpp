// The tree bar (cbrReport) in the main window, every command sent through the bar itself (the
// control's Execute) and checked by what the window then shows: units and decimals in the size
// cells, the column toggles, expanding and collapsing all rows and down to a level, the search with
// its wrap, removing one source and all of them, the full view and the tree's font.
#include "app/FolderHistory.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainWindow.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "foundation/TempDataFolder.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "scan/StopStatus.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using C = ReportCommand;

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

    std::unique_ptr<TempDataFolder> m_data;
    std::unique_ptr<TempTree> m_fixture;
    std::unique_ptr<frmMain> m_window;

    frmMain& w() { return *m_window; }
    const FolderTree& tree() { return w().results().tree; }
    void exec(C id) { control(w().bars().cbrReport, cmdId(id))->execute(); }
    void exec(int id) { control(w().bars().cbrReport, id)->execute(); }
    bool mark(C id) { return control(w().bars().cbrReport, cmdId(id))->isChecked(); }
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
    QString currentText() { return w().panes().tvwPL->currentIndex().data().toString(); }
    void scan(const std::string& folder) { w().handOver({folder}); }

private slots:
    void init() {
        m_data = std::make_unique<TempDataFolder>();
        StopStatus() = StopNone;
        m_fixture = std::make_unique<TempTree>();
        fillTree(*m_fixture);
        frmMain::Setup s;
        s.portable = true;
        m_window = std::make_unique<frmMain>(s);
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(m_window->folderHistory().size() > 0); // first activation done
        scan(m_fixture->root());
        QCOMPARE(tree().roots().size(), std::size_t(1));
    }
    void cleanup() {
        m_window.reset();
        m_fixture.reset();
        m_data.reset();
        StopStatus() = StopNone;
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
            {C::cmdBytes, false, "3,670,016", 0, true},
            {C::cmdKilobytes, false, "3,584.00", 1, true},
            {C::cmdDezimal, true, "3,584", 1, false},
            {C::cmdMegabytes, false, "4", 2, false},
            {C::cmdMegabytes, false, "4", 2, false}, // the unit in force, applied again
            {C::cmdDezimal, true, "3.50", 2, true},
            {C::cmdGigabytes, false, "", 3, true}, // 0.0034 GB: a zero shows empty
        };
        for (const Case& c : cases) {
            exec(c.command);
            QCOMPARE(cell(stone, 2), QString::fromLatin1(c.cell));
            QCOMPARE(int(w().options().FileSizeFormat), c.unit);
            QCOMPARE(int(w().options().SizeFormatNachkommastellenFolders), c.decimals ? 1 : 0);
            for (int u = 0; u < 4; ++u)
                QCOMPARE(mark(C(cmdId(C::cmdBytes) + u)), u == c.unit);
            QCOMPARE(mark(C::cmdDezimal), c.decimals);
        }
        // The title names the unit.
        QVERIFY(w().treeModel()
                    ->headerData(GridView::columnOfPosition(2), Qt::Horizontal)
                    .toString()
                    .contains("GB"));
    }

    void columnTogglesHideAndShowTheirColumns() {
        GridView* view = w().panes().tvwPL;
        const std::pair<C, int> toggles[] = {
            {C::cmdSpalteProzent, 3}, {C::cmdSpalteDateien, 4}, {C::cmdSpalteOrdner, 5}};
        for (auto [command, position] : toggles) {
            const int column = GridView::columnOfPosition(position);
            QVERIFY(mark(command));
            QVERIFY(!view->isColumnHidden(column));
            exec(command);
            QVERIFY(!mark(command));
            QVERIFY(view->isColumnHidden(column));
            exec(command);
            QVERIFY(mark(command));
            QVERIFY(!view->isColumnHidden(column));
            QVERIFY(view->columnWidth(column) > 0);
        }
        // The close keeps what the marks say.
        exec(C::cmdSpalteDateien);
        QCOMPARE(int(w().optionsFromMarks().ColFileVisible), 0);
    }

    void expandAndCollapseEveryRowAndByLevel() {
        GridView* view = w().panes().tvwPL;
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

        exec(C::cmdAufklappen);
        QVERIFY(opened(row("fruit/kiwi1/kiwi11")) && opened(row("fruit/plum")) && opened(row("stone")));
        QVERIFY(openAsCore());
        QCOMPARE(w().panelText(1), QStringLiteral("OK."));
        QVERIFY(!w().isBusy());
        QVERIFY(w().panes().tvwPL->isEnabled());

        exec(C::cmdZuklappen);
        for (std::size_t i = 0; i < tree().rowCount(); ++i)
            QVERIFY(!opened(tree().rowAt(i)));
        QVERIFY(openAsCore());

        // Entry 100 + L opens levels 0 to L and closes the deeper ones: rows of level L + 1 show.
        for (int level : {1, 0, 2, 9}) {
            exec(cmdId(C::cmdEbene1) + level);
            for (std::size_t i = 0; i < tree().rowCount(); ++i) {
                const NodeId n = tree().rowAt(i);
                QCOMPARE(opened(n), int(tree().node(n).level) <= level);
            }
            QVERIFY(openAsCore());
            QCOMPARE(w().panelText(1), QStringLiteral("OK."));
            QCOMPARE(StopStatus().load(), int(StopNone));
        }
    }

    void searchFindsTheNextMatchAndWraps() {
        CommandControl* box = control(w().bars().cbrReport, cmdId(C::cmdSuchtext));
        // A hit inside closed rows is shown (its parents opened) and picked: the file list shows
        // its files.
        exec(C::cmdZuklappen);
        box->setText(QStringLiteral("kiwi11"));
        exec(C::cmdSuchen);
        QCOMPARE(currentText(), QStringLiteral("kiwi11"));
        QVERIFY(w().panes().tvwPL->visualRect(w().panes().tvwPL->currentIndex()).isValid());
        QCOMPARE(w().fileList()->FileListFolder(), m_fixture->path("fruit/kiwi1/kiwi11") + "/");

        // A tree pane wide enough for the whole bar, so the box shows and can take the focus back.
        exec(C::cmdAufklappen);
        w().resize(1800, 700);
        w().splitters().splMain.put(vexdal::SplitterDispId::SplitterPosition, std::int32_t(1600));
        QTRY_VERIFY(box->editWidget()->isVisible());
        // From the current row kiwi11 nothing matches below: the search wraps to the top.
        box->setText(QStringLiteral("kiwi1"));
        exec(C::cmdSuchen);
        QCOMPARE(currentText(), QStringLiteral("kiwi1"));
        QCOMPARE(w().focusWidget(), box->editWidget());
        exec(C::cmdSuchen);
        QCOMPARE(currentText(), QStringLiteral("kiwi11"));
        exec(C::cmdSuchen);
        QCOMPARE(currentText(), QStringLiteral("kiwi1"));

        // Enter in the box searches too; a hit on the own-files row lists its folder.
        box->setText(QStringLiteral("Dateien"));
        exec(C::cmdSuchtext);
        QCOMPARE(currentText(), QStringLiteral("Dateien"));
        QCOMPARE(w().fileList()->FileListFolder(), m_fixture->path("fruit/kiwi1") + "/");

        // No match anywhere: the selection stays.
        box->setText(QStringLiteral("nowhere"));
        exec(C::cmdSuchen);
        QCOMPARE(currentText(), QStringLiteral("Dateien"));
        // An empty text does nothing.
        box->setText(QString());
        exec(C::cmdSuchen);
        QCOMPARE(currentText(), QStringLiteral("Dateien"));
    }

    void removeAllEmptiesTreeAndFileList() {
        QVERIFY(w().panes().lvwFiles->model()->rowCount() > 0);
        exec(C::cmdAlleEntfernen);
        QVERIFY(tree().empty());
        QCOMPARE(w().treeModel()->rowCount(), 0);
        QCOMPARE(w().panes().lvwFiles->model()->rowCount(), 0);
        QCOMPARE(w().fileList()->FileListFolder(), std::string());
        QCOMPARE(w().panelText(2), QString());
        // Again on the empty tree: the same, no error.
        exec(C::cmdAlleEntfernen);
        QVERIFY(tree().empty());
        // A new scan of the same folder lists its files again.
        scan(m_fixture->root());
        QCOMPARE(w().fileList()->FileListFolder(), m_fixture->root() + "/");
        QCOMPARE(w().panes().lvwFiles->model()->rowCount(), 1);
    }

    void fullViewKeepsTheTreeAndTheLinkLists() {
        CommandBars* main = w().bars().cbrMain;
        // Hard links shown: they stay; the drive table goes.
        for (auto [id, on] : {std::pair{21, true}, {306, false}, {307, false}, {308, true}})
            control(main, id)->setChecked(on);
        w().Change_Info_Visibility();
        QVERIFY(w().panes().lvwDiskinfo->isVisible());
        exec(C::cmdVollansicht);
        QVERIFY(!control(main, 21)->isChecked());
        QVERIFY(!control(main, 306)->isChecked());
        QVERIFY(!control(main, 307)->isChecked());
        QVERIFY(control(main, 308)->isChecked());
        QVERIFY(!w().panes().lvwDiskinfo->isVisible());
        QVERIFY(w().panes().lvwHardlinks->isVisible());
        QVERIFY(w().panes().tvwPL->isVisible());
    }

    void fontAndColumnFit() {
        GridView* view = w().panes().tvwPL;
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
        exec(C::cmdSchriftart);
        QCOMPARE(view->font().pointSize(), before + 6);
        QVERIFY(!view->font().bold());
        QCOMPARE(w().panes().lvwFiles->font().pointSize() == before + 6, false); // only the tree

        // "Optimieren" fits a column narrowed by hand.
        const int column = GridView::columnOfPosition(2);
        view->setColumnWidth(column, 3);
        exec(C::cmdOptimieren);
        QVERIFY(view->columnWidth(column) > 3);
    }
};

QTEST_MAIN(TreeBarTest)
#include "TreeBarTest.moc"
