// The preview pane beside the file list as a user meets it: a click on a file shows it in the
// viewer its extension asks for, an unknown format says so and is tried again, a broken or
// unreadable file says why, a hidden pane is emptied, the links list leaves the preview alone,
// a FIFO or device is never opened, and a file on a mount that stopped answering keeps nobody
// waiting.
#include "app/ui/MainWindow.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/preview/PicturePreview.h"
#include "app/ui/preview/PreviewController.h"
#include "app/ui/preview/PreviewModules.h"
#include "app/ui/preview/PreviewReader.h"
#include "app/ui/preview/WebPreview.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/settings/Settings.h"
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "support/FixedDrives.h"
#include "support/ScopedEnvironment.h"
#include "support/StalledMount.h"
#include "support/TempTree.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

#if QUOLMAR_HAVE_WEBENGINEWIDGETS
#include <QWebEngineView>
#endif
#if QUOLMAR_HAVE_PDFWIDGETS
#include <QPdfDocument>
#include <QPdfView>
#endif

#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexdal;

namespace {

const QString kUnknown = QStringLiteral(" - Unbekanntes Dateiformat - ");

QString cannotShow(const std::string& path) {
    return QStringLiteral("Die Datei '%1' kann nicht angezeigt werden!\n\nERROR: ")
        .arg(QString::fromStdString(path));
}

// A 4 x 2 PCX picture, 8 bits with its palette: red on the left, blue on the right.
std::string smallPcx() {
    std::string h(128, '\0');
    h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = 8, h[8] = 3, h[10] = 1, h[65] = 1, h[66] = 4;
    std::string data = h + std::string("\x01\x01\x02\x02\x01\x01\x02\x02", 8) + '\x0C';
    for (int i = 0; i < 256; ++i)
        data += i == 1   ? std::string("\xFF\x00\x00", 3)
                : i == 2 ? std::string("\x00\x00\xFF", 3)
                         : std::string(3, '\0');
    return data;
}

// A second of a quiet tone as 8 kHz mono WAV.
std::string smallWav() {
    const int samples = 8000;
    std::string d = "RIFF";
    auto le32 = [&d](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto le16 = [&d](std::uint16_t v) {
        d += static_cast<char>(v & 0xFF);
        d += static_cast<char>(v >> 8);
    };
    le32(36 + 2 * samples);
    d += "WAVEfmt ";
    le32(16), le16(1), le16(1), le32(8000), le32(16000), le16(2), le16(16);
    d += "data";
    le32(2 * samples);
    for (int i = 0; i < samples; ++i)
        le16(static_cast<std::uint16_t>((i % 20 < 10) ? 2000 : -2000));
    return d;
}

} // namespace

// A line of a file under /proc, "" when it cannot be read.
std::string procText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a web engine process below the process ancestor runs under a seccomp filter, as the
// engine's sandbox puts its page processes ("Seccomp: 2").
bool filteredWebEngineProcessOf(pid_t ancestor) {
    auto parentOf = [](const std::string& pid) {
        const std::string status = procText("/proc/" + pid + "/status");
        const auto at = status.find("PPid:");
        return at == std::string::npos ? std::string() : std::to_string(std::atoi(status.c_str() + at + 5));
    };
    std::error_code ec; // processes come and go while the folder is read
    for (std::filesystem::directory_iterator e("/proc", ec), end; !ec && e != end; e.increment(ec)) {
        const std::string pid = e->path().filename().string();
        if (procText(e->path() / "cmdline").find("QtWebEngineProcess") == std::string::npos) continue;
        if (procText(e->path() / "status").find("Seccomp:\t2") == std::string::npos) continue;
        for (std::string up = parentOf(pid); !up.empty() && up != "0"; up = parentOf(up))
            if (up == std::to_string(ancestor)) return true;
    }
    return false;
}

class PreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;
    std::unique_ptr<TempTree> m_files;

    // A window showing the fixture folder in its file list, the preview pane on.
    std::unique_ptr<MainWindow> window() {
        writeSetting("Optionen", "FilePreview", "1", settingsFilePath());
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        auto w = std::make_unique<MainWindow>(s);
        w->resize(1000, 700);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
        w->preview()->setMediaWait(5000);
        w->fileList()->showFolder(m_files->root(), false);
        return w;
    }

    // Clicks the file's row in the file list and waits until it has been read.
    static void click(MainWindow& w, const std::string& name) {
        pick(w, name);
        settle(w);
    }

    // Waits until the file asked for last has been read and shown.
    static void settle(MainWindow& w) { QTRY_VERIFY_WITH_TIMEOUT(!w.preview()->reading(), 20000); }

    // Clicks the file's row in the file list, as a user picks a file.
    static void pick(MainWindow& w, const std::string& name) {
        FileListController& list = *w.fileList();
        for (std::size_t r = 0; r < list.list().size(); ++r) {
            if (list.list().at(r).name != name) continue;
            GridView& view = list.view();
            const QModelIndex index = list.model().index(static_cast<int>(r), 0);
            view.scrollTo(index);
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
            return;
        }
        QFAIL(("no row " + name).c_str());
    }

