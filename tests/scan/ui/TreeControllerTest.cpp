// The folder tree as the user works with it, on a scanned fixture folder: picking by mouse and by
// the arrow keys (and the rule that an own-files row stands for its folder), selection rules of the
// mouse, renaming in place (success, refusals, rows that are never renamed), title clicks that sort
// every level with a flipping direction, the size unit, and the pane width.
#include "scan/ui/TreeController.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/PaneBars.h"
#include "foundation/report/Reporting.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridDelegate.h"
#include "grid/ui/GridView.h"
#include "scan/ScanSession.h"
#include "support/DialogAnswers.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {

class SilentSink final : public ErrorSink {
public:
    int reports = 0;
    void showReport(const std::string&) override { ++reports; }
};

void writeFile(const QString& path, int size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(size, 'x'));
}

} // namespace

class TreeControllerTest : public QObject {
    Q_OBJECT

    SilentSink m_sink;
    std::unique_ptr<TempTree> m_dir;
    std::string m_root; // the scanned folder, no "/" at the end
    std::unique_ptr<ScanResults> m_results;
    std::unique_ptr<FolderTreeModel> m_model;
    std::unique_ptr<GridView> m_view;
    std::unique_ptr<TreeController> m_tree;
    QStringList m_messages;

    NodeId rootRow() const { return m_results->tree.roots().front(); }
    NodeId child(NodeId parent, const std::string& text) const {
        for (NodeId c : m_results->tree.children(parent))
            if (m_results->tree.node(c).text == text) return c;
        return kNoNode;
    }
    QModelIndex indexOf(NodeId row) { return m_model->indexOf(row); }
    QPoint pointOf(NodeId row) { return m_view->visualRect(indexOf(row)).center(); }
    void click(NodeId row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(m_view->viewport(), button, mods, pointOf(row));
    }
    std::vector<std::string> childTexts(NodeId parent) const {
        std::vector<std::string> out;
        for (NodeId c : m_results->tree.children(parent))
            out.push_back(m_results->tree.node(c).text);
        return out;
    }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(m_view->gridDelegate()->editor()); }
    std::string path(const char* relative) const { return m_root + "/" + relative; }
    bool exists(const char* relative) const {
        return QFileInfo::exists(QString::fromStdString(path(relative)));
    }

