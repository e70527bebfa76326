// The grid view: edit states 2 / 1 / 3 and Enter / Escape in the editor (the model is never
// written, the owner gets the text after the editor closed), the hit test, title clicks that do
// not sort, double clicks that do not open rows, and the selection's strong colour only where the
// keyboard focus is.
#include "grid/ui/GridView.h"
#include "grid/ListRows.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridDelegate.h"
#include "grid/ui/ListTableModel.h"
#include "lists/ListColumns.h"
#include "options/Options.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class GridViewTest : public QObject {
    Q_OBJECT

    Options m_options;
    ListTable<FileRow> m_list;
    std::unique_ptr<ListTableModel<FileRow>> m_model;
    std::unique_ptr<GridView> m_view;

    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(m_view->gridDelegate()->editor()); }

private slots:
    void init() {
        m_list.clear();
        for (const char* name : {"alpha", "beta", "gamma"}) {
            FileRow r;
            r.name = name;
            r.size = 10;
            m_list.add(r);
        }
        m_model = std::make_unique<ListTableModel<FileRow>>(
            m_list, makeColumns(kFileListPane, m_options.FileColumn, m_options.DateFormat));
        m_model->flushPending();
        m_view = std::make_unique<GridView>();
        m_view->setModel(m_model.get());
        m_view->resize(500, 200);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup() {
        m_view.reset();
        m_model.reset();
    }

    void editStates() {
        QSignalSpy edited(m_view.get(), &GridView::cellEdited);
        const QModelIndex beta = m_model->index(1, 0);

        m_view->setEditState(beta, GridView::EditBegin);
        QVERIFY(m_view->isEditing());
        QVERIFY(editor());
        QCOMPARE(editor()->text(), QStringLiteral("beta"));
        editor()->setText(QStringLiteral("BETA"));
        m_view->setEditState({}, GridView::EditEndKeep);
        QVERIFY(!m_view->isEditing());
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.last().at(0).toModelIndex(), beta);
        QCOMPARE(edited.last().at(1).toString(), QStringLiteral("BETA"));
        QCOMPARE(m_model->data(beta).toString(), QStringLiteral("beta")); // the owner decides

        m_view->setEditState(beta, GridView::EditBegin);
        editor()->setText(QStringLiteral("dropped"));
        m_view->setEditState({}, GridView::EditCancel);
        QVERIFY(!m_view->isEditing());
        QCOMPARE(edited.count(), 1);

        // Keys in the editor: Enter ends keeping the text, Escape cancels.
        m_view->setEditState(beta, GridView::EditBegin);
        editor()->setText(QStringLiteral("typed"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_COMPARE(edited.count(), 2); // the editor ends the edit from the event loop
        QCOMPARE(edited.last().at(1).toString(), QStringLiteral("typed"));
        m_view->setEditState(beta, GridView::EditBegin);
        QTest::keyClick(editor(), Qt::Key_Escape);
        QTRY_VERIFY(!m_view->isEditing());
        QCOMPARE(edited.count(), 2);

        // A key does not start an edit of its own.
        m_view->setCurrentIndex(beta);
        QTest::keyClick(m_view.get(), Qt::Key_F2);
        QVERIFY(!m_view->isEditing());
    }

    // Two grids side by side, each with a row selected: the one with the focus paints it in the
    // active highlight, the other in the inactive one; the focus moving over swaps them.
    void onlyTheFocusedGridShowsItsSelectionStrong() {
        QWidget window;
        m_view->setParent(&window);
        GridView other(&window);
        other.setModel(m_model.get());
        m_view->setGeometry(0, 0, 300, 150);
        other.setGeometry(300, 0, 300, 150);
        window.resize(600, 150);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (GridView* v : {m_view.get(), &other})
            v->selectionModel()->select(m_model->index(1, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The colour at the right end of the selected row, past its text.
        auto selectionColour = [&](GridView* v) -> QRgb {
            const QRect row = v->visualRect(m_model->index(1, 0));
            const QImage shot = v->viewport()->grab().toImage();
            return shot.pixel(v->viewport()->width() - 4, row.center().y());
        };
        const QPalette colours = m_view->palette();
        const QRgb strong = colours.color(QPalette::Active, QPalette::Highlight).rgb();
        const QRgb weak = colours.color(QPalette::Inactive, QPalette::Highlight).rgb();
        QVERIFY(strong != weak);
        for (GridView* focused : {m_view.get(), &other}) {
            focused->setFocus();
            QTRY_VERIFY(focused->hasFocus());
            GridView* unfocused = focused == &other ? m_view.get() : &other;
            QCOMPARE(selectionColour(focused), strong);
            QCOMPARE(selectionColour(unfocused), weak);
        }
        m_view->setParent(nullptr);
    }

    void hitTestFindsRowsAnywhereAcross() {
        for (int c = 1; c < m_model->columnCount(); ++c)
            m_view->setColumnHidden(c, true);
        const QRect gamma = m_view->visualRect(m_model->index(2, 0));
        QCOMPARE(m_view->hitTest(gamma.center()), m_model->index(2, 0));
        const QPoint farRight(m_view->viewport()->width() - 2, gamma.center().y());
        QVERIFY(m_view->visibleColumnsWidth() < farRight.x()); // beyond the last column
        QCOMPARE(m_view->hitTest(farRight), m_model->index(2, 0));
        QVERIFY(!m_view->hitTest(QPoint(5, gamma.bottom() + 30)).isValid());
    }

    void titleClicksAreOnlyReported() {
        QSignalSpy titles(m_view.get(), &GridView::titleClicked);
        QHeaderView* header = m_view->header();
        const int x = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.last().at(0).toInt(), 2); // schema position of model column 1
        QCOMPARE(m_model->data(m_model->index(0, 0)).toString(), QStringLiteral("alpha"));
    }

    void doubleClickDoesNotOpenRows() {
        FolderTree tree;
        const NodeId root = tree.addRoot("/r");
        tree.addChild(root, "child");
        FolderTreeModel model(tree, makeColumns(kTreePane));
        GridView view;
        view.setTreeMode(true);
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy doubles(&view, &GridView::gridDoubleClicked);
        const QPoint p = view.visualRect(model.indexOf(root)).center();
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(doubles.count(), 1);
        QVERIFY(!view.isExpanded(model.indexOf(root)));
    }
};

QTEST_MAIN(GridViewTest)
#include "GridViewTest.moc"