    // Runs one test function of this program again as user nobody in a process of its own, where
    // the web engine may start inside its sandbox; fails with its output when it fails there. The
    // build may lie where nobody cannot read (a checkout in root's home): nobody runs a copy of the
    // program and of the libraries it opens from beside itself, root's and mode 755 as a library
    // the window trusts, in a folder of this test's temporary tree that others may pass through but
    // neither list nor change; nobody's home, temporary files and working folder are a folder of
    // its own in that tree.
    static void runAsNobody(const char* function) {
        TempTree tree;
        for (std::string up = tree.root().substr(0, tree.root().rfind('/')); up.size() > 1;
             up = up.substr(0, up.rfind('/'))) {
            struct stat st {};
            if (::stat(up.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
                QSKIP(qPrintable(QStringLiteral("other users cannot reach the temporary folder %1")
                                     .arg(QString::fromStdString(up))));
        }
        tree.chmod("", 0711);
        std::string copy = tree.path("program-XXXXXX");
        QVERIFY(::mkdtemp(copy.data()));
        QCOMPARE(::chmod(copy.c_str(), 0755), 0);
        const QDir build(QCoreApplication::applicationDirPath());
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        for (const QString& name :
             {program, QStringLiteral("libvexdal.so"), QStringLiteral("libquolmar_preview_web.so"),
              QStringLiteral("libquolmar_preview_pdf.so"), QStringLiteral("libquolmar_preview_media.so")}) {
            if (!build.exists(name)) continue;
            const QString to = QString::fromStdString(copy) + QLatin1Char('/') + name;
            QVERIFY(QFile::copy(build.filePath(name), to));
            QCOMPARE(::chmod(to.toLocal8Bit().constData(), 0755), 0);
        }
        const std::string home = tree.makeFolder("home");
        QCOMPARE(::chown(home.c_str(), 65534, 65534), 0);
        QCOMPARE(::chmod(home.c_str(), 0700), 0);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "TMPDIR"})
            env.insert(QLatin1String(name), QString::fromStdString(home));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QString::fromStdString(copy));
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME", "QTWEBENGINE_DISABLE_SANDBOX"})
            env.remove(QLatin1String(name));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(QString::fromStdString(home));
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"),
                     QString::fromStdString(copy) + QLatin1Char('/') + program,
                     QString::fromLatin1(function)});
        if (!child.waitForStarted()) QSKIP("setpriv is not at hand");
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        if (out.contains("No usable sandbox"))
            QSKIP("the web engine's sandbox cannot start on this machine (it then shows nothing)");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        QVERIFY2(!out.contains("SKIP   :"), out.constData());
    }

    static QWidget* pane(MainWindow& w) { return w.splitters().listAndPreview.control2(); }
    static QString paneName(MainWindow& w) { return pane(w) ? pane(w)->objectName() : QString(); }
    static QString text(MainWindow& w) { return w.preview()->textViewer()->toPlainText(); }

