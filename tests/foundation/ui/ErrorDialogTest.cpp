/*
 * Exercises the error dialog and the error sink that opens it. Button tests drive one dialog
 * directly, with hooks that catch quitting and information boxes. The showErrorReport tests check
 * how reports reach the dialog: with a non-blocking sink, with a blocking sink and a nested call,
 * from a worker thread, and after a quit request. The data folders are moved into a temporary tree
 * for the whole run. After each test the sink is cleared and leftover dialogs are deleted, so
 * every test starts with no open dialog.
 */
#include "foundation/ui/ErrorDialog.h"
#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/ErrorReport.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/ui/DialogErrorSink.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <thread>

// Receives the links the dialog hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Filled in arrival order; the email test expects exactly one link per click.
    QList<QUrl> urls;
public slots:
    // Qt calls this slot by the name given to setUrlHandler, so the link lands here and no mail
    // program starts.
    void open(const QUrl& url) { urls << url; }
};

class ErrorDialogTest : public QObject {
    Q_OBJECT

    TempTree m_data;
    // Holds the folders from before initTestCase so cleanupTestCase can put them back.
    DataFolders m_previousFolders;

    // Counts only visible top-level dialogs, so a dialog that was accepted and hidden no longer
    // counts.
    static int openErrorDialogs() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ErrorDialog*>(w) && w->isVisible()) ++n;
        return n;
    }
    // Looks a control up by object name; on a miss it logs the name and returns null, which the
    // callers that check it turn into a failed QVERIFY.
    template <class T> static T* child(ErrorDialog& d, const char* name) {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        if (!w) qWarning("missing %s", name);
        return w;
    }

