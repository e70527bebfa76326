// The window on a data folder whose log cannot be written (a full disk, a read-only one, a FIFO in
// the log's place): scans and actions run to their end as ever, no dialog opens and no error report
// is raised, and the status bar says once that the log could not be written and why.
#include "app/ui/ElidedLabel.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/StatusPanels.h"
#include "foundation/errors/ErrorText.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/report/Reporting.h"
#include "foundation/ui/DialogErrorSink.h"
#include "foundation/ui/ErrorDialog.h" // DialogErrorSink.h needs it complete
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "scan/StopStatus.h"
#include "support/FixedDrives.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {

int rowOf(const QAbstractItemModel* model, const QString& text) {
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->data(model->index(r, 0)).toString() == text) return r;
    return -1;
}

} // namespace

class UnwritableLogTest : public QObject {
    Q_OBJECT

private slots:
    void workGoesOnAndTheStatusSaysItOnce_data() {
        QTest::addColumn<int>("error"); // 0: a FIFO in the log's place
        QTest::newRow("full") << ENOSPC;
        QTest::newRow("read-only") << EROFS;
        QTest::newRow("FIFO") << 0;
    }

    void workGoesOnAndTheStatusSaysItOnce() {
        QFETCH(int, error);
        std::optional<SmallTmpfs> disk;
        std::optional<TempTree> data;
        if (error == 0) {
            data.emplace(TempTree::ProgramDataFolder);
            QCOMPARE(::mkfifo(data->path("Quolmar.log").c_str(), 0600), 0);
        } else {
            disk.emplace();
            if (!disk->mounted()) QSKIP(disk->why().c_str());
            disk->useAsDataFolder();
            QVERIFY(disk->refuseWrites(error));
        }
        TempTree t;
        t.writeFile("scan/a.bin", 300);
        t.writeFile("scan/sub/b.bin", 200);
        t.writeFile("scan/sub/c.bin", 100);

        // A report would open the error dialog and leave it open.
        DialogErrorSink sink;
        sink.setBlocking(false);
        setErrorSink(&sink);
        resetLogFailureMemory();
        const ScopeExit putBack([] {
            setErrorSink(nullptr);
            resetLogFailureMemory();
        });
        stopStatus() = StopNone;
        const int reportsBefore = errorCount();

        MainWindow::Setup s;
        s.drives = rootDriveOnly;
        s.portable = true;
        auto w = std::make_unique<MainWindow>(s);
        QStringList questions, messages;
        w->fileList()->setQuestionHandler([&](const QString& q) {
            questions << q;
            return true;
        });
        w->fileList()->setMessageHandler([&](const QString& m) { messages << m; });
        w->show();
        QTRY_VERIFY(w->folderBox().history().size() > 0); // first activation

        // The scan ends with every figure, and the status says why the log stayed as it was.
        w->scans().queue().push_back(t.path("scan"));
        w->scans().scanQueue();
        QVERIFY(!w->isBusy());
        const FolderTree& tree = w->results().tree;
        QCOMPARE(tree.roots().size(), std::size_t{1});
        const FolderNode& root = tree.node(tree.roots().front());
        QCOMPARE(root.size, std::int64_t{600});
        QCOMPARE(root.files, std::int64_t{3});
        QCOMPARE(root.folders, std::int64_t{1});
        QCOMPARE(w->panelText(1), QStringLiteral("OK."));
        const ElidedLabel* said = w->statusPanels()->logFailurePanel();
        const QString expected = QString::fromStdString(
            "Quolmar.log konnte nicht geschrieben werden: " +
            (error != 0 ? systemErrorText(false, error) : std::string("keine gewöhnliche Datei")));
        QCOMPARE(said->text(), expected);
        QVERIFY(said->isVisible());
        // However narrow the bar, the list's status and the log's failure each keep a part of it.
        const ElidedLabel* listStatus = w->statusPanels()->panel(2);
        QTRY_VERIFY(listStatus->width() > listStatus->sizeHint().width() / 4 &&
                    said->width() > said->sizeHint().width() / 4);

        // A deletion, which logs too, and a second scan: the work is done, nothing more is said.
        QCOMPARE(w->fileList()->shownFolder(), t.path("scan") + "/");
        GridView& files = w->fileList()->view();
        const int row = rowOf(files.model(), QStringLiteral("a.bin"));
        QVERIFY(row >= 0);
        files.setCurrentIndex(files.model()->index(row, 0));
        w->fileList()->deleteFiles(false);
        QCOMPARE(questions.size(), 1);
        QVERIFY(!t.exists("scan/a.bin"));
        QCOMPARE(rowOf(files.model(), QStringLiteral("a.bin")), -1);
        w->scans().queue().push_back(t.path("scan/sub"));
        w->scans().scanQueue();
        QCOMPARE(tree.roots().size(), std::size_t{2});
        QCOMPARE(said->text(), expected);
        QCOMPARE(messages, QStringList());

        QCOMPARE(sink.openDialog(), nullptr);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(errorCount(), reportsBefore);

        // The window closes at once, although the settings cannot be saved either.
        QVERIFY(w->close());
        QVERIFY(w->closed());
    }
};

QTEST_MAIN(UnwritableLogTest)
#include "UnwritableLogTest.moc"