private slots:
    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        m_files = std::make_unique<TempTree>();
        TempTree& t = *m_files;
        t.writeText("notes.txt", "first line\nzweite Zeile gr\xFC\xDF"
                                 "e\n");
        t.writeText("Letter.RTF",
                    R"({\rtf1\ansi{\colortbl;\red200\green0\blue0;}Dear {\b\cf1 reader}\par bye})");
        t.writeText("old.pcx", smallPcx());
        t.writeText("broken.jpg", "no picture at all");
        t.writeText("cut.pcx", smallPcx().substr(0, 130));
        t.writeText("drawing.emf", std::string(64, '\x01'));
        t.writeText("archive.zip", "PK\x03\x04");
        t.writeText("Makefile", "all:\n");
        t.writeText("sheet.xlsx", "PK\x03\x04");
        t.writeText("page.html", "<html><body><h1>Page</h1></body></html>");
        t.writeText("song.wav", smallWav());
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(QString::fromStdString(t.path("photo.BMP")), "BMP"));
        QVERIFY(picture.save(QString::fromStdString(t.path("logo.rle")), "BMP")); // a bitmap by another name
        QPdfWriter pdf(QString::fromStdString(t.path("manual.pdf")));
        {
            QPainter painter(&pdf);
            painter.drawText(100, 100, QStringLiteral("PDF page"));
        }
        QCOMPARE(::mkfifo(t.path("pipe.txt").c_str(), 0600), 0);
        QCOMPARE(::mkfifo(t.path("pipe.jpg").c_str(), 0600), 0);
        t.symlink("pipe.txt", "link-to-pipe.rtf");
    }
    void cleanup() {
        m_files.reset();
        m_data.reset();
    }

    void eachKindGoesToItsViewer() {
        auto w = window();
        PreviewController& p = *w->preview();
        const std::string dir = m_files->root() + "/";

        click(*w, "notes.txt");
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QVERIFY(pane(*w)->isVisible());
        QCOMPARE(text(*w),
                 QStringLiteral("first line\nzweite Zeile gr\u00FC\u00DFe\n")); // Latin-1 read as such
        QCOMPARE(p.shownFile(), dir + "notes.txt");

        click(*w, "Letter.RTF");
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QCOMPARE(text(*w), QStringLiteral("Dear reader\nbye"));
        QTextCursor at(p.textViewer()->document()->findBlockByNumber(0));
        at.setPosition(at.position() + 7); // inside "reader"
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(at.charFormat().foreground().color(), QColor(200, 0, 0));

        click(*w, "photo.BMP");
        QCOMPARE(paneName(*w), QStringLiteral("picVorschau"));
        QVERIFY(pane(*w)->isVisible());
        QCOMPARE(p.pictureViewer()->picture().size(), QSize(40, 20));
        QCOMPARE(p.pictureViewer()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
        QVERIFY(!p.textViewer()->isVisible());

        click(*w, "logo.rle"); // the content decides, the extension only hints
        QCOMPARE(p.pictureViewer()->picture().size(), QSize(40, 20));

        click(*w, "old.pcx");
        QCOMPARE(paneName(*w), QStringLiteral("picVorschau"));
        const QImage pcx = p.pictureViewer()->picture().toImage();
        QCOMPARE(pcx.size(), QSize(4, 2));
        QCOMPARE(pcx.pixelColor(0, 1), QColor(Qt::red));
        QCOMPARE(pcx.pixelColor(3, 0), QColor(Qt::blue));

#if QUOLMAR_HAVE_PDFWIDGETS
        click(*w, "manual.pdf");
        QCOMPARE(paneName(*w), QStringLiteral("pdfVorschau"));
        QVERIFY(!p.pictureViewer()->isVisible());
        QCOMPARE(static_cast<QPdfView*>(p.pdfViewer())->document()->pageCount(), 1);
        QCOMPARE(w->focusWidget(), &w->fileList()->view()); // the focus stays with the list
#endif

        // No viewer for office documents: said in the text viewer.
        click(*w, "sheet.xlsx");
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QVERIFY(text(*w).startsWith(cannotShow(dir + "sheet.xlsx")));
        QVERIFY(text(*w).endsWith(QStringLiteral("Für dieses Dateiformat gibt es hier keinen Betrachter.")));
        QVERIFY(!p.pdfViewer() || !p.pdfViewer()->isVisible());

        click(*w, "song.wav");
        if (p.playerKind() == 2) {
            QCOMPARE(paneName(*w), QStringLiteral("MPlayer4"));
            QVERIFY(pane(*w)->isVisible());
            // No embedded native window: the web view's switch of the window to OpenGL would
            // destroy it under the player, and the next layout would crash.
            for (const QWidget* c : pane(*w)->findChildren<QWidget*>())
                QVERIFY2(!c->inherits("QWindowContainer"), c->metaObject()->className());
        } else {
            QVERIFY(!p.textViewer()->isVisible()); // no player: nothing is shown
        }
        QCOMPARE(p.shownFile(), dir + "song.wav");

        // A cursor key shows the next row's file; the player stops and goes.
        GridView& view = w->fileList()->view();
        const int songRow = view.selectedRowsInOrder().front().row();
        QTest::keyClick(&view, songRow == 0 ? Qt::Key_Down : Qt::Key_Up);
        settle(*w);
        QVERIFY(view.selectedRowsInOrder().front().row() != songRow);
        QVERIFY(p.shownFile() != dir + "song.wav");
        QVERIFY(paneName(*w) != QStringLiteral("MPlayer4"));
        if (p.mediaPlayer()) QVERIFY(!p.mediaPlayer()->isVisible());
    }

    void filesOfOtherProgramsShowAsMeant() {
        m_files->writeText("privet.rtf",
                           R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}}\f0 )"
                           R"(\'cf\'f0\'e8\'e2\'e5\'f2 m{\super 2} {\caps caps}{\v  hidden}\par})");
        m_files->writeText("quotes.txt", "Windows Media\x99 Photo \x93q\x94\n");
        // ppmtopcx of a red, blue, red, blue row.
        std::string twoColours(128, '\0');
        twoColours[0] = 0x0A, twoColours[1] = 5, twoColours[2] = 1, twoColours[3] = 1, twoColours[8] = 3;
        twoColours[18] = twoColours[19] = '\xFF', twoColours[65] = 1, twoColours[66] = 1, twoColours[68] = 1;
        m_files->writeText("two.pcx", twoColours + '\xA0');
        // A 2 x 1 picture with transparency as convert writes it: opaque red, then green at
        // opacity 0x33 (planes red, green, blue, opacity; 0xC1 0xFF is a run of one 0xFF).
        std::string rgba(128, '\0');
        rgba[0] = 0x0A, rgba[1] = 5, rgba[2] = 1, rgba[3] = 8, rgba[8] = 1, rgba[65] = 4, rgba[66] = 2;
        m_files->writeText("clear.pcx",
                           rgba + std::string("\xC1\xFF\x00\x00\xC1\xFF\x00\x00\xC1\xFF\x33", 11));
        auto w = window();
        PreviewController& p = *w->preview();

        click(*w, "privet.rtf");
        QCOMPARE(text(*w), QStringLiteral("Привет m2 caps"));
        const QTextDocument& doc = *p.textViewer()->document();
        QTextCursor at(doc.find(QStringLiteral("2")));
        QCOMPARE(at.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
        at = doc.find(QStringLiteral("caps"));
        QCOMPARE(at.charFormat().fontCapitalization(), QFont::AllUppercase);

        click(*w, "quotes.txt");
        QCOMPARE(text(*w), QStringLiteral("Windows Media™ Photo “q”\n"));

        click(*w, "two.pcx");
        QImage picture = p.pictureViewer()->picture().toImage();
        QCOMPARE(picture.size(), QSize(4, 1));
        QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(1, 0), QColor(Qt::blue));

        click(*w, "clear.pcx");
        picture = p.pictureViewer()->picture().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(1, 0).alpha(), 0x33);
    }

    void aFilePickedDuringTheMediaWaitWins() {
        auto w = window();
        PreviewController& p = *w->preview();
        if (!p.ensurePlayer()) QSKIP("no multimedia backend here");
        // The wait for the media to load lets events run: a pick made meanwhile is shown, and the
        // wait must not put the player over it when it ends.
        QTimer pickDuringTheWait;
        connect(&pickDuringTheWait, &QTimer::timeout, w.get(), [&] {
            if (p.reading() || p.shownFile() != m_files->path("song.wav")) return;
            pickDuringTheWait.stop();
            pick(*w, "notes.txt");
        });
        pickDuringTheWait.start(0);
        pick(*w, "song.wav");
        QTRY_COMPARE(p.shownFile(), m_files->path("notes.txt"));
        settle(*w);
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QVERIFY(text(*w).startsWith(QStringLiteral("first line")));
        QVERIFY(!p.mediaPlayer()->isVisible());
    }

    void withoutMediaBackendMediaShowsNothing() {
        // Without a backend the player cannot be made (Qt would end the program): media preview
        // is off, said once in the error log, and everything else works.
        ScopedEnvironment noBackend("QT_MEDIA_BACKEND", "none-such");
        auto w = window();
        PreviewController& p = *w->preview();
        // Nothing is tried before a media file is shown.
        QVERIFY(m_data->read("error.log").find("QMediaPlayer") == std::string::npos);
        for (int round = 0; round < 2; ++round) {
            click(*w, "notes.txt");
            click(*w, "song.wav");
            QCOMPARE(p.shownFile(), m_files->path("song.wav"));
            QCOMPARE(text(*w), QString()); // the pane is empty
        }
        QCOMPARE(p.playerKind(), 0);
        QVERIFY(!p.mediaPlayer());
        const std::string log = m_data->read("error.log");
        QCOMPARE(QString::fromStdString(log).count(QStringLiteral("ERROR: QMediaPlayer: ")), 1);
        QVERIFY(log.find("none-such") != std::string::npos);
        QVERIFY(p.pictureViewer()->picture().isNull());
        click(*w, "photo.BMP");
        QCOMPARE(paneName(*w), QStringLiteral("picVorschau"));
    }

    void webViewIsMadeOnFirstUse() {
        auto w = window();
        PreviewController& p = *w->preview();
        QVERIFY(!p.webViewer()); // the window does not pay for it at start
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("WebBrowser1")));
        click(*w, "notes.txt");
        QVERIFY(!p.webViewer());

        click(*w, "page.html");
        QWidget* web = p.webViewer();
        QVERIFY(web);
        QCOMPARE(paneName(*w), QStringLiteral("WebBrowser1"));
        QVERIFY(web->isVisible());
        QVERIFY(!p.textViewer()->isVisible());
        QCOMPARE(w->focusWidget(), &w->fileList()->view());

        // The one view is used again.
        click(*w, "notes.txt");
        QVERIFY(!web->isVisible());
        click(*w, "page.html");
        QCOMPARE(p.webViewer(), web);

        if (pageRendererFor(sandboxFactsOfProcess()) != PageRenderer::WebEngine) {
            // Root (as the tests run here): the web engine is never started, nor told to do without
            // its sandbox; the rich-text browser shows the page.
            QVERIFY(qobject_cast<QTextBrowser*>(web));
            QVERIFY(qobject_cast<QTextBrowser*>(web)->toPlainText().contains(QStringLiteral("Page")));
            QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
            QVERIFY(w->findChildren<QWebEngineView*>().isEmpty());
#endif
            return;
        }
        QSignalSpy loaded(web, SIGNAL(loadFinished(bool)));
        if (!loaded.isValid() || !loaded.wait(20000))
            QSKIP(
                "QtWebEngine does not load pages on this headless display; lookup and creation are checked");
        QVERIFY(loaded.first().at(0).toBool());
    }

    // Without the web engine a page shows through a view that loads nothing the page names: no
    // picture, style sheet or link target, by any kind of name, local or remote. A PNG file goes
    // to the picture viewer instead.
    void pagesWithoutTheEngineLoadNothingTheyName() {
        ScopedEnvironment noSandbox("QTWEBENGINE_DISABLE_SANDBOX", "1"); // the rich text for any user
        TempTree res;
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QString::fromStdString(res.path("red.png")), "PNG"));
        res.writeText("style.css", "body { background: red } h1 { color: red }");
        res.writeText("other.html", "<h1>Elsewhere</h1>");
        QTcpServer remote;
        QVERIFY(remote.listen(QHostAddress::LocalHost));
        const std::string r = res.root() + "/";
        const std::string http = "http://127.0.0.1:" + std::to_string(remote.serverPort()) + "/";
        m_files->writeText("lure.html", "<html><head><link rel=stylesheet href=\"style.css\">"
                                        "<link rel=stylesheet href=\"file://" +
                                            r +
                                            "style.css\">"
                                            "<link rel=stylesheet href=\"" +
                                            http +
                                            "style.css\">"
                                            "<style>@import url(\"" +
                                            r +
                                            "style.css\");</style></head>"
                                            "<body background=\"" +
                                            r +
                                            "red.png\"><h1>Lure</h1>"
                                            "<img src=\"" +
                                            r +
                                            "red.png\" width=40 height=40>"
                                            "<img src=\"file://" +
                                            r +
                                            "red.png\" width=40 height=40>"
                                            "<img src=\"red.png\" width=40 height=40>"
                                            "<img src=\"" +
                                            http +
                                            "red.png\" width=40 height=40>"
                                            "<table background=\"red.png\"><tr><td background=\"" +
                                            r +
                                            "red.png\">cell</td></tr></table>"
                                            "<p><a href=\"file://" +
                                            r + "other.html\">elsewhere</a></p></body></html>");
        QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(m_files->path("shot.png")), "PNG");

        // A relative name would be read from the working folder.
        const QString oldFolder = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(res.root()));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, res.root().c_str(), IN_OPEN | IN_ACCESS) >= 0);

        auto w = window();
        PreviewController& p = *w->preview();
        click(*w, "lure.html");
        auto* view = qobject_cast<QTextBrowser*>(p.webViewer());
        QVERIFY(view);
        QCOMPARE(paneName(*w), QStringLiteral("WebBrowser1"));
        QCOMPARE(
            view->document()->firstBlock().text(),
            QStringLiteral("[Vereinfachte Ansicht ohne Skripte, Bilder und Verbindungen: Die Web-Ansicht "
                           "kann hier nicht in ihrer Sandbox laufen (etwa als root).]"));
        QVERIFY(view->toPlainText().contains(QStringLiteral("Lure")));
        QVERIFY(view->toPlainText().contains(QStringLiteral("cell")));
        const QImage shown = view->grab().toImage();
        int redPixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                redPixels += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        QCOMPARE(redPixels, 0);

        // A click on the link goes nowhere.
        const QTextCursor link = view->document()->find(QStringLiteral("elsewhere"));
        QVERIFY(!link.isNull());
        QTextCursor middle = link;
        middle.setPosition(link.selectionStart() + 3);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(middle).center());
        QVERIFY(view->toPlainText().contains(QStringLiteral("Lure")));
        QVERIFY(!view->toPlainText().contains(QStringLiteral("Elsewhere")));

        QTest::qWait(50);
        char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        ::close(watch);
        QDir::setCurrent(oldFolder);
        QVERIFY2(got <= 0, "a file the page names was opened");
        QVERIFY(!remote.waitForNewConnection(50));
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
        QVERIFY(w->findChildren<QWebEngineView*>().isEmpty());
