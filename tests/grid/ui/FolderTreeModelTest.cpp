// The folder tree's Qt model: it passes QAbstractItemModelTester while rows are appended in
// batches (also during a real scan that pumps events), sorted, removed and reset; it shows cells
// through the core formatter and keeps the view's open rows in step with the core.
#include "grid/ui/FolderTreeModel.h"
#include "grid/TreeColumns.h"
#include "grid/ui/GridRoles.h"
#include "grid/ui/GridView.h"
#include "scan/ScanSession.h"
#include "support/TempTree.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

// Pumps events at every k-th entry of a walk, as the window's pacer does now and then.
class PumpingPacer final : public Pacer {
public:
    explicit PumpingPacer(int every) : m_every(every) {}
    void pace() override {
        if (++m_calls % m_every == 0) QCoreApplication::processEvents();
    }

private:
    int m_every;
    int m_calls = 0;
};

QString textOf(const QAbstractItemModel& m, const QModelIndex& i) {
    return m.data(i, Qt::DisplayRole).toString();
}

// The model shows exactly the core's rows, in the core's order, at every level.
void compareWithCore(FolderTreeModel& model, NodeId parent, const QModelIndex& parentIndex) {
    const auto& children = model.tree().children(parent);
    QCOMPARE(model.rowCount(parentIndex), static_cast<int>(children.size()));
    for (int r = 0; r < static_cast<int>(children.size()); ++r) {
        const QModelIndex i = model.index(r, 0, parentIndex);
        QCOMPARE(model.nodeOf(i), children[static_cast<std::size_t>(r)]);
        QCOMPARE(textOf(model, i), QString::fromStdString(model.tree().node(children[r]).text));
        compareWithCore(model, children[static_cast<std::size_t>(r)], i);
    }
}

} // namespace

class FolderTreeModelTest : public QObject {
    Q_OBJECT

private slots:
    void appendedRowsArriveInBatches() {
        FolderTree tree;
        FolderTreeModel model(tree, makeColumns(kTreePane));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        const NodeId root = tree.addRoot("/data");
        for (const char* name : {"a", "b", "c"})
            tree.addChild(root, name);
        QCOMPARE(model.rowCount(), 0); // not told yet
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 1); // the root came with its children
        const QModelIndex rootIndex = model.index(0, 0);
        QCOMPARE(model.rowCount(rootIndex), 3);