private slots:
    // Sends app, config and data paths to the temporary tree, so the save test writes its ERR
    // files there and can check the prefix against dataFolderPath().
    void initTestCase() {
        m_previousFolders = dataFolders();
        DataFolders f;
        f.appPath = f.configPath = f.dataPath = m_data.folder();
        setDataFolders(f);
    }
    void cleanupTestCase() { setDataFolders(m_previousFolders); }
    // Sinks are locals of the tests, so the global pointer is cleared before it dangles.
    // Non-blocking tests leave dialogs open, and deleting them keeps openErrorDialogs at zero for
    // the next test.
    void cleanup() {
        setErrorSink(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ErrorDialog*>(w)) delete w;
    }

    void controlsTextsAndHoverHelp() {
        ErrorDialog d;
        QCOMPARE(d.objectName(), QStringLiteral("frmFehler"));
        auto* intro = child<QLabel>(d, "lblEinleitung");
        QVERIFY(intro && intro->text().contains(QStringLiteral("'support@quolmar.invalid'")));
        auto* info = child<QPlainTextEdit>(d, "txtInfo");
        QVERIFY(info && info->isReadOnly());
        auto* help = child<QPlainTextEdit>(d, "txtHelp");
        QVERIFY(help && help->isReadOnly());

        const struct {
            const char* button;
            const char* caption;
            const char* help;
        } buttons[] = {
            {"cmdWeiter", "Weiter",
             "Das Fortsetzen der Anwendung kann unter Umständen zu unvorhersehbaren "
             "Problemen und weiteren Fehlermeldungen führen."},
            {"cmdBeenden", "Beenden",
             "Hiermit wird die Anwendung beendet. Es können unter Umständen weitere Fehlermeldungen "
             "auftreten."},
            {"cmdDrucken", "Drucken", "Hiermit können Sie den Fehlerreport ausdrucken."},
            {"cmdSpeichern", "Speichern", "Hiermit wird der Fehlerreport in eine Datei gespeichert."},
            {"cmdEmail", "E-Mail", "Hiermit wird Ihr Emailprogramm aufgerufen und eine neue Email geöffnet."},
        };
        for (const auto& b : buttons) {
            auto* button = child<QPushButton>(d, b.button);
            QVERIFY2(button, b.button);
            QCOMPARE(button->text(), QString::fromUtf8(b.caption));
            // Sending the enter event directly runs the button's hover handling without moving the
            // cursor; each button must overwrite txtHelp with its own text.
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(button, &enter);
            QCOMPARE(help->toPlainText(), QString::fromUtf8(b.help));
        }
    }

    void continueAndQuitCopyTheReport() {
        const QString report = QStringLiteral("Time: jetzt\nErr: 5 - Größe unbekannt");
        {
            ErrorDialog d;
            d.setReport(report);
            d.show();
            // The clipboard is preset so the next compare proves the click wrote the report.
            QGuiApplication::clipboard()->setText(QStringLiteral("old"));
            QTest::mouseClick(child<QPushButton>(d, "cmdWeiter"), Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), report);
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(!d.isVisible());
        }
        {
            ErrorDialog d;
            bool quit = false;
            // Beenden calls this hook; the test only records that it ran.
            d.setQuitHook([&] { quit = true; });
            // The extra "!" makes this report differ from the first, so leftover clipboard text
            // cannot pass the compare.
            d.setReport(report + QStringLiteral("!"));
            d.show();
            QTest::mouseClick(child<QPushButton>(d, "cmdBeenden"), Qt::LeftButton);
            QVERIFY(quit);
            QCOMPARE(QGuiApplication::clipboard()->text(), report + QStringLiteral("!"));
            QVERIFY(!d.isVisible());
        }
    }

    void saveWritesNewFilesAndSaysWhere() {
        ErrorDialog d;
        QStringList messages;
        // The information box receives the saved file's path as its text, so each click adds one
        // path.
        d.setInformationHook([&](const QString&, const QString& text) { messages << text; });
        d.setReport(QStringLiteral("Bericht"));
        d.show();
        QTest::mouseClick(child<QPushButton>(d, "cmdSpeichern"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(d, "cmdSpeichern"), Qt::LeftButton);
        QCOMPARE(messages.size(), 2);
        // Two saves of the same report must get two different file names.
        QVERIFY(messages[0] != messages[1]);
        for (const QString& path : messages) {
            QVERIFY2(path.startsWith(QString::fromStdString(dataFolderPath()) + QStringLiteral("ERR")),
                     qPrintable(path));
            QVERIFY(path.endsWith(QStringLiteral(".txt")));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The file holds the report followed by one newline.
            QCOMPARE(f.readAll(), QByteArray("Bericht\n"));
        }
        QVERIFY(d.isVisible()); // saving leaves the dialog open
    }

    void emailOpensEncodedMailtoLink() {
        UrlCatcher catcher;
        // Routes mailto links opened through QDesktopServices to the catcher; it is removed right
        // after the click so no later test is affected.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        ErrorDialog d;
        QStringList titles;
        d.setInformationHook([&](const QString& title, const QString&) { titles << title; });
        // Percent sign and ampersand would need escaping in a link; the report itself is checked
        // on the clipboard.
        d.setReport(QStringLiteral("Err: 100% & mehr"));
        d.show();
        // Cleared so the compare below proves the email button copied the report.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(child<QPushButton>(d, "cmdEmail"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

        QCOMPARE(catcher.urls.size(), 1);
        const QByteArray link = catcher.urls[0].toEncoded();
        const QByteArray start = "mailto:support@quolmar.invalid?subject=Bugreport_Quolmar_" +
                                 QByteArray::fromStdString(appVersion()) + "&body=%2A%2A%2A%20Bitte%20die%20";
        QVERIFY2(link.startsWith(start), link.constData());
        QVERIFY2(link.contains("Kontextmen%C3%BC"), link.constData());
        QVERIFY2(link.endsWith("%20%2A%2A%2A%0D%0A%0D%0A"), link.constData());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Err: 100% & mehr"));
        // Exactly one information box is shown, and it carries this title.
        QCOMPARE(titles, QStringList{QStringLiteral("WICHTIGER HINWEIS")});
        QVERIFY(d.isVisible());
    }

    void laterReportsJoinTheOpenDialog() {
        DialogErrorSink sink;
        // Non-blocking: showErrorReport returns at once and leaves the dialog open.
        sink.setBlocking(false);
        setErrorSink(&sink);
        showErrorReport({.routine = "First", .module = "frmMain"}, "eins");
        showErrorReport({.routine = "Second", .module = "frmMain"}, "zwei");
        // The second report joins the open dialog, added after the first rather than opening a new
        // window.
        QCOMPARE(openErrorDialogs(), 1);
        QVERIFY(sink.openDialog());
        QString text = sink.openDialog()->report();
        QVERIFY(text.contains(QStringLiteral("Func: First")));
        QVERIFY(text.contains(QStringLiteral("Func: Second")));
        QVERIFY(text.indexOf(QStringLiteral("Func: First")) < text.indexOf(QStringLiteral("Func: Second")));
    }

    void reportRaisedInsideTheModalDialogIsAppended() {
        DialogErrorSink sink; // blocking, as in the program
        setErrorSink(&sink);
        // Stays -1 if the zero-delay timer never ran inside the dialog.
        int dialogsSeen = -1;
        QString shownText;
        // The blocking outer call below does not return until the dialog closes, so this timer
        // fires inside its modal loop, adds a nested report and clicks Weiter to end the loop.
        QTimer::singleShot(0, [&] {
            // Runs inside the dialog's own event loop, like a timer or paint handler of the window.
            showErrorReport({.routine = "WhileShown", .module = "frmMain"}, "nested");
            dialogsSeen = openErrorDialogs();
            if (ErrorDialog* d = sink.openDialog()) {
                shownText = d->report();
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdWeiter")), Qt::LeftButton);
            }
        });
        QTimer::singleShot(10000, [] { // only if the dialog never closed: do not hang the run
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ErrorDialog*>(w)) d->accept();
        });
        // Blocks here until Weiter or the fallback timer closes the dialog.
        showErrorReport({.routine = "Outer", .module = "frmMain"}, "outer");
        QCOMPARE(dialogsSeen, 1);
        QVERIFY(shownText.contains(QStringLiteral("Func: Outer")));
        QVERIFY(shownText.contains(QStringLiteral("Func: WhileShown")));
        // Once the dialog is closed, the sink no longer reports an open one.
        QVERIFY(!sink.openDialog());
    }

    void reportFromAnotherThreadOpensOnTheGuiThread() {
        DialogErrorSink sink;
        setErrorSink(&sink);
        std::thread worker([] { showErrorReport({.routine = "Prefetch", .module = "z_Scan"}, "worker"); });
        worker.join(); // returned without waiting for the user
        // QTRY_VERIFY keeps the event loop running until the dialog, created on the GUI thread,
        // appears or the timeout ends.
        QTRY_VERIFY(sink.openDialog() != nullptr);
        QVERIFY(sink.openDialog()->report().contains(QStringLiteral("Func: Prefetch")));
        QCOMPARE(openErrorDialogs(), 1);
    }

    // Last: the quit request lasts for the rest of the run.
    void afterQuitReportsOpenNoDialog() {
        DialogErrorSink sink;
        sink.setBlocking(false);
        setErrorSink(&sink);
        // After this request the report below opens no dialog, although the sink does not block.
        requestQuitAfterError();
        showErrorReport({.routine = "AfterQuit", .module = "frmMain"}, "late");
        QCOMPARE(openErrorDialogs(), 0);
        QVERIFY(!sink.openDialog());
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the clipboard need.
QTEST_MAIN(ErrorDialogTest)
#include "ErrorDialogTest.moc"