#endif

        click(*w, "shot.png");
        QCOMPARE(paneName(*w), QStringLiteral("picVorschau"));
        QVERIFY(!view->isVisible());
    }

    // Whether the web engine may show a page: only inside its sandbox.
    void webEngineOnlyInsideItsSandbox() {
        const QStringList plain = {QStringLiteral("quolmar"), QStringLiteral("/home/u/no-sandbox")};
        auto facts = [&](bool root, bool disable, const char* flags, QStringList args, bool built = true) {
            SandboxFacts f;
            f.root = root;
            f.disableSandboxSet = disable;
            f.chromiumFlags = flags;
            f.arguments = args;
            f.webEngineBuilt = built;
            return f;
        };
        const struct {
            const char* name;
            SandboxFacts facts;
            PageRenderer renderer;
        } cases[] = {
            {"a user", facts(false, false, "", plain), PageRenderer::WebEngine},
            {"a user, no engine built", facts(false, false, "", plain, false), PageRenderer::None},
            {"root", facts(true, false, "", plain), PageRenderer::RichText},
            {"root, no engine built", facts(true, false, "", plain, false), PageRenderer::RichText},
            {"sandbox switched off", facts(false, true, "", plain), PageRenderer::RichText},
            {"flag --no-sandbox", facts(false, false, "--disable-gpu --no-sandbox", plain),
             PageRenderer::RichText},
            {"flag -no-sandbox", facts(false, false, "-no-sandbox", plain), PageRenderer::RichText},
            {"flag --single-process", facts(false, false, "--single-process", plain), PageRenderer::RichText},
            {"seccomp off", facts(false, false, "--disable-seccomp-filter-sandbox=1", plain),
             PageRenderer::RichText},
            {"argument --no-sandbox",
             facts(false, false, "",
                   {QStringLiteral("quolmar"), QStringLiteral("--webEngineArgs"),
                    QStringLiteral("--no-sandbox")}),
             PageRenderer::RichText},
            {"only the GPU sandbox off", facts(false, false, "--disable-gpu-sandbox", plain),
             PageRenderer::WebEngine},
            {"a longer switch name", facts(false, false, "--no-sandbox-x", plain), PageRenderer::WebEngine},
        };
        for (const auto& c : cases)
            QVERIFY2(pageRendererFor(c.facts) == c.renderer, c.name);
    }

    // Another user than root gets the web engine, inside its sandbox. Run again as user nobody in
    // a process of its own when the tests run as root.
    void webEngineForOtherUsers() {
        if (!WebPreview::built()) QSKIP("no web engine in this build");
        if (runningAsRoot()) return runAsNobody("webEngineForOtherUsers");
        QCOMPARE(pageRendererFor(sandboxFactsOfProcess()), PageRenderer::WebEngine);
        auto w = window();
        PreviewController& p = *w->preview();
        pick(*w, "page.html"); // the view is made at once, the page shown once the file was checked
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
        auto* view = qobject_cast<QWebEngineView*>(p.webViewer());
        QVERIFY(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        settle(*w);
        QCOMPARE(paneName(*w), QStringLiteral("WebBrowser1"));
        QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
        QVERIFY(loaded.first().at(0).toBool());
        // Its page process runs under the sandbox's system-call filter.
        QVERIFY(filteredWebEngineProcessOf(::getpid()));
#endif
    }

    // Pages that send the viewer elsewhere with a meta refresh, to another address or to a page
    // beside them, and that name a picture on another address.
    std::pair<std::vector<std::string>, std::string> writeRefreshingPages(const QTcpServer& remote) {
        const std::string http = "http://127.0.0.1:" + std::to_string(remote.serverPort()) + "/";
        m_files->writeText("other.html", "<html><body><p>Elsewhere</p></body></html>");
        m_files->writeText("away.html", "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + http +
                                            "\"></head><body><p>Staying here</p>"
                                            "<img src=\"" +
                                            http + "pixel.png\" width=4 height=4></body></html>");
        m_files->writeText("beside \xC3\xA4#1.html",
                           "<html><head><meta http-equiv=Refresh content=\"0;URL='other.html'\">"
                           "</head><body><p>Staying here</p></body></html>");
        return {{"away.html", "beside \xC3\xA4#1.html"}, http};
    }

    // Without the web engine a page with a meta refresh shows itself, and asks nothing of the
    // network.
    void aRefreshingPageShowsItselfWithoutTheEngine() {
        ScopedEnvironment noSandbox("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QTcpServer remote;
        QVERIFY(remote.listen(QHostAddress::LocalHost));
        const auto pages = writeRefreshingPages(remote);
        auto w = window();
        for (const std::string& page : pages.first) {
            click(*w, page);
            auto* view = qobject_cast<QTextBrowser*>(w->preview()->webViewer());
            QVERIFY(view);
            QCOMPARE(paneName(*w), QStringLiteral("WebBrowser1"));
            QTest::qWait(200);
            QVERIFY2(view->toPlainText().contains(QStringLiteral("Staying here")), page.c_str());
            QVERIFY(!view->toPlainText().contains(QStringLiteral("Elsewhere")));
        }
        QVERIFY(!remote.waitForNewConnection(50));
    }

    // The web engine shows such a page itself too: it follows no refresh, to another address or
    // to a page beside it, and loads nothing from the network. Run as user nobody in a process of
    // its own when the tests run as root.
    void aRefreshingPageShowsItselfInTheEngine() {
        if (!WebPreview::built()) QSKIP("no web engine in this build");
        if (runningAsRoot()) return runAsNobody("aRefreshingPageShowsItselfInTheEngine");
#if QUOLMAR_HAVE_WEBENGINEWIDGETS
        QTcpServer remote;
        QVERIFY(remote.listen(QHostAddress::LocalHost));
        const auto pages = writeRefreshingPages(remote);
        auto w = window();
        for (const std::string& page : pages.first) {
            pick(*w, page);
            auto* view = qobject_cast<QWebEngineView*>(w->preview()->webViewer());
            QVERIFY(view);
            QSignalSpy loaded(view, &QWebEngineView::loadFinished);
            settle(*w);
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
            QTest::qWait(1500); // a refresh after 0 seconds has started by now
            const QUrl shown = QUrl::fromLocalFile(QString::fromStdString(m_files->path(page)));
            QCOMPARE(view->url(), shown);
            QString text;
            bool got = false;
            view->page()->toPlainText([&](const QString& t) {
                text = t;
                got = true;
            });
            QTRY_VERIFY(got);
            QVERIFY2(text.contains(QStringLiteral("Staying here")), qPrintable(text));
        }
        QVERIFY(!remote.waitForNewConnection(50));
#endif
    }

    void unknownFormatIsTriedAgain() {
        auto w = window();
        PreviewController& p = *w->preview();
        for (const char* name : {"archive.zip", "Makefile"}) {
            click(*w, name);
            QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
            QCOMPARE(text(*w), kUnknown + "\n");
            QCOMPARE(p.shownFile(), std::string()); // not remembered...
            p.textViewer()->clear();
            p.showSelectedFile(false); // ...so picking it again shows it again
            settle(*w);
            QCOMPARE(text(*w), kUnknown + "\n");
        }
        // A known file is not loaded again unless forced.
        click(*w, "notes.txt");
        p.textViewer()->clear();
        p.showSelectedFile(false);
        QCOMPARE(text(*w), QString());
        p.showSelectedFile(true);
        settle(*w);
        QVERIFY(text(*w).startsWith(QStringLiteral("first line")));
    }

    void brokenFileSaysWhy() {
        auto w = window();
        PreviewController& p = *w->preview();
        const std::string dir = m_files->root() + "/";
        const struct {
            const char* name;
            const char* reason; // the end of the error line; nullptr: the reader's own text
        } cases[] = {
            {"broken.jpg", nullptr},
            {"drawing.emf", nullptr},
            {"cut.pcx", "Die PCX-Datei ist unvollständig."},
        };
        for (const auto& c : cases) {
            click(*w, c.name);
            QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
            QVERIFY2(text(*w).startsWith(cannotShow(dir + c.name)), qPrintable(text(*w)));
            if (c.reason) QVERIFY2(text(*w).endsWith(QString::fromUtf8(c.reason)), qPrintable(text(*w)));
            QVERIFY(!p.pictureViewer()->isVisible());
            QCOMPARE(p.shownFile(), std::string());
        }
        // A file gone since the list was read.
        m_files.reset();
        p.showSelectedFile(true);
        settle(*w);
        QVERIFY(text(*w).startsWith(cannotShow(dir + "cut.pcx")));
        QVERIFY(text(*w).endsWith(QStringLiteral("No such file or directory")));
    }

    void whatIsNotARegularFileIsNeverOpened() {
        // Opening a FIFO for reading waits for a writer, and a device may act on being opened: what
        // a name or a link leads to is looked at first and refused unread. A link to a regular
        // file shows that file.
        m_files->symlink("/dev/zero", "zero.txt");
        m_files->symlink("notes.txt", "link-to-notes.log");
        auto w = window();
        const QString notRegular = QStringLiteral(
            "Das ist keine gewöhnliche Datei, sondern etwa ein Gerät, eine FIFO oder ein Socket: Die "
            "Vorschau öffnet sie nicht.");
        for (const char* name : {"pipe.txt", "pipe.jpg", "link-to-pipe.rtf", "zero.txt"}) {
            click(*w, name);
            QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
            QVERIFY2(text(*w).startsWith(cannotShow(m_files->path(name))), qPrintable(text(*w)));
            QVERIFY2(text(*w).endsWith(notRegular), qPrintable(text(*w)));
        }
        click(*w, "link-to-notes.log");
        QVERIFY(text(*w).startsWith(QStringLiteral("first line")));
        QCOMPARE(w->preview()->shownFile(), m_files->path("link-to-notes.log"));
    }

    // Files of every kind on a mount whose reads do not answer (a network share that stopped): the
    // window goes on answering and the pane says the file is being read; once the read answers,
    // the file is shown.
    void aFileOnAStalledMountIsShownWhenItAnswers() {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QByteArray bmp;
        QBuffer bmpBuffer(&bmp);
        QVERIFY(picture.save(&bmpBuffer, "BMP"));
        QByteArray pdf;
        {
            QBuffer pdfBuffer(&pdf);
            pdfBuffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&pdfBuffer);
            QPainter painter(&writer);
            painter.drawText(100, 100, QStringLiteral("PDF page"));
        }
        const struct {
            const char* name;
            std::string content;
            const char* viewer;
        } files[] = {
            {"late.txt", "late text\n", "rtfVorschau"},
            {"late.rtf", R"({\rtf1\ansi late {\b rich} text\par})", "rtfVorschau"},
            {"late.bmp", bmp.toStdString(), "picVorschau"},
            {"late.pcx", smallPcx(), "picVorschau"},
            {"late.html", "<html><body><p>late page</p></body></html>", "WebBrowser1"},
            {"late.pdf", pdf.toStdString(), "pdfVorschau"},
            {"late.wav", smallWav(), "MPlayer4"},
        };
        std::vector<std::pair<std::string, std::string>> contents;
        std::vector<std::string> stalled;
        for (const auto& f : files) {
            contents.emplace_back(f.name, f.content);
            stalled.emplace_back(f.name);
        }
        StalledMount share(contents, stalled);
        if (!share.mounted()) QSKIP(share.why().c_str());
        auto w = window();
        PreviewController& p = *w->preview();
        w->fileList()->showFolder(share.root(), false);
        int waited = 0;
        for (const auto& f : files) {
            if (QLatin1String(f.viewer) == QLatin1String("pdfVorschau") && !p.pdfViewer() &&
                !previewModuleEntry(PreviewModule::Pdf))
                continue; // no PDF viewer in this build
            if (QLatin1String(f.viewer) == QLatin1String("MPlayer4") && !p.ensurePlayer()) continue;
            pick(*w, f.name);
            QTRY_COMPARE_WITH_TIMEOUT(share.readsWaited(), waited + 1, 10000);
            ++waited;
            // The read hangs in the file system, and the window's events run: the pane says so.
            QTRY_COMPARE(text(*w), QStringLiteral("Die Datei '%1' wird gelesen ...")
                                       .arg(QString::fromStdString(share.path(f.name))));
            QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
            QVERIFY(p.reading());
            share.release(f.name);
            settle(*w);
            QVERIFY2(paneName(*w) == QLatin1String(f.viewer), qPrintable(text(*w)));
            QCOMPARE(p.shownFile(), share.path(f.name));
        }
    }

    // Reads that never answer hold one reader each, a few at most, never the window: another file
    // picked meanwhile is shown, the pane says when every reader hangs, and the window closes
    // while the reads still wait.
    void stalledReadsKeepNoOneWaiting() {
        StalledMount share({{"stuck.txt", "never"},
                            {"stuck.bmp", "never"},
                            {"stuck.html", "never"},
                            {"stuck.rtf", "never"},
                            {"other.txt", "other file\n"}},
                           {"stuck.txt", "stuck.bmp", "stuck.html", "stuck.rtf"});
        if (!share.mounted()) QSKIP(share.why().c_str());
        auto w = window();
        PreviewController& p = *w->preview();
        w->fileList()->showFolder(share.root(), false);

        pick(*w, "stuck.txt");
        QTRY_COMPARE_WITH_TIMEOUT(share.readsWaited(), 1, 10000);
        click(*w, "other.txt"); // a second reader reads it
        QCOMPARE(text(*w), QStringLiteral("other file\n"));
        QCOMPARE(p.shownFile(), share.path("other.txt"));

        // Every reader hangs: the next file waits, and the pane says why.
        pick(*w, "stuck.bmp");
        QTRY_COMPARE_WITH_TIMEOUT(share.readsWaited(), 2, 10000);
        pick(*w, "stuck.html");
        QTRY_COMPARE_WITH_TIMEOUT(share.readsWaited(), 3, 10000);
        pick(*w, "stuck.rtf");
        QTRY_COMPARE(text(*w), QStringLiteral("Die Datei '%1' wartet: Die Vorschau liest noch Dateien, deren "
                                              "Laufwerk nicht antwortet.")
                                   .arg(QString::fromStdString(share.path("stuck.rtf"))));
        QTest::qWait(PreviewReader::kStuckMs * 2);
        QCOMPARE(share.readsWaited(), 3); // no further reader was started

        // The first file answers late: it is no longer selected, so it is not shown, and its
        // reader takes the file that waited.
        share.release("stuck.txt");
        QTRY_COMPARE_WITH_TIMEOUT(share.readsWaited(), 4, 10000);
        QTRY_COMPARE(text(*w), QStringLiteral("Die Datei '%1' wird gelesen ...")
                                   .arg(QString::fromStdString(share.path("stuck.rtf"))));
        QCOMPARE(p.shownFile(), share.path("stuck.rtf"));

        // The window closes while three reads wait.
        w->close();
        w.reset();
    }

    void hiddenPaneEmpties() {
        auto w = window();
        PreviewController& p = *w->preview();
        CommandControl* previewButton = w->bars().fileListBar->findControl(cmdId(ListCommand::Preview));
        CommandControl* splitButton = w->bars().fileListBar->findControl(cmdId(ListCommand::Tile));
        VexdalSplitter& s = w->splitters().listAndPreview;
        QVERIFY(previewButton->isChecked());

        click(*w, "photo.BMP");
        QVERIFY(!p.pictureViewer()->picture().isNull());
        previewButton->execute();
        QVERIFY(!previewButton->isChecked());
        QVERIFY(!s.getBool(SplitterDispId::Control2Visible));
        QVERIFY(p.pictureViewer()->picture().isNull());
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QCOMPARE(p.shownFile(), std::string());
        // Every pick while hidden keeps it empty.
        click(*w, "notes.txt");
        QCOMPARE(text(*w), QString());
        QCOMPARE(p.shownFile(), std::string());

        // Shown again, it shows the selected file.
        previewButton->execute();
        settle(*w);
        QVERIFY(s.getBool(SplitterDispId::Control2Visible));
        QVERIFY(text(*w).startsWith(QStringLiteral("first line")));

        // The split button puts list and preview side by side and back.
        QCOMPARE(s.getInt(SplitterDispId::SplitterOrientation), int(kHorizontal));
        splitButton->execute();
        QVERIFY(splitButton->isChecked());
        QCOMPARE(s.getInt(SplitterDispId::SplitterOrientation), int(kVertical));
        splitButton->execute();
        QCOMPARE(s.getInt(SplitterDispId::SplitterOrientation), int(kHorizontal));

        // A row no longer selected empties the pane.
        w->fileList()->view().clearSelection();
        p.showSelectedFile(false);
        QCOMPARE(text(*w), QString());
    }

    // A folder handed over (a second start) fills the file list anew: the preview then shows a
    // file the list shows, or nothing, never the file of the folder before.
    void aFolderHandedOverLeavesNoFileOfTheOneBefore() {
        auto w = window();
        PreviewController& p = *w->preview();
        click(*w, "notes.txt");
        QCOMPARE(p.shownFile(), m_files->path("notes.txt"));
        TempTree other;
        other.writeText("sub/inner.txt", "inner");
        other.writeText("other.txt", "other");
        w->handOver({other.root()});
        QTRY_VERIFY(!w->isBusy());
        settle(*w);
        const std::string shown = p.shownFile();
        bool listed = shown.empty();
        for (const FileRow& row : w->fileList()->list().rows())
            listed |= fileRowPath(row, w->fileList()->shownFolder()) == shown;
        QVERIFY2(listed, shown.c_str());
        if (shown.empty()) QCOMPARE(text(*w), QString());
    }

    void linksListLeavesThePreview() {
        auto w = window();
        PreviewController& p = *w->preview();
        click(*w, "notes.txt");
        const std::string shown = p.shownFile();
        // Only the links list on screen: no list the preview reads from.
        for (int id : {306, 307, 308, 309})
            w->bars().mainBar->findControl(id)->setChecked(id == 309);
        w->paneRules().applyViewMarks();
        QCOMPARE(w->options().JunctionsVisible, std::uint8_t(1));
        // Its bar has no preview button, so the pane went; even left open, it is not touched.
        VexdalSplitter& s = w->splitters().listAndPreview;
        QVERIFY(!s.getBool(SplitterDispId::Control2Visible));
        s.put(SplitterDispId::Control2Visible, true);
        p.showSelectedFile(true);
        QCOMPARE(p.shownFile(), shown);
        QVERIFY(text(*w).startsWith(QStringLiteral("first line")));
    }

    void largeTextIsCut() {
        std::string big(5 << 20, 'a');
        for (std::size_t i = 99; i < big.size(); i += 100)
            big[i] = '\n';
        big.replace((4 << 20) - 1, 2, "\xC3\xBC"); // a character across the cut
        m_files->writeText("big.log", big);
        auto w = window();
        click(*w, "big.log");
        QTextDocument& doc = *w->preview()->textViewer()->document();
        QCOMPARE(doc.firstBlock().text(),
                 QStringLiteral("[Die Datei ist größer als 4 MB; angezeigt wird nur ihr Anfang.]"));
        const QString shown = doc.toPlainText();
        QVERIFY(shown.size() < (4 << 20) + 100);
        QVERIFY(shown.size() > (4 << 20) - 100);
        QVERIFY(shown.endsWith(QLatin1Char('a'))); // the half character is not shown
    }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
