// The four lists under the tree as a user meets them in the real window, after a scan of a folder
// with hard links and folder links: every command of their bars, title clicks, the keys, the item
// menu, finding, deleting (the tree follows a deletion from the file list) and the status texts.
#include "app/FolderHistory.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusPanels.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/ui/DesktopServices.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/ui/GridDelegate.h"
#include "grid/ui/GridView.h"
#include "grid/ui/ListTableModelBase.h"
#include "lists/ui/FileListController.h"
#include "lists/ui/HardlinkListController.h"
#include "lists/ui/JunctionListController.h"
#include "lists/ui/TopListController.h"
#include "options/Options.h"
#include "scan/StopStatus.h"
#include "scan/ui/TreeController.h"
#include "support/ColumnToggleTitles.h"
#include "support/DialogAnswers.h"
#include "support/FixedDrives.h"
#include "support/ScopedEnvironment.h"
#include "support/TempTree.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <set>

namespace {

// The list's place among the four (file list first), as the view buttons and lists() order them.
std::size_t listIndex(Pane pane) {
    return static_cast<std::size_t>(std::find(kListPanes.begin(), kListPanes.end(), pane) -
                                    kListPanes.begin());
}

// Records what would leave the program: the files handed to an application (by the desktop's
// default or through the portal's chooser) and the items shown in the file manager.
class RecordingBackend final : public DesktopBackend {
public:
    QStringList opened;
    QList<QStringList> shown;
    bool openUrl(const QUrl& url) override {
        opened << url.toLocalFile();
        return true;
    }
    bool startDetached(const QString&, const QStringList&, const QString&) override { return true; }
    bool portalOpenFile(const std::string& path) override {
        opened << QString::fromStdString(path);
        return true;
    }
    bool showItems(const QStringList& uris) override {
        shown << uris;
        return true;
    }
    int chooseApplication(const QString&, const std::vector<ApplicationChoice>&, QWidget*) override {
        return -1;
    }
    void inform(const QString&, QWidget*) override {}
    EnvLookup environment() const override {
        return [](const char*) -> const char* { return nullptr; };
    }
};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The texts of a model column, top to bottom.
QStringList column(const QAbstractItemModel* model, int c) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->data(model->index(r, c)).toString();
    return out;
}

int rowOf(const QAbstractItemModel* model, const QString& text) {
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->data(model->index(r, 0)).toString() == text) return r;
    return -1;
}

QPoint rowPoint(GridView* view, int row, int modelColumn = 0) {
    return view->visualRect(view->model()->index(row, modelColumn)).center();
}

void clickRow(GridView* view, int row, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = {}, int modelColumn = 0) {
    QTest::mouseClick(view->viewport(), button, mods, rowPoint(view, row, modelColumn));
}

void clickTitle(GridView* view, int modelColumn) {
    QHeaderView* h = view->header();
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(modelColumn) + h->sectionSize(modelColumn) / 2, h->height() / 2));
}

// The titles of the columns the view hides.
QStringList hiddenTitles(const GridView* view) {
    QStringList hidden;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        if (view->isColumnHidden(column))
            hidden << view->model()->headerData(column, Qt::Horizontal).toString();
    return hidden;
}

std::vector<int> selected(GridView* view) {
    std::vector<int> rows;
    for (const QModelIndex& i : view->selectedRowsInOrder())
        rows.push_back(i.row());
    return rows;
}

} // namespace

class ResultListsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;
    std::unique_ptr<TempTree> m_tree;
    std::unique_ptr<ScopedEnvironment> m_home; // the trash goes into the test's folder
    RecordingBackend m_backend;
    std::unique_ptr<MainWindow> m_w;
    // What the handlers of the four lists were given.
    QStringList m_questions, m_messages;
    bool m_answer = true;
    std::vector<ItemMenuRequest> m_menus;
    std::vector<std::set<int>> m_menuOwnIds; // own entries of each menu as it would show
    int m_menuChoice = 0;

    std::string path(std::string_view relative) const { return m_tree->path(relative); }

    std::vector<ListController*> lists() const {
        return {m_w->fileList(), m_w->topList(), m_w->hardlinkList(), m_w->junctionList()};
    }
    ListController* list(Pane kind) const {
        for (ListController* l : lists())
            if (l->pane().pane == kind) return l;
        qFatal("no list");
    }
    CommandBars* bar(Pane kind) const { return m_w->bars().of(kind); }
    CommandControl* control(Pane kind, int id) const {
        CommandControl* c = bar(kind)->findControl(id);
        if (!c) qFatal("no control %d", id);
        return c;
    }
    GridView* view(Pane kind) const { return &list(kind)->view(); }
    const QAbstractItemModel* model(Pane kind) const { return view(kind)->model(); }

    // Only this list in the list pane (beside the tree and the drive table).
    void showList(Pane kind) {
        CommandBars* main = m_w->bars().mainBar;
        const MainCommand views[] = {MainCommand::ViewFileList, MainCommand::ViewLargestFiles,
                                     MainCommand::ViewHardlinks, MainCommand::ViewJunctions};
        for (std::size_t i = 0; i < std::size(views); ++i)
            main->findControl(cmdId(views[i]))->setChecked(i == listIndex(kind));
        for (MainCommand id : {MainCommand::ViewDriveTable, MainCommand::ViewTree})
            main->findControl(cmdId(id))->setChecked(true);
        m_w->paneRules().applyViewMarks();
        QCoreApplication::processEvents();
    }

    // Scans the fixture; the file list then shows its top folder.
    void scan() {
        m_w->scans().queue().push_back(path("scan"));
        m_w->scans().scanQueue();
        QVERIFY(!m_w->isBusy());
        QCOMPARE(m_w->fileList()->shownFolder(), path("scan") + "/");
    }

    void setSearch(Pane kind, const QString& text) {
        control(kind, cmdId(ListCommand::SearchText))->setText(text);
    }
    int find(Pane kind) {
        control(kind, cmdId(ListCommand::Search))->execute();
        return view(kind)->currentIndex().row();
    }

