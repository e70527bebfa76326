// The window starts without the preview's heavy libraries: each comes with the first file of its
// kind, and as root the web engine never comes at all. This program links none of them, so what
// /proc/self/maps shows is what the window loaded.
#include "app/ui/MainWindow.h"
#include "app/ui/preview/PreviewController.h"
#include "foundation/settings/Settings.h"
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "support/FixedDrives.h"
#include "support/TempTree.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QTextEdit>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Reads this process's whole map listing and looks for "/" followed by the name, so "libQt6Pdf.so"
// also matches a mapping like ".../libQt6Pdf.so.6"; the name found anywhere in the listing counts
// as loaded.
bool mapped(const std::string& library) {
    std::ifstream in("/proc/self/maps");
    const std::string maps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return maps.find("/" + library) != std::string::npos;
}

// A copy of this program's file, of the first `size` bytes of it (all when 0), with mode.
bool copyFile(const QString& from, const std::string& to, qint64 size, QFile::Permissions mode) {
    QFile in(from);
    QFile out(QString::fromStdString(to));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    // A positive size copies only the start, so 8000 yields a library cut off at 8000 bytes; 0
    // copies the whole file.
    out.write(size > 0 ? in.read(size) : in.readAll());
    out.close();
    // The file is closed before its mode is set, and the result is whether that mode could be set.
    return out.setPermissions(mode);
}

} // namespace

// QTEST_MAIN runs each private slot as one test function, and one can be named on the command
// line.
class PreviewModulesTest : public QObject {
    Q_OBJECT

private slots:
    void heavyLibrariesComeWithTheirFirstPreview() {
        TempTree data{TempTree::ProgramDataFolder};
        TempTree files;
        files.writeText("notes.txt", "text\n");
        files.writeText("page.html", "<html><body><h1>Page</h1></body></html>");
        files.writeText("song.wav", "not really a sound");
        QPdfWriter pdf(QString::fromStdString(files.path("manual.pdf")));
        {
            QPainter painter(&pdf);
            painter.drawText(100, 100, QStringLiteral("PDF page"));
        }

        // Written before the window is made, so the window starts with its preview pane on.
        writeSetting("Optionen", "FilePreview", "1", settingsFilePath());
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        MainWindow w(s);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.preview()->setMediaWait(100);
        w.fileList()->showFolder(files.root(), false);

        // Pairs each preview module with the Qt library it brings in, so both halves can be
        // checked separately.
        const struct {
            const char* module;
            const char* qt;
        } web{"libquolmar_preview_web.so", "libQt6WebEngineCore.so"},
            pdfKind{"libquolmar_preview_pdf.so", "libQt6Pdf.so"},
            media{"libquolmar_preview_media.so", "libQt6Multimedia.so"};
        // Nothing has been shown yet, so none of the three modules nor their Qt libraries may be
        // mapped.
        for (const auto& kind : {web, pdfKind, media}) {
            QVERIFY2(!mapped(kind.module), kind.module);
            QVERIFY2(!mapped(kind.qt), kind.qt);
        }

        // Makes the named row current, forces a read and waits until reading ends; QFAIL returns
        // only from the lambda, but the failure it records still fails the test.
        const auto show = [&](const std::string& name) {
            FileListController& list = *w.fileList();
            for (std::size_t r = 0; r < list.list().size(); ++r)
                if (list.list().at(r).name == name) {
                    list.view().setCurrentIndex(list.model().index(static_cast<int>(r), 0));
                    w.preview()->showSelectedFile(true);
                    QTRY_VERIFY(!w.preview()->reading());
                    return;
                }
            QFAIL(("no row " + name).c_str());
        };
        // Text needs no module, so the PDF check after the next show proves the PDF pair came with
        // manual.pdf and not earlier.
        show("notes.txt");
        show("manual.pdf");
        QVERIFY(mapped(pdfKind.module) && mapped(pdfKind.qt));
        QVERIFY(!mapped(media.module) && !mapped(web.module));
        show("song.wav");
        QVERIFY(mapped(media.module) && mapped(media.qt));
        // Both the real and the effective user id are checked, since either being 0 counts as root
        // here.
        if (::getuid() == 0 || ::geteuid() == 0) {
            // Root gets the rich-text view: the engine, which never runs without its sandbox, is
            // not even loaded.
            show("page.html");
            // A web viewer exists, yet neither the web module nor the engine library was mapped to
            // make it.
            QVERIFY(w.preview()->webViewer());
            QVERIFY(!mapped(web.module) && !mapped(web.qt));
        }
    }

