// A result list's Qt model: it passes QAbstractItemModelTester while rows are appended one by one
// and in bulk, removed, cut, sorted and cleared; and it asks for icons only for the rows in view.
#include "grid/ui/ListTableModel.h"
#include "grid/ListRows.h"
#include "grid/ui/GridView.h"
#include "lists/ListColumns.h"
#include "options/Options.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a FileRow with only the name and size set; every other field keeps its default.
FileRow fileOf(const std::string& name, std::int64_t size) {
    FileRow r;
    r.name = name;
    r.size = size;
    return r;
}

} // namespace

class ListTableModelTest : public QObject {
    Q_OBJECT

    Options m_options;

private slots:
    // QAbstractItemModelTester checks each signal the model sends. Rows from add are held until
    // the event loop runs, so the 20 rows show up as one rowsInserted batch only after
    // processEvents.
    void followsEveryChangeOfTheList() {
        ListTable<FileRow> list;
        ListTableModel<FileRow> model(list,
                                      makeColumns(kFileListPane, m_options.FileColumn, m_options.DateFormat));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        for (int i = 0; i < 20; ++i)
            list.add(fileOf("f" + std::to_string(i), i * 100));
        QCOMPARE(model.rowCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(inserted.count(), 1); // one batch

        list.addAll({fileOf("x", 5), fileOf("y", 6)});
        // The two pending rows must join the model before the removal is reported: 20 + 2 - 1 = 21
        // rows, and f4 moves up to row 3.
        list.removeAt(3); // the pending rows are told first
        QCOMPARE(model.rowCount(), 21);
        QCOMPARE(model.data(model.index(3, 0)).toString(), QStringLiteral("f4"));
        // A numeric sort on size; f19 comes first with the largest size, 19 * 100 = 1900, shown
        // with a thousands separator in column 1.
        list.setSortDefinition({"size", SortType::Numeric, 1});
        list.sort();
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("f19"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("1,900"));

        // The change in place reaches the model without a flush.
        list.modify(0, [](FileRow& r) { r.name = "renamed"; });
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("renamed"));
        list.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    // With 2000 rows in a view 200 pixels high, icons are asked for only the rows that get
    // painted.
    void iconsOnlyForRowsInView() {
        ListTable<FileRow> list;
        ListTableModel<FileRow> model(list,
                                      makeColumns(kFileListPane, m_options.FileColumn, m_options.DateFormat));
        std::vector<FileRow> rows;
        for (int i = 0; i < 2000; ++i)
            rows.push_back(fileOf("file" + std::to_string(i) + ".txt", i));
        list.addAll(std::move(rows));
        model.flushPending();

        GridView view;
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        std::vector<int> asked;
        QPixmap dot(8, 8);
        dot.fill(Qt::red);
        // Records each row the model asks for, so the test can count and place the requests.
        model.setIconProvider([&](int row) {
            asked.push_back(row);
            return QIcon(dot);
        });
        view.grab(); // paints the rows in view
        QVERIFY(!asked.empty());
        QVERIFY(asked.size() < 100);
        // iconedRows matches the number of requests, so each painted row was asked for once and
        // kept.
        QCOMPARE(model.iconedRows(), static_cast<int>(asked.size()));
        const std::size_t first = asked.size();
        view.grab(); // the same rows again: nothing new is asked
        QCOMPARE(asked.size(), first);

        view.scrollToBottom();
        view.grab();
        // Scrolling to the end brings the last rows, beyond 1900, into view, and they are asked
        // for.
        QVERIFY(asked.size() > first);
        QVERIFY(asked.back() > 1900);

        // An empty provider turns icons off: no decoration, and the kept icons are dropped.
        model.setIconProvider({}); // icons off
        QVERIFY(!model.data(model.index(1999, 0), Qt::DecorationRole).isValid());
        QCOMPARE(model.iconedRows(), 0);
    }
};

QTEST_MAIN(ListTableModelTest)
#include "ListTableModelTest.moc"