private slots:
    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        stopStatus() = StopNone;
        setDesktopBackend(&m_backend);
        m_backend.opened.clear();
        m_backend.shown.clear();
        m_questions.clear();
        m_messages.clear();
        m_menus.clear();
        m_menuOwnIds.clear();
        m_answer = true;
        m_menuChoice = 0;

        m_tree = std::make_unique<TempTree>();
        TempTree& t = *m_tree;
        m_home = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", t.path("home-share"));
        t.writeFile("scan/big.bin", 3000);
        t.writeFile("scan/mid.bin", 2000);
        t.writeFile("scan/small.txt", 1000);
        t.writeFile("scan/name with blank.dat", 500);
        t.writeFile("scan/readme.md", 100);
        t.symlink("small.txt", "scan/lnk.txt");
        t.writeFile("scan/sub/inner.bin", 1500);
        t.hardlink("scan/big.bin", "scan/sub/big-link.bin");
        t.writeFile("scan/hl/a.dat", 400);
        t.hardlink("scan/hl/a.dat", "scan/hl/b.dat");
        t.hardlink("scan/hl/a.dat", "scan/hl/c.dat");
        t.symlink("sub", "scan/linkdir");
        t.symlink(t.path("scan/hl"), "scan/zz-abs");

        Options o;
        o.CreateListTOP = o.CreateListHardlink = o.CreateListJunction = 1;
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        s.options = o;
        m_w = std::make_unique<MainWindow>(s);
        for (ListController* l : lists()) {
            l->setQuestionHandler([this](const QString& q) {
                m_questions << q;
                return m_answer;
            });
            l->setMessageHandler([this](const QString& m) { m_messages << m; });
            l->setMenuHandler([this](const ItemMenuRequest& request, const QPoint&) {
                m_menus.push_back(request);
                std::set<int> own;
                const std::unique_ptr<QMenu> menu = buildItemMenu(request);
                for (QAction* a : menu->actions())
                    if (a->data().toInt() >= kFirstOwnMenuId && !a->isSeparator())
                        own.insert(a->data().toInt());
                m_menuOwnIds.push_back(own);
                return m_menuChoice;
            });
        }
        m_w->resize(1280, 900);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QTRY_VERIFY(m_w->folderBox().history().size() > 0); // first activation
    }

    void cleanup() {
        m_w.reset();
        setDesktopBackend(nullptr);
        m_home.reset();
        m_tree.reset();
        m_data.reset();
        stopStatus() = StopNone;
    }

    // At load the lists show their units and the file list its empty total; after a scan each list
    // shown writes its own text, the largest files the selection alone while rows are picked.
    void statusTextsAndUnitsOfEachList() {
        QCOMPARE(m_w->panelText(2), QStringLiteral("0 Datei(en) mit insgesamt 0.00 MB"));
        for (Pane k : {Pane::FileList, Pane::LargestFiles, Pane::Hardlinks}) {
            const auto* m = static_cast<const ListTableModelBase*>(model(k));
            const int size = static_cast<FileRowListController*>(list(k))->sizePosition();
            QCOMPARE(m->headerData(size - 1, Qt::Horizontal).toString(), QStringLiteral("Größe (MB)"));
            QVERIFY(control(k, 303)->isChecked());
        }
        scan();
        QCOMPARE(m_w->panelText(2), QStringLiteral("6 Datei(en) mit insgesamt 0.01 MB"));
        // The scan left each list in its own order: hard links by identity, links by path.
        const ListTable<FileRow>& links = m_w->hardlinkList()->list();
        QCOMPARE(links.sortDefinition(), (SortDefinition{"id", SortType::Numeric, 0}));
        QCOMPARE(links.at(0).id, links.at(1).id);
        const ListTable<JunctionRow>& junctions = m_w->junctionList()->list();
        QCOMPARE(junctions.at(0).path, path("scan/zz-abs"));
        showList(Pane::LargestFiles);
        const int top = model(Pane::LargestFiles)->rowCount();
        QCOMPARE(top, 11);
        QCOMPARE(m_w->panelText(2), QStringLiteral("11 Datei(en)"));
        clickRow(view(Pane::LargestFiles), rowOf(model(Pane::LargestFiles), "mid.bin"));
        QCOMPARE(m_w->panelText(2), QStringLiteral("1 ausgewählte Datei(en) mit 0.00 MB"));
        QTest::mouseClick(view(Pane::LargestFiles)->viewport(), Qt::LeftButton, {},
                          QPoint(5, view(Pane::LargestFiles)->viewport()->height() - 2)); // below the rows
        QCOMPARE(m_w->panelText(2), QStringLiteral("11 Datei(en)"));
        QVERIFY(selected(view(Pane::LargestFiles)).empty());
        // The tip of a largest file names its folder between two blanks.
        const QAbstractItemModel* t = model(Pane::LargestFiles);
        QCOMPARE(t->data(t->index(rowOf(t, "inner.bin"), 0), Qt::ToolTipRole).toString(),
                 qs(" " + path("scan/sub") + "/ "));

        showList(Pane::Hardlinks);
        QCOMPARE(m_w->panelText(2), QStringLiteral("5 Datei(en)"));
        showList(Pane::Junctions);
        QCOMPARE(m_w->panelText(2), QStringLiteral("2 Link(s)"));
        showList(Pane::FileList);
        QCOMPARE(m_w->panelText(2), QStringLiteral("6 Datei(en) mit insgesamt 0.01 MB"));
    }

    // Every control of the four list bars, found by its caption, does what it says.
    void everyBarCommandWorks() {
        scan();
        const Options& o = m_w->options();
        for (Pane k : {Pane::FileList, Pane::LargestFiles, Pane::Hardlinks, Pane::Junctions}) {
            showList(k);
            ListController* l = list(k);
            GridView* v = view(k);
            const auto* m = static_cast<const ListTableModelBase*>(v->model());
            const auto fields = listOptionFields(o, k);
            for (CommandControl* c : bar(k)->allControls()) {
                if (c->id() == 0) continue; // the heading
                const QString caption = c->caption();
                const QByteArray what = (QString::fromLatin1(paneDescriptor(k).gridName) + " " +
                                         QString::number(c->id()) + " " + caption)
                                            .toUtf8();
                const int id = c->id();
                static const QStringList units = {"Bytes", "Kilobytes", "Megabytes", "Gigabytes"};
                if (units.contains(caption)) {
                    const int unit = static_cast<int>(units.indexOf(caption));
                    c->execute();
                    const int size = static_cast<FileRowListController*>(l)->sizePosition();
                    const QString title = m->headerData(size - 1, Qt::Horizontal).toString();
                    QVERIFY2(
                        title ==
                            QStringLiteral("Größe (%1)").arg(QStringList{"Bytes", "KB", "MB", "GB"}[unit]),
                        what);
                    QCOMPARE(int(*fields.unit), unit);
                    for (int u = cmdId(ListCommand::Bytes); u <= cmdId(ListCommand::Gigabytes); ++u)
                        QCOMPARE(control(k, u)->isChecked(), u == id);
                } else if (caption == "Dezimal" || caption == "Symbole" || caption == "Vorschau" ||
                           caption == "Teilung") {
                    const bool was = c->isChecked();
                    c->execute();
                    QVERIFY2(c->isChecked() == !was, what);
                    if (caption == "Dezimal") QCOMPARE(*fields.decimals == 1, !was);
                    if (caption == "Symbole") {
                        QCOMPARE(*fields.icons == 1, !was);
                        QVERIFY2(m->showsIcons() == !was, what);
                    }
                    c->execute(); // back
                } else if (const QString title = germanColumnTitleOf(k, caption); !title.isEmpty()) {
                    // It hides the column it names, and only that one; one option byte follows.
                    const std::vector<std::uint8_t> before(fields.columns.begin(), fields.columns.end());
                    QVERIFY2(c->isChecked() && hiddenTitles(v).isEmpty(), what);
                    c->execute();
                    const QStringList hidden = hiddenTitles(v);
                    // The size column's unit is the one last chosen above.
                    QVERIFY2(hidden.size() == 1 && hidden[0].section(" (", 0, 0) == title.section(" (", 0, 0),
                             what);
                    QVERIFY2(!c->isChecked(), what);
                    std::size_t changed = 0;
                    for (std::size_t i = 0; i < before.size(); ++i)
                        if (fields.columns[i] != before[i]) changed += fields.columns[i] == 0 ? 1 : 2;
                    QVERIFY2(changed == 1, what);
                    c->execute();
                    QVERIFY2(hiddenTitles(v).isEmpty() && c->isChecked(), what);
                } else if (caption == "Optimieren") {
                    v->setColumnWidth(0, 3);
                    c->execute();
                    QVERIFY2(v->columnWidth(0) > 3, what);
                } else if (caption == "Speichern" || caption == "Drucken") {
                    // The list's export dialog, or the print dialog, opens; it is cancelled.
                    const QString dialog = modalOpenedBy([c] { c->execute(); });
                    const bool saving = caption == "Speichern";
                    QVERIFY2(dialog == (saving ? "frmSaveFiles" : "QPrintDialog"), qPrintable(dialog));
                } else if (caption == "Schriftart") {
                    // The font dialog opens for this grid; it is cancelled.
                    const QFont before = v->font();
                    const QString dialog = modalOpenedBy([c] { c->execute(); });
                    QVERIFY2(dialog.contains("Font"), qPrintable(dialog));
                    QCOMPARE(v->font(), before);
                } else if (caption == "Vollansicht") {
                    c->execute();
                    QVERIFY(
                        !m_w->bars().mainBar->findControl(cmdId(MainCommand::ViewDriveTable))->isChecked());
                    QVERIFY(!m_w->bars().mainBar->findControl(cmdId(MainCommand::ViewTree))->isChecked());
                    QVERIFY2(v->isVisible(), what);
                    showList(k);
                } else if (caption == "Löschen" || caption == "Papierkorb") {
                    v->clearSelection();
                    c->execute();
                    QVERIFY2(m_questions.isEmpty(), what); // nothing selected: nothing asked
                } else if (caption == "Suchen" ||
                           (c->type() == CommandControlType::Edit && id == cmdId(ListCommand::SearchText))) {
                    const QString last = m->data(m->index(m->rowCount() - 1, 0)).toString();
                    c->commandBars()->findControl(cmdId(ListCommand::SearchText))->setText(last);
                    v->setCurrentIndex(m->index(0, 0));
                    c->execute(); // the button, or Enter in the box
                    QVERIFY2(v->currentIndex().row() == m->rowCount() - 1, what);
                } else if (caption == "Aktualisieren") {
                    m_tree->writeFile("scan/new.bin", 5);
                    c->execute();
                    QVERIFY2(rowOf(m, "new.bin") >= 0, what);
                } else if (caption == "Analysieren") {
                    c->execute();
                    for (int r = 0; r < m->rowCount(); ++r)
                        QVERIFY2(m->data(m->index(r, 0), Qt::BackgroundRole).isValid(), what);
                } else if (k == Pane::LargestFiles && id == cmdId(ListCommand::TopCount)) {
                    c->setText("3");
                    emit c->commandBars()->controlNotify(c, kNotifyChange);
                    QCOMPARE(c->text(), QStringLiteral("3")); // typing goes on
                    emit c->commandBars()->controlNotify(c, kNotifyKillFocus);
                    QCOMPARE(c->text(), QStringLiteral("5"));
                    c->setText("");
                    c->execute(); // Enter
                    QCOMPARE(c->text(), QStringLiteral("100"));
                } else {
                    QFAIL(what.constData()); // a control no check knows
                }
            }
        }
    }

    // A title click sorts by that column, the other way round than the last sort of the list.
    void titleClicksSort() {
        scan();
        struct Case {
            Pane kind;
            int sizeColumn; // model column of the byte sizes, -1 none
        } cases[] = {
            {Pane::FileList, 1}, {Pane::LargestFiles, 1}, {Pane::Hardlinks, 4}, {Pane::Junctions, -1}};
        for (const Case& c : cases) {
            showList(c.kind);
            GridView* v = view(c.kind);
            const QAbstractItemModel* m = v->model();
            clickTitle(v, 0);
            QStringList names = column(m, 0);
            QStringList sorted = names;
            std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            const bool ascending = names == sorted;
            std::reverse(sorted.begin(), sorted.end());
            QVERIFY2(ascending || names == sorted, paneDescriptor(c.kind).gridName);
            clickTitle(v, 0);
            std::sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
                const int r = a.compare(b, Qt::CaseInsensitive);
                return ascending ? r > 0 : r < 0;
            });
            QCOMPARE(column(m, 0), sorted);
            if (c.sizeColumn < 0) continue;
            // By bytes, whatever unit shows: compare the rows' sizes in the list.
            auto& rows = static_cast<FileRowListController*>(list(c.kind))->list();
            for (int round = 0; round < 2; ++round) {
                clickTitle(v, c.sizeColumn);
                const int direction = rows.sortDefinition().direction;
                QCOMPARE(rows.sortDefinition().key, std::string("size"));
                for (std::size_t i = 1; i < rows.size(); ++i)
                    QVERIFY(direction == 1 ? rows.at(i - 1).size >= rows.at(i).size
                                           : rows.at(i - 1).size <= rows.at(i).size);
            }
        }
    }

    // Dates sort by their time (on both sides of 2001-09-09, where the seconds gain a digit) and
    // hard-link identities by their leading number, both ways, in each list that has them.
    void datesAndIdentitiesSortAsNumbers() {
        scan();
        const std::int64_t seconds[] = {1262304000, 999999999, 1704067200, 788918400, 1000000000, 915148800};
        const char* ids[] = {"12-0", "9-0", "100-3", "9-1", "-5-0", "3-7"};
        // The row names in ascending order of their times and of their identities.
        const QStringList byTime = {"f3", "f5", "f1", "f4", "f0", "f2"};
        const QStringList byId = {"f4", "f5", "f1", "f3", "f0", "f2"};
        for (Pane k : {Pane::FileList, Pane::LargestFiles, Pane::Hardlinks}) {
            showList(k);
            auto* l = static_cast<FileRowListController*>(list(k));
            std::vector<FileRow> rows;
            for (int i = 0; i < 6; ++i) {
                FileRow r;
                r.name = "f" + std::to_string(i);
                r.path = path("scan") + "/";
                r.id = ids[i];
                r.links = 2;
                for (FileTime* t : {&r.writeTime, &r.birthTime, &r.accessTime})
                    *t = FileTime{seconds[i], 0, true};
                rows.push_back(std::move(r));
            }
            l->list().clear();
            l->list().addAll(std::move(rows));
            const ColumnSchema& columns = l->listModel().columns();
            int sorted = 0;
            for (int p = 1; p < columns.count(); ++p) {
                const std::string& key = columns.at(p).key;
                const bool date = key == "date" || key == "dateE" || key == "dateZ";
                if (!date && key != "id") continue;
                ++sorted;
                for (int round = 0; round < 2; ++round) {
                    l->sortByTitle(p);
                    QCOMPARE(l->list().sortDefinition().key, key);
                    QStringList want = date ? byTime : byId;
                    if (l->list().sortDefinition().direction == 1) std::reverse(want.begin(), want.end());
                    const QByteArray what = QByteArray(paneDescriptor(k).gridName) + " " + key.c_str();
                    QVERIFY2(column(model(k), 0) == want, what.constData());
                }
            }
            QCOMPARE(sorted, k == Pane::Hardlinks ? 4 : 3);
        }
    }

    // F2 renames in place (never over another file, the largest files follow), Enter and a double
    // click open, Delete moves to the trash and Shift+Delete deletes; nothing while busy.
    void keysRenameOpenAndDelete() {
        scan();
        GridView* v = view(Pane::FileList);
        const QAbstractItemModel* m = v->model();
        v->setFocus();

        clickRow(v, rowOf(m, "small.txt"));
        QTest::keyClick(v, Qt::Key_F2);
        QVERIFY(v->isEditing());
        auto* editor = qobject_cast<QLineEdit*>(v->gridDelegate()->editor());
        QVERIFY(editor);
        editor->setText("renamed.txt");
        QTest::keyPress(editor, Qt::Key_Return);
        QTRY_VERIFY(!v->isEditing());
        QTest::keyRelease(v, Qt::Key_Return); // let go over the list: opens nothing
        QVERIFY(m_tree->exists("scan/renamed.txt"));
        QVERIFY(!m_tree->exists("scan/small.txt"));
        QVERIFY(rowOf(m, "renamed.txt") >= 0);
        QCOMPARE(rowOf(model(Pane::LargestFiles), "renamed.txt") >= 0, true);
        QCOMPARE(rowOf(model(Pane::LargestFiles), "small.txt"), -1);
        QVERIFY(m_backend.opened.isEmpty());

        // A name that is taken is refused; the row keeps its name.
        clickRow(v, rowOf(m, "renamed.txt"));
        QTest::keyClick(v, Qt::Key_F2);
        editor = qobject_cast<QLineEdit*>(v->gridDelegate()->editor());
        QVERIFY(editor);
        editor->setText("mid.bin");
        QTest::keyPress(editor, Qt::Key_Return);
        QTRY_COMPARE(m_messages.size(), 1);
        QCOMPARE(m_tree->read("scan/mid.bin").size(), std::size_t(2000));
        QVERIFY(rowOf(m, "renamed.txt") >= 0);

        // Two rows: F2 starts nothing.
        clickRow(v, 0);
        clickRow(v, 1, Qt::LeftButton, Qt::ControlModifier);
        QTest::keyClick(v, Qt::Key_F2);
        QVERIFY(!v->isEditing());

        // Enter and a double click open the file.
        clickRow(v, rowOf(m, "mid.bin"));
        QTest::keyClick(v, Qt::Key_Return);
        QCOMPARE(m_backend.opened, QStringList{qs(path("scan/mid.bin"))});
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, rowPoint(v, rowOf(m, "readme.md")));
        QCOMPARE(m_backend.opened.last(), qs(path("scan/readme.md")));

        // Nothing while busy.
        m_w->disableControls(false);
        QTest::keyClick(v, Qt::Key_Delete);
        m_w->enableControls();
        QVERIFY(m_questions.isEmpty());

        // Delete: to the trash; Shift+Delete: for good. One question each.
        clickRow(v, rowOf(m, "readme.md"));
        QTest::keyClick(v, Qt::Key_Delete);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY2(m_questions.last().startsWith(qs("Die Datei '" + path("scan/readme.md") + "' (")) &&
                     m_questions.last().endsWith(QStringLiteral(") in den Papierkorb verschieben?")),
                 qPrintable(m_questions.last()));
        QVERIFY(m_tree->exists("home-share/Trash/files/readme.md"));
        QCOMPARE(rowOf(m, "readme.md"), -1);
        clickRow(v, rowOf(m, "mid.bin"));
        QTest::keyClick(v, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(m_questions.size(), 2);
        QVERIFY2(m_questions.last().contains(QStringLiteral("endgültig löschen")),
                 qPrintable(m_questions.last()));
        QVERIFY(!m_tree->exists("scan/mid.bin"));
        QVERIFY(!m_tree->exists("home-share/Trash/files/mid.bin"));
        QCOMPARE(rowOf(m, "mid.bin"), -1);
        // No: nothing goes.
        m_answer = false;
        clickRow(v, rowOf(m, "big.bin"));
        QTest::keyClick(v, Qt::Key_Delete);
        QVERIFY(m_tree->exists("scan/big.bin"));
        QVERIFY(rowOf(m, "big.bin") >= 0);
    }

    // The item menu of one and of several rows, with the program's entries on top, and what they do.
    void itemMenuOfOneAndSeveralRows() {
        scan();
        GridView* v = view(Pane::FileList);
        const QAbstractItemModel* m = v->model();
        const int mid = rowOf(m, "mid.bin"), big = rowOf(m, "big.bin");

        m_menuChoice = MenuOpenFileFolder;
        clickRow(v, mid, Qt::RightButton);
        QCOMPARE(m_menus.size(), std::size_t(1));
        QCOMPARE(m_menus[0].controlName, QStringLiteral("lvwFiles"));
        QCOMPARE(m_menus[0].items, std::vector<std::string>{path("scan/mid.bin")});
        QCOMPARE(m_menuOwnIds[0],
                 (std::set<int>{MenuTrashFiles, MenuDeleteFiles, MenuRenameFile, MenuOpenFileFolder}));
        QCOMPARE(m_backend.shown.size(), 1);
        QVERIFY(m_backend.shown[0].first().endsWith("/scan/mid.bin"));
        QCOMPARE(selected(v), std::vector<int>{mid});

        m_menuChoice = MenuRenameFile;
        clickRow(v, big, Qt::RightButton); // another row: only it is selected
        QCOMPARE(selected(v), std::vector<int>{big});
        QVERIFY(v->isEditing());
        v->setEditState(QModelIndex(), GridView::EditCancel);

        // Several rows: a right click on one of them keeps them all; only the delete entries.
        m_menuChoice = MenuTrashFiles;
        clickRow(v, rowOf(m, "mid.bin"));
        clickRow(v, rowOf(m, "readme.md"), Qt::LeftButton, Qt::ControlModifier);
        clickRow(v, rowOf(m, "readme.md"), Qt::RightButton);
        QCOMPARE(m_menus.back().items.size(), std::size_t(2));
        QCOMPARE(m_menuOwnIds.back(), (std::set<int>{MenuTrashFiles, MenuDeleteFiles}));
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_tree->exists("home-share/Trash/files/mid.bin"));
        QVERIFY(m_tree->exists("home-share/Trash/files/readme.md"));

        m_menuChoice = MenuDeleteFiles;
        clickRow(v, rowOf(m, "name with blank.dat"), Qt::RightButton);
        QVERIFY(!m_tree->exists("scan/name with blank.dat"));
        QCOMPARE(rowOf(m, "name with blank.dat"), -1);

        // A file gone from the disk since the list was made gets no menu.
        const std::size_t menus = m_menus.size();
        ::unlink(path("scan/big.bin").c_str());
        clickRow(v, rowOf(m, "big.bin"), Qt::RightButton);
        QCOMPARE(m_menus.size(), menus);

        // The links list: the target column offers the targets, the others the links.
        showList(Pane::Junctions);
        GridView* links = view(Pane::Junctions);
        m_menuChoice = 0;
        const int linkdir = rowOf(links->model(), qs(path("scan/linkdir")));
        clickRow(links, linkdir, Qt::RightButton, {}, 1);
        QCOMPARE(m_menus.back().controlName, QStringLiteral("lvwJunctions"));
        QCOMPARE(m_menus.back().items, std::vector<std::string>{path("scan/sub")});
        QVERIFY(m_menuOwnIds.back().empty());
        clickRow(links, linkdir, Qt::RightButton, {}, 2);
        QCOMPARE(m_menus.back().items, std::vector<std::string>{path("scan/linkdir")});
    }

    // The find button and Enter in the box move to the next row holding the text, wrapping to the top.
    void findWrapsInEachList() {
        scan();
        showList(Pane::LargestFiles);
        setSearch(Pane::LargestFiles, ".BIN");
        view(Pane::LargestFiles)->clearSelection();
        view(Pane::LargestFiles)->setCurrentIndex(QModelIndex());
        std::vector<QString> hits;
        for (int i = 0; i < 6; ++i)
            hits.push_back(model(Pane::LargestFiles)
                               ->data(model(Pane::LargestFiles)->index(find(Pane::LargestFiles), 0))
                               .toString());
        // big.bin, big-link.bin, inner.bin, mid.bin in some size order, then the first again.
        QCOMPARE(hits[4], hits[0]);
        QCOMPARE(std::set<QString>(hits.begin(), hits.begin() + 4),
                 (std::set<QString>{"big.bin", "big-link.bin", "inner.bin", "mid.bin"}));
        QCOMPARE(selected(view(Pane::LargestFiles)).size(), std::size_t(1));

        // The hard-link list finds a file by its folder.
        showList(Pane::Hardlinks);
        setSearch(Pane::Hardlinks, "/sub/");
        const int hit = find(Pane::Hardlinks);
        QCOMPARE(model(Pane::Hardlinks)->data(model(Pane::Hardlinks)->index(hit, 0)).toString(),
                 QStringLiteral("big-link.bin"));

        // The links list by the target.
        showList(Pane::Junctions);
        setSearch(Pane::Junctions, "scan/hl");
        const int link = find(Pane::Junctions);
        QCOMPARE(model(Pane::Junctions)->data(model(Pane::Junctions)->index(link, 0)).toString(),
                 qs(path("scan/zz-abs")));
    }

    // Deleting one link of a hard-link group: its row goes, the others show one link less.
    void deletingOneHardlinkUpdatesItsGroup() {
        scan();
        showList(Pane::Hardlinks);
        GridView* v = view(Pane::Hardlinks);
        const QAbstractItemModel* m = v->model();
        clickRow(v, rowOf(m, "b.dat"));
        control(Pane::Hardlinks, cmdId(ListCommand::Delete))->execute();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(rowOf(m, "b.dat"), -1);
        for (const char* other : {"a.dat", "c.dat"})
            QCOMPARE(m->data(m->index(rowOf(m, other), 2)).toString(), QStringLiteral("2"));
        QCOMPARE(m->data(m->index(rowOf(m, "big.bin"), 2)).toString(), QStringLiteral("2"));
        QCOMPARE(m_w->panelText(2), QStringLiteral("4 Datei(en)"));
        QVERIFY(!m_tree->exists("scan/hl/b.dat"));
    }

    // A deletion from the file list: the tree reads the listed folder's own files again and its
    // ancestors follow, whatever row the tree has current meanwhile; the list shows what is left.
    void deletingFromTheFileListCorrectsTheTree() {
        scan();
        const FolderTree& tree = m_w->results().tree;
        const NodeId root = tree.roots().front();
        NodeId sub = kNoNode;
        for (NodeId c : tree.children(root))
            if (tree.node(c).text == "sub") sub = c;
        QVERIFY(sub != kNoNode);
        const std::int64_t rootSize = tree.node(root).size, subSize = tree.node(sub).size;
        const std::int64_t rootFiles = tree.node(root).files;
        m_w->treeController()->showPickedFolder(sub);
        QCOMPARE(m_w->fileList()->shownFolder(), path("scan/sub") + "/");
        m_w->treeController()->selectRow(root); // the tree moved on; the list still shows sub

        GridView* v = view(Pane::FileList);
        const QAbstractItemModel* m = v->model();
        clickRow(v, rowOf(m, "inner.bin"));
        control(Pane::FileList, cmdId(ListCommand::Delete))->execute();
        QVERIFY(!m_tree->exists("scan/sub/inner.bin"));
        QCOMPARE(tree.node(sub).size, subSize - 1500);
        QCOMPARE(tree.node(root).size, rootSize - 1500);
        QCOMPARE(tree.node(root).files, rootFiles - 1);
        QCOMPARE(column(m, 0), QStringList{"big-link.bin"});
        QCOMPARE(m_w->panelText(2), QStringLiteral("1 Datei(en) mit insgesamt 0.00 MB"));
        QCOMPARE(m_w->panelText(1), QStringLiteral("OK."));
        // The largest files follow; nothing else of the tree changed.
        QCOMPARE(rowOf(model(Pane::LargestFiles), "inner.bin"), -1);
        QCOMPARE(rowOf(model(Pane::LargestFiles), "big.bin") >= 0, true);
    }

    // The file list shows one/ and a2.dat is picked; while the question before its deletion is
    // open, a later start of the program hands two/ over through the instance socket. The folder
    // waits: no scan inside the question's event loop, the window is not raised over the question,
    // and the deletion takes one/a2.dat, the file the question named. Then two/ is scanned.
    void aHandOverDuringTheQuestionWaitsAndTheNamedFileGoes() {
        for (bool toTrash : {false, true}) {
            const char* what = toTrash ? "trash" : "for good";
            TempTree place;
            for (const char* f : {"one/a1.dat", "one/a2.dat", "two/PRECIOUS1.dat", "two/PRECIOUS2.dat"})
                place.writeFile(f, 10);
            SingleInstance first;
            auto start = [&](std::vector<std::string> args) {
                SingleInstance::Start s;
                s.arguments = std::move(args);
                s.workingFolder = place.root();
                s.folder = place.makeFolder("lock");
                s.programName = "quolmar";
                return s;
            };
            QCOMPARE(first.start(start({})), SingleInstance::Outcome::OwnWindow);
            m_w->listenForHandOver(first);
            m_w->scans().queue().push_back(place.path("one"));
            m_w->scans().scanQueue();
            const std::size_t roots = m_w->results().tree.roots().size();
            QCOMPARE(m_w->fileList()->shownFolder(), place.path("one") + "/");

            struct Raises : QObject {
                int count = 0;
                bool eventFilter(QObject*, QEvent* e) override {
                    if (e->type() == QEvent::ZOrderChange) ++count;
                    return false;
                }
            } raises;
            m_w->installEventFilter(&raises);
            QStringList inside;
            m_w->fileList()->setQuestionHandler([&](const QString& q) {
                m_questions << q;
                std::atomic<int> outcome{-1};
                std::unique_ptr<QThread> second(QThread::create([&] {
                    SingleInstance later;
                    outcome = int(later.start(start({"two"})));
                }));
                second->start();
                // The events of this wait are the question's.
                if (!QTest::qWaitFor([&] { return second->isFinished(); })) inside << "the later start hangs";
                QTest::qWait(100);
                if (outcome != int(SingleInstance::Outcome::HandedOver)) inside << "not handed over";
                if (m_w->results().tree.roots().size() != roots) inside << "scanned inside the question";
                if (m_w->fileList()->shownFolder() != place.path("one") + "/") inside << "list refilled";
                if (raises.count != 0) inside << "raised over the question";
                return true;
            });
            GridView* v = view(Pane::FileList);
            v->setFocus();
            clickRow(v, rowOf(v->model(), "a2.dat"));
            QTest::keyClick(v, Qt::Key_Delete, toTrash ? Qt::NoModifier : Qt::ShiftModifier);
            QVERIFY2(inside.isEmpty(), qPrintable(inside.join(", ") + " (" + what + ")"));
            QVERIFY(!place.exists("one/a2.dat"));
            QVERIFY(place.exists("one/a1.dat"));
            QVERIFY(place.exists("two/PRECIOUS1.dat"));
            QVERIFY(place.exists("two/PRECIOUS2.dat"));
            QCOMPARE(m_tree->exists("home-share/Trash/files/a2.dat"), toTrash);
            QCOMPARE(m_tree->exists("home-share/Trash/files/PRECIOUS2.dat"), false);
            // Afterwards the handed-over folder is scanned, and the window comes to the front.
            const FolderTree& tree = m_w->results().tree;
            QTRY_COMPARE(tree.roots().size(), roots + 1);
            QVERIFY(std::any_of(tree.roots().begin(), tree.roots().end(),
                                [&](NodeId r) { return tree.node(r).text == place.path("two"); }));
            QVERIFY(raises.count > 0);
            m_w->removeEventFilter(&raises);
            m_w->fileList()->setQuestionHandler([this](const QString& q) {
                m_questions << q;
                return m_answer;
            });
        }
    }

    // Enter in the question before a deletion that bypasses the trash answers No, in every list;
    // the question before the trash may go on with Enter.
    void enterKeepsTheFilesOfADeletionForGood() {
        scan();
        for (Pane k : {Pane::FileList, Pane::LargestFiles, Pane::Hardlinks}) {
            showList(k);
            list(k)->setQuestionHandler({}); // the program's own question box
            GridView* v = view(k);
            const QString name = k == Pane::Hardlinks ? QStringLiteral("b.dat") : QStringLiteral("mid.bin");
            for (bool toTrash : {false, true}) {
                const int r = rowOf(v->model(), name);
                if (r < 0) break; // the trash took it before
                clickRow(v, r);
                QString preselected;
                QTimer answer;
                answer.setInterval(10);
                connect(&answer, &QTimer::timeout, this, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box) return;
                    answer.stop();
                    preselected = box->defaultButton() ? box->defaultButton()->text() : QString();
                    QTest::keyClick(box, Qt::Key_Return);
                });
                answer.start();
                v->setFocus();
                QTest::keyClick(v, Qt::Key_Delete, toTrash ? Qt::NoModifier : Qt::ShiftModifier);
                QVERIFY(!answer.isActive());
                QCOMPARE(preselected, toTrash ? QStringLiteral("&Yes") : QStringLiteral("&No"));
                const bool gone = rowOf(v->model(), name) < 0;
                QCOMPARE(gone, toTrash);
            }
        }
    }

    // Deleting a file that has another link: that link's row shows one link.
    void deletingFromTheFileListUpdatesTheOtherLink() {
        scan();
        GridView* v = view(Pane::FileList);
        clickRow(v, rowOf(v->model(), "big.bin"));
        control(Pane::FileList, cmdId(ListCommand::Delete))->execute();
        QCOMPARE(rowOf(v->model(), "big.bin"), -1);
        QCOMPARE(m_w->panelText(2), QStringLiteral("5 Datei(en) mit insgesamt 0.00 MB"));
        const QAbstractItemModel* h = model(Pane::Hardlinks);
        QCOMPARE(h->data(h->index(rowOf(h, "big-link.bin"), 2)).toString(), QStringLiteral("1"));
    }
};

QTEST_MAIN(ResultListsTest)
#include "ResultListsTest.moc"