    // A module cut off (mapped, it would end the window with SIGBUS) and one that every user may
    // write are refused as a missing one is: the pane says there is no viewer, and one error line
    // says why. The check runs in a copy of this program whose folder holds those modules.
    void modulesNotWholeOrWritableByOthersAreRefused() {
        const QString slot = QStringLiteral("modulesNotWholeOrWritableByOthersAreRefused");
        // Without the variable this process only builds a copy of the program and runs it; with it
        // set, the code below runs inside that copy.
        if (!qEnvironmentVariableIsSet("QUOLMAR_TEST_IN_COPY")) {
            TempTree copy;
            const QString build = QCoreApplication::applicationDirPath() + QLatin1Char('/');
            // Owner read, write and execute, group and others read and execute: mode 755.
            const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
            const std::string program = copy.path("PreviewModulesTest");
            QVERIFY(copyFile(QCoreApplication::applicationFilePath(), program, 0, executable));
            QVERIFY(
                copyFile(build + QStringLiteral("libvexdal.so"), copy.path("libvexdal.so"), 0, executable));
            // 8000 bytes makes this module not a whole library.
            QVERIFY(copyFile(build + QStringLiteral("libquolmar_preview_pdf.so"),
                             copy.path("libquolmar_preview_pdf.so"), 8000, executable));
            // WriteOther makes the media module writable by every user, the other case to be
            // refused.
            QVERIFY(copyFile(build + QStringLiteral("libquolmar_preview_media.so"),
                             copy.path("libquolmar_preview_media.so"), 0, executable | QFile::WriteOther));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QUOLMAR_TEST_IN_COPY"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The slot name as argument makes the copy run only this test function, with the
            // variable set so it takes the second path.
            child.start(QString::fromStdString(program), {slot});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray out = child.readAll();
            // The child's merged output becomes the failure message, so the copy's own failure
            // shows up here.
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
            return;
        }
        TempTree data{TempTree::ProgramDataFolder};
        TempTree files;
        files.writeText("song.wav", "not really a sound");
        QPdfWriter pdf(QString::fromStdString(files.path("manual.pdf")));
        {
            QPainter painter(&pdf);
            painter.drawText(100, 100, QStringLiteral("PDF page"));
        }
        writeSetting("Optionen", "FilePreview", "1", settingsFilePath());
        MainWindow::Setup s;
        s.portable = true;
        MainWindow w(s);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.preview()->setMediaWait(100);
        FileListController& list = *w.fileList();
        list.showFolder(files.root(), false);
        // Unlike the first test's lambda, a name with no row is passed over silently.
        const auto show = [&](const std::string& name) {
            for (std::size_t r = 0; r < list.list().size(); ++r)
                if (list.list().at(r).name == name) {
                    list.view().setCurrentIndex(list.model().index(static_cast<int>(r), 0));
                    w.preview()->showSelectedFile(true);
                    QTRY_VERIFY(!w.preview()->reading());
                }
        };
        // The copy's folder, from which the modules are loaded and which the expected error lines
        // name.
        const std::string folder = QCoreApplication::applicationDirPath().toStdString() + "/";
        show("manual.pdf");
        // A refused PDF module yields the same pane text as a format that has no viewer.
        QCOMPARE(w.preview()->textViewer()->toPlainText(),
                 QString::fromStdString("Die Datei '" + files.path("manual.pdf") +
                                        "' kann nicht angezeigt werden!\n\nERROR: 0 - Für dieses Dateiformat "
                                        "gibt es hier keinen Betrachter."));
        show("song.wav");
        // Kind 0, as with no media backend: no player was made from the refused module.
        QCOMPARE(w.preview()->playerKind(), 0);
        // The error log is written into the program data folder set up by data.
        const std::string log = data.read("error.log");
        for (const std::string& line :
             {"ERROR: QPdfDocument: 1 - " + folder +
                  "libquolmar_preview_pdf.so: refused: not a whole library",
              "ERROR: QMediaPlayer: 1 - " + folder + "libquolmar_preview_media.so: refused: " + folder +
                  "libquolmar_preview_media.so can be written by every user"})
            QVERIFY2(log.find(line) != std::string::npos, log.c_str());
        // Refused modules are never mapped, and neither are the Qt libraries they would bring.
        QVERIFY(!mapped("libquolmar_preview_pdf.so") && !mapped("libquolmar_preview_media.so"));
        QVERIFY(!mapped("libQt6Pdf.so") && !mapped("libQt6Multimedia.so"));
    }
};

QTEST_MAIN(PreviewModulesTest)
#include "PreviewModulesTest.moc"