        for (int i = 0; i < 5; ++i)
            tree.addChild(root, "more" + std::to_string(i));
        QCOMPARE(model.rowCount(rootIndex), 3);
        QCOMPARE(model.indexOf(tree.children(root)[7]).row(), 7); // asking for a row flushes
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 3);
        QCOMPARE(inserted.last().at(2).toInt(), 7);
        compareWithCore(model, kNoNode, {});
    }

    void followsSortRemovalAndReset() {
        FolderTree tree;
        FolderTreeModel model(tree, makeColumns(kTreePane));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const NodeId root = tree.addRoot("/r");
        const NodeId small = tree.addChild(root, "small");
        const NodeId big = tree.addChild(root, "big");
        tree.setSizeAndFiles(small, 10, 1);
        tree.setSizeAndFiles(big, 90, 1);
        model.flushPending();

        QPersistentModelIndex smallIndex = model.indexOf(small);
        QCOMPARE(smallIndex.row(), 0);
        // A row appended just before a sort is told first; the persistent index follows its row.
        const NodeId late = tree.addChild(root, "late");
        tree.setSizeAndFiles(late, 50, 1);
        tree.sortAllLevels({}); // by size, largest first
        QCOMPARE(smallIndex.row(), 2);
        QCOMPARE(model.nodeOf(smallIndex), small);
        compareWithCore(model, kNoNode, {});

        // Removal while a row is pending; the freed handle is reused by the next row.
        tree.addChild(big, "pending");
        tree.remove(late);
        QVERIFY(!model.indexOf(late).isValid());
        const NodeId reused = tree.addChild(small, "reused");
        QCoreApplication::processEvents();
        QVERIFY(model.indexOf(reused).isValid());
        compareWithCore(model, kNoNode, {});

        tree.clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!smallIndex.isValid());
        tree.addRoot("/again");
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 1);
    }

    void scanFillsTheViewThroughThePacer() {
        TempTree dir;
        QDir d(QString::fromStdString(dir.root()));
        for (int i = 0; i < 60; ++i) {
            const QString sub = QStringLiteral("many/f%1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(d.mkpath(sub));
            QFile f(d.filePath(sub + QStringLiteral("/x.bin")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(i + 1, 'x'));
        }
        QVERIFY(d.mkpath(QStringLiteral("deep/a/b/c")));
        QFile own(d.filePath(QStringLiteral("many/own.bin")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("12345");
        own.close();

        ScanResults results;
        ScanOptions options;
        PumpingPacer pacer(7);
        FolderTreeModel model(results.tree, makeColumns(kTreePane));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        GridView view;
        view.setTreeMode(true);
        view.setModel(&model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        ScanSession scan(results, options, nullptr, &pacer);
        scan.queue().push_back(dir.root());
        scan.runQueue();
        QCoreApplication::processEvents();

        compareWithCore(model, kNoNode, {});
        QVERIFY(results.tree.rowCount() > 60);
        QVERIFY(inserted.count() < 30); // batches, not one notification per row
        const QModelIndex root = model.index(0, 0);
        QVERIFY(view.isExpanded(root)); // the scan opened its root
        // The largest folder first after the scan's sort, and its own-files row is there.
        QCOMPARE(textOf(model, model.index(0, 0, root)), QStringLiteral("many"));
    }

    void cellsComeThroughTheFormatter() {
        FolderTree tree;
        FolderTreeModel model(tree, makeColumns(kTreePane));
        std::vector<std::pair<int, FolderRowKind>> asked;
        model.setPictureProvider([&](int picture, FolderRowKind kind) {
            asked.emplace_back(picture, kind);
            return QIcon();
        });
        const NodeId root = tree.addRoot("/r");
        tree.setPicture(root, 8);
        const NodeId folder = tree.addChild(root, "folder");
        tree.setSizeAndFiles(folder, 1234567, 0);
        tree.setPercent(folder, 33.337);
        tree.setShade(folder, 0xF9F9F9);
        tree.setTooltip(folder, " /target ");
        const NodeId leaf = tree.addChild(folder, "leaf");
        tree.setPercent(leaf, 101.5);
        const NodeId over = tree.addChild(folder, "over");
        tree.setPercent(over, 102);
        const NodeId files = tree.addChild(root, "Dateien", FolderRowKind::OwnFiles);
        tree.setPicture(files, PictureOwnFiles);
        model.flushPending();

        const QModelIndex f = model.indexOf(folder);
        QCOMPARE(textOf(model, f), QStringLiteral("folder"));
        QCOMPARE(textOf(model, f.siblingAtColumn(1)), QStringLiteral("1,234,567"));
        QCOMPARE(textOf(model, f.siblingAtColumn(2)), QStringLiteral("33%"));
        QCOMPARE(textOf(model, f.siblingAtColumn(3)), QString()); // zero shows empty
        QCOMPARE(model.data(f.siblingAtColumn(1), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignRight,
                 Qt::AlignRight);
        QCOMPARE(model.data(f, Qt::BackgroundRole).value<QColor>(), QColor(0xF9, 0xF9, 0xF9));
        QVERIFY(!model.data(model.indexOf(root), Qt::BackgroundRole).isValid());
        QCOMPARE(model.data(f, Qt::ToolTipRole).toString(), QStringLiteral(" /target "));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Größe (Bytes)"));

        QVERIFY(!model.data(f, PercentBarRole).isValid()); // bars are off
        model.setShowPercentBars(true);
        QCOMPARE(model.data(f, PercentBarRole).toInt(), 33);
        QCOMPARE(model.data(model.indexOf(leaf), PercentBarRole).toInt(), 101);
        QVERIFY(!model.data(model.indexOf(over), PercentBarRole).isValid());
        QVERIFY(!model.data(f.siblingAtColumn(1), PercentBarRole).isValid());

        // Pictures: the row's own, else by its state.
        const auto pictureOf = [&](const QModelIndex& i) {
            asked.clear();
            model.setPictureProvider([&](int picture, FolderRowKind kind) {
                asked.emplace_back(picture, kind);
                return QIcon();
            });
            model.data(i, Qt::DecorationRole);
            return asked.empty() ? std::make_pair(-99, FolderRowKind::Folder) : asked.front();
        };
        QCOMPARE(pictureOf(model.indexOf(root)).first, 8);
        QVERIFY(pictureOf(model.indexOf(root)).second == FolderRowKind::Root);
        QCOMPARE(pictureOf(f).first, 21); // collapsed with children
        tree.setExpanded(folder, true);
        QCOMPARE(pictureOf(f).first, 20);
        QCOMPARE(pictureOf(model.indexOf(leaf)).first, 24);
        QCOMPARE(pictureOf(model.indexOf(files)).first, static_cast<int>(PictureOwnFiles));
    }

    void viewAndCoreAgreeOnOpenRows() {
        FolderTree tree;
        const NodeId root = tree.addRoot("/r");
        const NodeId a = tree.addChild(root, "a");
        tree.addChild(a, "a1");
        tree.setExpanded(root, true);
        FolderTreeModel model(tree, makeColumns(kTreePane));
        GridView view;
        view.setTreeMode(true);
        view.setModel(&model);
        QVERIFY(view.isExpanded(model.indexOf(root))); // opened before the view came

        tree.setExpanded(a, true); // the core opens a row: the view follows
        QVERIFY(view.isExpanded(model.indexOf(a)));
        view.collapse(model.indexOf(a)); // the view closes one: the core follows
        QVERIFY(!tree.node(a).expanded);

        // Cells of a row below a closed row are not told, but the view shows them once it opens
        // the row; those of a row it lays out are told.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const NodeId a1 = tree.children(a).front();
        tree.setSizeAndFiles(a1, 4096, 1);
        QCOMPARE(changed.count(), 0);
        view.expand(model.indexOf(a));
        QCOMPARE(view.model()->index(0, 1, model.indexOf(a)).data().toString(), QStringLiteral("4,096"));
        changed.clear(); // the opened row's own picture
        tree.setSizeAndFiles(a1, 8192, 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.nodeOf(changed.last().at(0).value<QModelIndex>()), a1);
        view.collapse(model.indexOf(a));

        const NodeId late = tree.addChild(a, "late");
        tree.addChild(late, "inner");
        tree.setExpanded(late, true); // not seen yet: opened when it arrives
        QCoreApplication::processEvents();
        QVERIFY(view.isExpanded(model.indexOf(late)));
    }
};

QTEST_MAIN(FolderTreeModelTest)
#include "FolderTreeModelTest.moc"