private slots:
    void initTestCase() { setErrorSink(&m_sink); }
    void cleanupTestCase() { setErrorSink(nullptr); }

    void init() {
        m_dir = std::make_unique<TempTree>();
        const QString r = QString::fromStdString(m_dir->root());
        m_root = m_dir->root();
        writeFile(r + "/big/sub/a.bin", 1000);
        writeFile(r + "/middle/b.bin", 100);
        writeFile(r + "/small/c.bin", 10);
        writeFile(r + "/own.bin", 1); // the root's own files: a "Dateien" row

        m_results = std::make_unique<ScanResults>();
        ScanOptions scanOptions;
        ScanSession scan(*m_results, scanOptions);
        scan.queue().push_back(m_root + "/");
        scan.runQueue();
        // A real folder that happens to carry the own-files row's name, made after the scan.
        QVERIFY(QDir().mkpath(r + "/Dateien"));

        m_model = std::make_unique<FolderTreeModel>(m_results->tree, makeColumns(kTreePane));
        m_view = std::make_unique<GridView>();
        setUpTreeView(*m_view, *m_model);
        m_tree = std::make_unique<TreeController>(*m_view, *m_model, m_results->levelSorts);
        m_messages.clear();
        m_tree->setMessageHandler([this](const QString& text) { m_messages << text; });
        m_view->resize(600, 400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCOMPARE(childTexts(rootRow()), (std::vector<std::string>{"big", "middle", "small", "Dateien"}));
    }

    void cleanup() {
        m_tree.reset();
        m_view.reset();
        m_model.reset();
        m_results.reset();
        m_dir.reset();
    }

    void pickingByMouseAndKeys() {
        QSignalSpy drive(m_tree.get(), &TreeController::driveRowWanted);
        QSignalSpy files(m_tree.get(), &TreeController::fileListWanted);
        QSignalSpy status(m_tree.get(), &TreeController::statusTextChanged);
        QSignalSpy preview(m_tree.get(), &TreeController::previewWanted);
        const NodeId middle = child(rootRow(), "middle");
        const NodeId own = child(rootRow(), "Dateien");

        click(middle);
        QCOMPARE(drive.count(), 1);
        QCOMPARE(drive.last().at(0).value<NodeId>(), middle);
        QCOMPARE(files.last().at(0).value<std::string>(), path("middle"));
        QCOMPARE(status.last().at(0).toString(), QString::fromStdString(path("middle/")));
        QCOMPARE(preview.last().at(0).toBool(), false);

        // Down onto "small", then onto the own-files row: it lists its folder, the root.
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QCOMPARE(files.last().at(0).value<std::string>(), path("small"));
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QCOMPARE(m_model->nodeOf(m_view->currentIndex()), own);
        QCOMPARE(files.last().at(0).value<std::string>(), m_root);
        QCOMPARE(drive.last().at(0).value<NodeId>(), own);

        // The same rule for the mouse; with the file pane hidden the status has no "/".
        m_tree->setFileListShown([] { return false; });
        QTest::keyClick(m_view.get(), Qt::Key_Up);
        click(own);
        QCOMPARE(files.last().at(0).value<std::string>(), m_root);
        QCOMPARE(status.last().at(0).toString(), QString::fromStdString(m_root));

        // Other keys pick nothing; neither does a busy window's mouse.
        const int picks = files.count();
        QTest::keyClick(m_view.get(), Qt::Key_End);
        m_tree->setBusyTest([] { return true; });
        click(middle);
        QCOMPARE(files.count(), picks);
    }

    void mouseSelectionRules() {
        std::vector<ItemMenuRequest> folderMenu; // the menus shown, none chosen
        m_tree->setMenuHandler([&](const ItemMenuRequest& request, const QPoint&) {
            folderMenu.push_back(request);
            return 0;
        });
        QSignalSpy markedMenu(m_tree.get(), &TreeController::markedFoldersMenuWanted);
        const NodeId big = child(rootRow(), "big"), middle = child(rootRow(), "middle");
        const NodeId small = child(rootRow(), "small"), own = child(rootRow(), "Dateien");

        click(big);
        click(middle, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(m_view->selectedRowCount(), 2);
        // A right click on one of the marked rows: the menu of the marked folders.
        click(middle, Qt::RightButton);
        QCOMPARE(m_view->selectedRowCount(), 2);
        QCOMPARE(markedMenu.count(), 1);
        QCOMPARE(folderMenu.size(), size_t(0));
        // On an unmarked row: only that row, and its folder's menu.
        click(small, Qt::RightButton);
        QCOMPARE(m_view->selectedRowCount(), 1);
        QCOMPARE(folderMenu.size(), size_t(1));
        QCOMPARE(folderMenu.back().items, std::vector<std::string>{path("small")});
        QCOMPARE(folderMenu.back().treeLevel, 1);
        QCOMPARE(folderMenu.back().rowText, std::string("small"));
        // The own-files row has no folder menu of its own.
        click(own, Qt::RightButton);
        QCOMPARE(folderMenu.size(), size_t(1));
        // A click below the rows clears the selection.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                          QPoint(5, m_view->viewport()->height() - 3));
        QCOMPARE(m_view->selectedRowCount(), 0);
    }

    void renameInPlace() {
        QSignalSpy renamed(m_tree.get(), &TreeController::folderRenamed);
        const NodeId small = child(rootRow(), "small");
        auto renameWithKeys = [&](NodeId row, const QString& text) {
            click(row);
            QTest::keyClick(m_view.get(), Qt::Key_F2);
            if (!editor()) return false;
            editor()->setText(text);
            m_view->setEditState({}, GridView::EditEndKeep);
            return true;
        };

        QVERIFY(renameWithKeys(small, QStringLiteral("Small")));
        QVERIFY(exists("Small"));
        QVERIFY(!exists("small/c.bin"));
        QCOMPARE(m_results->tree.node(small).text, std::string("Small")); // the exact case typed
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.last().at(0).value<std::string>(), path("small"));
        QCOMPARE(renamed.last().at(1).value<std::string>(), path("Small"));

        const struct {
            const char* name;
            bool message;
        } refused[] = {
            {"big", true},    // an existing folder is never replaced
            {"a/b", true},    // "/" would move the folder elsewhere
            {"..", true},     //
            {"Small", false}, // the same name: nothing to do
        };
        for (const auto& c : refused) {
            m_messages.clear();
            QVERIFY(renameWithKeys(small, QString::fromUtf8(c.name)));
            QCOMPARE(m_messages.size(), c.message ? 1 : 0);
            QCOMPARE(m_results->tree.node(small).text, std::string("Small"));
            QVERIFY(exists("Small/c.bin"));
            QVERIFY(!m_view->isEditing());
        }
        QCOMPARE(renamed.count(), 1);
        QVERIFY(exists("big/sub/a.bin"));

        // Root rows and own-files rows are never renamed: F2 opens no editor, and a direct request
        // leaves the real folder of that name alone.
        const NodeId own = child(rootRow(), "Dateien");
        QVERIFY(!renameWithKeys(own, QStringLiteral("x")));
        QVERIFY(!renameWithKeys(rootRow(), QStringLiteral("x")));
        m_tree->renameRow(own, QStringLiteral("Renamed"));
        QVERIFY(exists("Dateien"));
        QVERIFY(!exists("Renamed"));
        QCOMPARE(renamed.count(), 1);
    }

    void editingAnUndecodableNameUnchangedRenamesNothing() {
        const std::string name = "bad\xff";
        QVERIFY(QDir().mkpath(QString::fromStdString(m_root)));
        QCOMPARE(::mkdir(path(name.c_str()).c_str(), 0700), 0);
        const NodeId bad = m_results->tree.addChild(rootRow(), name);
        QSignalSpy renamed(m_tree.get(), &TreeController::folderRenamed);
        click(bad);
        QTest::keyClick(m_view.get(), Qt::Key_F2);
        QVERIFY(editor());
        m_view->setEditState({}, GridView::EditEndKeep); // the text as shown, unchanged
        QCOMPARE(renamed.count(), 0);
        QVERIFY(m_messages.isEmpty());
        struct stat st;
        QCOMPARE(::stat(path(name.c_str()).c_str(), &st), 0);
        QCOMPARE(m_results->tree.node(bad).text, name);
    }

    void titleClicksSortEveryLevelAndFlip() {
        const NodeId root = rootRow();
        auto clickTitle = [&](int position) {
            QHeaderView* header = m_view->header();
            const int column = GridView::columnOfPosition(position);
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        m_view->resize(600, 60); // short enough to scroll
        QCoreApplication::processEvents();
        click(child(root, "small"));
        m_view->scrollToBottom();
        QVERIFY(m_view->verticalScrollBar()->value() > 0);

        clickTitle(1); // the name, ascending (the set-up's direction flipped)
        QCOMPARE(childTexts(root), (std::vector<std::string>{"big", "Dateien", "middle", "small"}));
        QCOMPARE(m_results->levelSorts.at(1).direction, 0);
        QCOMPARE(m_results->levelSorts.at(1).key, std::string());
        QCOMPARE(m_view->selectedRowsInOrder(), QModelIndexList{m_model->index(0, 0)});
        QCOMPARE(m_view->currentIndex().siblingAtColumn(0), m_model->index(0, 0));
        QCOMPARE(m_view->verticalScrollBar()->value(), 0);

        clickTitle(1); // again: the order flips
        QCOMPARE(childTexts(root), (std::vector<std::string>{"small", "middle", "Dateien", "big"}));

        clickTitle(2); // the size: the direction flips from the last one, so ascending
        QCOMPARE(childTexts(root), (std::vector<std::string>{"Dateien", "small", "middle", "big"}));
        QCOMPARE(m_results->levelSorts.at(0).key, std::string("size"));
        QCOMPARE(m_results->levelSorts.at(2).direction, 0); // every level up to the deepest

        m_tree->setBusyTest([] { return true; });
        clickTitle(1);
        QCOMPARE(childTexts(root), (std::vector<std::string>{"Dateien", "small", "middle", "big"}));
    }

    void sizeUnitColumnsAndWidth() {
        const QModelIndex big = indexOf(child(rootRow(), "big"));
        QCOMPARE(m_model->data(big.siblingAtColumn(1)).toString(), QStringLiteral("1,000"));
        m_tree->applySizeUnit(1, true);
        QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Größe (KB)"));
        QCOMPARE(m_model->data(big.siblingAtColumn(1)).toString(), QStringLiteral("0.98"));
        QCOMPARE(m_model->data(big.siblingAtColumn(2)).toString(), QStringLiteral("90.01%")); // 1000 of 1111
        m_tree->applySizeUnit(1, false);
        QCOMPARE(m_model->data(big.siblingAtColumn(1)).toString(), QStringLiteral("1"));
        m_tree->applySizeUnit(0, true); // Bytes show no decimals
        QCOMPARE(m_model->data(big.siblingAtColumn(1)).toString(), QStringLiteral("1,000"));

        int width = -1;
        m_tree->setSplitterPositionSetter([&](int pixels) { width = pixels; });
        m_tree->resizeColumns(true);
        QVERIFY(width >= m_view->visibleColumnsWidth());
        const int allColumns = width;
        click(child(rootRow(), "middle"));
        m_tree->setColumnShown(4, false);
        QVERIFY(m_view->isColumnHidden(GridView::columnOfPosition(4)));
        QVERIFY(width < allColumns);
        QCOMPARE(m_view->selectedRowCount(), 1); // the selection stays

        // An empty tree leaves the splitter alone.
        width = -1;
        m_results->tree.clear();
        m_tree->resizeColumns(false);
        QCOMPARE(width, -1);
    }

    // The bar's save, print, font and full view are the controller's own: without a window the
    // export and print dialogs open over the tree, the font dialog's choice goes to the tree, and
    // the full view names the panes that go.
    void saveAndPrintAndFontAndFullViewWithoutAWindow() {
        CommandBars bar(QStringLiteral("cbrReport"));
        buildTreeBar(bar, {});
        m_tree->bindBar(bar);
        const auto run = [&](TreeCommand command) {
            return modalOpenedBy([&] { bar.findControl(cmdId(command))->execute(); });
        };
        QCOMPARE(run(TreeCommand::Save), QStringLiteral("frmSave"));
        QCOMPARE(run(TreeCommand::Print), QStringLiteral("frmPrint"));

        QFont chosen = m_view->font();
        chosen.setPointSize(chosen.pointSize() + 5);
        {
            const FontDialogAnswer answer(chosen);
            run(TreeCommand::Font);
        }
        QCOMPARE(m_view->font().pointSize(), chosen.pointSize());

        std::vector<Pane> hidden;
        connect(m_tree.get(), &TreeController::fullViewWanted, this,
                [&](const std::vector<Pane>& panes) { hidden = panes; });
        run(TreeCommand::FullView);
        QCOMPARE(hidden, (std::vector<Pane>{Pane::DriveTable, Pane::FileList, Pane::LargestFiles}));
    }

    void doubleClickTogglesTheFirstSelectedRow() {
        const NodeId big = child(rootRow(), "big");
        click(big);
        QVERIFY(!m_view->isExpanded(indexOf(big)));
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, pointOf(big));
        QVERIFY(m_view->isExpanded(indexOf(big)));
        QVERIFY(m_results->tree.node(big).expanded);
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, pointOf(big));
        QVERIFY(!m_view->isExpanded(indexOf(big)));
    }
};

QTEST_MAIN(TreeControllerTest)
#include "TreeControllerTest.moc"
