// The file list in its view: loading a picked folder (a FIFO among the files), status texts, the
// size unit switch without reloading, the hidden pane, Escape during a long listing, and icons
// asked only for the rows in view.
#include "lists/ui/FileListController.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/PaneBars.h"
#include "foundation/report/Reporting.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/ui/GridView.h"
#include "lists/ListColumns.h"
#include "options/Options.h"
#include "scan/StopStatus.h"
#include "support/DialogAnswers.h"
#include "support/SilentSink.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {

// Presses Escape on the view at its k-th call, as a user would while the walk pumps events.
class EscapeKeyPacer final : public Pacer {
public:
    QWidget* target = nullptr;
    int at = 0;
    int calls = 0;
    void pace() override {
        if (++calls == at && target) QTest::keyClick(target, Qt::Key_Escape);
    }
};

} // namespace

class FileListControllerTest : public QObject {
    Q_OBJECT

    SilentSink m_sink;
    Options m_options;

private slots:
    void initTestCase() { setErrorSink(&m_sink); }
    void cleanupTestCase() { setErrorSink(nullptr); }

    void loadsThePickedFolder() {
        TempTree dir;
        dir.writeFile("big.txt", 1536);
        dir.writeFile("small.bin", 10);
        dir.writeFile("sub/inner.txt", 99);
        QCOMPARE(::mkfifo(QFile::encodeName(QString::fromStdString(dir.path("pipe"))).constData(), 0600), 0);

        GridView view;
        SystemImageList images;
        FileListController files(view, makeColumns(kFileListPane, m_options.FileColumn, m_options.DateFormat),
                                 &images, nullptr);
        QSignalSpy status(&files, &FileListController::statusTextChanged);
        std::vector<bool> busy; // the window's busy state, Stop disabled: Escape ends a walk
        files.setWindowBusy([&busy](bool on, bool stopUsable) { busy.push_back(on && !stopUsable); });

        const std::string folder = dir.root();
        QCOMPARE(files.showFolder(folder, true), folder + "/");
        QCOMPARE(files.shownFolder(), folder + "/");
        QAbstractItemModel& model = files.model();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("big.txt"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString()); // 0.00 MB: zero shows empty
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("TXT"));
        QCOMPARE(model.data(model.index(0, 3)).toString(),
                 QString::fromStdString(images.typeName("big.txt")));
        QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("pipe"));
        QCOMPARE(busy.size(), 2u);
        QCOMPARE(busy.front(), true);
        QCOMPARE(busy.back(), false);
        QCOMPARE(status.first().at(0).toString(),
                 QStringLiteral("Dateiliste wird geladen... (Abbruch: ESC-Taste)"));
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("3 Datei(en) mit insgesamt 0.00 MB"));

        // Switching the unit changes title, cells and status, without loading again.
        files.setSizeFormat(1, true);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Größe (KB)"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("1.50"));
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("3 Datei(en) mit insgesamt 1.51 KB"));
        files.setSizeFormat(0, true);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("1,536"));
        QCOMPARE(busy.size(), 2u);

        // The selection joins the status text.
        view.selectionModel()->select(model.index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        files.showFileStat();
        QCOMPARE(status.last().at(0).toString(),
                 QStringLiteral(
                     "3 Datei(en) mit insgesamt 1,546 Bytes / 1 ausgewählte Datei(en) mit 1,536 Bytes"));

        // The same folder again is left alone; a hidden pane empties and forgets.
        QCOMPARE(files.showFolder(folder + "/", true), folder + "/");
        QCOMPARE(busy.size(), 2u);
        files.setPaneShown(false);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(files.showFolder(folder, true), folder); // no "/" while hidden
        files.setPaneShown(true);
        files.showFolder(folder, true);
        QCOMPARE(model.rowCount(), 3);
    }

    // The bar's save, print, font and full view are the controller's own: without a window the
    // list's export dialog and the print dialog open, the font dialog's choice goes to the list,
    // and the full view names the panes that go.
    void saveAndPrintAndFontAndFullViewWithoutAWindow() {
        TempTree dir;
        dir.writeFile("a.txt", 10);
        GridView view;
        FileListController files(view, makeColumns(kFileListPane), nullptr, nullptr);
        CommandBars bar(QString::fromLatin1(kFileListPane.barSetName));
        buildListBar(bar, kFileListPane, {});
        files.bindBar(bar);
        files.showFolder(dir.root(), false);
        QCOMPARE(files.model().rowCount(), 1);
        const auto run = [&](ListCommand command) {
            return modalOpenedBy([&] { bar.findControl(cmdId(command))->execute(); });
        };
        QCOMPARE(run(ListCommand::Save), QStringLiteral("frmSaveFiles"));
        QCOMPARE(run(ListCommand::Print), QStringLiteral("QPrintDialog"));

        QFont chosen = view.font();
        chosen.setPointSize(chosen.pointSize() + 5);
        {
            const FontDialogAnswer answer(chosen);
            run(ListCommand::Font);
        }
        QCOMPARE(view.font().pointSize(), chosen.pointSize());

        std::vector<Pane> hidden;
        connect(&files, &ListController::fullViewWanted, this,
                [&](const std::vector<Pane>& panes) { hidden = panes; });
        run(ListCommand::FullView);
        QCOMPARE(hidden, (std::vector<Pane>{Pane::DriveTable, Pane::Tree}));
    }

    void escapeEndsALongListing() {
        TempTree dir;
        for (int i = 0; i < 300; ++i)
            dir.writeFile(QStringLiteral("f%1.dat").arg(i, 3, 10, QLatin1Char('0')).toStdString(), i + 1);
        GridView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EscapeKeyPacer pacer;
        pacer.target = &view;
        pacer.at = 50;
        FileListController files(view, makeColumns(kFileListPane, m_options.FileColumn, m_options.DateFormat),
                                 nullptr, &pacer);
        QSignalSpy status(&files, &FileListController::statusTextChanged);
        std::vector<bool> busy; // the window's busy state, Stop disabled: Escape ends a walk
        files.setWindowBusy([&busy](bool on, bool stopUsable) { busy.push_back(on && !stopUsable); });

        files.showFolder(dir.root(), true);
        const int rows = files.model().rowCount();
        QVERIFY(rows >= 45 && rows < 50); // the rows read before Escape stay
        QCOMPARE(stopStatus().load(), static_cast<int>(StopEscape));
        QCOMPARE(status.last().at(0).toString().section(QLatin1Char(' '), 0, 0), QString::number(rows));
        QCOMPARE(busy.back(), false);
        // Rows stay sorted by the list's stored sort: largest first.
        QVERIFY(files.list().at(0).size >= files.list().at(static_cast<std::size_t>(rows) - 1).size);

        // Escape outside a walk is not the list's business.
        stopStatus() = StopNone;
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(stopStatus().load(), static_cast<int>(StopNone));
    }

    void iconsOnlyForRowsInView() {
        TempTree dir;
        for (int i = 0; i < 500; ++i)
            dir.writeFile("doc" + std::to_string(i) + ".txt", 1);
        GridView view;
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        SystemImageList images;
        FileListController files(view, makeColumns(kFileListPane, m_options.FileColumn, m_options.DateFormat),
                                 &images, nullptr);
        files.showFolder(dir.root(), true);
        QCOMPARE(files.model().rowCount(), 500);

        files.setFileIcons(true, false);
        view.grab();
        const int iconed = files.model().iconedRows();
        QVERIFY(iconed > 0 && iconed < 50);
        files.setFileIcons(false, false); // off without clearing: the icons stay
        QVERIFY(files.model().showsIcons());
        files.setFileIcons(false, true);
        QVERIFY(!files.model().showsIcons());
        QCOMPARE(files.model().iconedRows(), 0);
    }

    // The file list keeps its own table, which its model observes until the model goes: the table
    // must go after the model. Going first, the model's goodbye writes into freed memory, which
    // only the address sanitizer sees (CI runs the window tests under it).
    void theTableItKeepsOutlivesItsModel() {
        TempTree dir;
        dir.writeFile("one.txt", 1);
        GridView view;
        auto files = std::make_unique<FileListController>(
            view, makeColumns(kFileListPane, m_options.FileColumn, m_options.DateFormat), nullptr, nullptr);
        files->showFolder(dir.root(), true);
        QCOMPARE(files->model().rowCount(), 1);
        files.reset();
    }
};

QTEST_MAIN(FileListControllerTest)
#include "FileListControllerTest.moc"
