// The preview pane beside the file list as a user meets it: a click on a file shows it in the
// viewer its extension asks for, an unknown format says so and is tried again, a broken or
// unreadable file says why, a hidden pane is emptied, the links list leaves the preview alone,
// and a FIFO is never opened.
#include "app/ui/CommandIds.h"
#include "app/ui/MainWindow.h"
#include "app/ui/preview/MediaPreview.h"
#include "app/ui/preview/PicturePreview.h"
#include "app/ui/preview/PreviewController.h"
#include "commandbars/CommandControl.h"
#include "foundation/Settings.h"
#include "foundation/TempDataFolder.h"
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "support/TempTree.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#if QUOLMAR_HAVE_PDFWIDGETS
#include <QPdfDocument>
#include <QPdfView>
#endif

#include <sys/stat.h>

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

class PreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> m_data;
    std::unique_ptr<TempTree> m_files;

    // A window showing the fixture folder in its file list, the preview pane on.
    std::unique_ptr<frmMain> window() {
        ProfileSaveItem("Optionen", "FilePreview", "1", INIFile());
        frmMain::Setup s;
        s.portable = true;
        auto w = std::make_unique<frmMain>(s);
        w->resize(1000, 700);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
        w->preview()->setMediaWait(5000);
        w->fileList()->List_Files_ScanFolder(m_files->root(), false);
        return w;
    }

    // Clicks the file's row in the file list, as a user picks a file.
    static void click(frmMain& w, const std::string& name) {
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

    static QWidget* pane(frmMain& w) { return w.splitters().splFilesAndPreview.control2(); }
    static QString paneName(frmMain& w) { return pane(w) ? pane(w)->objectName() : QString(); }
    static QString text(frmMain& w) { return w.preview()->rtfVorschau()->toPlainText(); }

private slots:
    void init() {
        m_data = std::make_unique<TempDataFolder>();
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
        QCOMPARE(p.LastPreviewPath(), dir + "notes.txt");

        click(*w, "Letter.RTF");
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QCOMPARE(text(*w), QStringLiteral("Dear reader\nbye"));
        QTextCursor at(p.rtfVorschau()->document()->findBlockByNumber(0));
        at.setPosition(at.position() + 7); // inside "reader"
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(at.charFormat().foreground().color(), QColor(200, 0, 0));

        click(*w, "photo.BMP");
        QCOMPARE(paneName(*w), QStringLiteral("picVorschau"));
        QVERIFY(pane(*w)->isVisible());
        QCOMPARE(p.picVorschau()->picture().size(), QSize(40, 20));
        QCOMPARE(p.picVorschau()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
        QVERIFY(!p.rtfVorschau()->isVisible());

        click(*w, "logo.rle"); // the content decides, the extension only hints
        QCOMPARE(p.picVorschau()->picture().size(), QSize(40, 20));

        click(*w, "old.pcx");
        QCOMPARE(paneName(*w), QStringLiteral("picVorschau"));
        const QImage pcx = p.picVorschau()->picture().toImage();
        QCOMPARE(pcx.size(), QSize(4, 2));
        QCOMPARE(pcx.pixelColor(0, 1), QColor(Qt::red));
        QCOMPARE(pcx.pixelColor(3, 0), QColor(Qt::blue));

#if QUOLMAR_HAVE_PDFWIDGETS
        click(*w, "manual.pdf");
        QCOMPARE(paneName(*w), QStringLiteral("pdfVorschau"));
        QVERIFY(!p.picVorschau()->isVisible());
        QCOMPARE(static_cast<QPdfView*>(p.pdfVorschau())->document()->pageCount(), 1);
        QCOMPARE(w->focusWidget(), &w->fileList()->view()); // the focus stays with the list
#endif

        // No viewer for office documents: said in the text viewer.
        click(*w, "sheet.xlsx");
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QVERIFY(text(*w).startsWith(cannotShow(dir + "sheet.xlsx")));
        QVERIFY(text(*w).endsWith(QStringLiteral("Für dieses Dateiformat gibt es hier keinen Betrachter.")));
        QVERIFY(!p.pdfVorschau() || !p.pdfVorschau()->isVisible());

        click(*w, "song.wav");
        if (p.PlayerKind() == 2) {
            QCOMPARE(paneName(*w), QStringLiteral("MPlayer4"));
            QVERIFY(pane(*w)->isVisible());
            // No embedded native window: the web view's switch of the window to OpenGL would
            // destroy it under the player, and the next layout would crash.
            for (const QWidget* c : pane(*w)->findChildren<QWidget*>())
                QVERIFY2(!c->inherits("QWindowContainer"), c->metaObject()->className());
        } else {
            QVERIFY(!p.rtfVorschau()->isVisible()); // no player: nothing is shown
        }
        QCOMPARE(p.LastPreviewPath(), dir + "song.wav");

        // A cursor key shows the next row's file; the player stops and goes.
        GridView& view = w->fileList()->view();
        const int songRow = view.selectedRowsInOrder().front().row();
        QTest::keyClick(&view, songRow == 0 ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(view.selectedRowsInOrder().front().row() != songRow);
        QVERIFY(p.LastPreviewPath() != dir + "song.wav");
        QVERIFY(paneName(*w) != QStringLiteral("MPlayer4"));
        if (p.MPlayer4()) QVERIFY(!p.MPlayer4()->isVisible());
    }

    void aFilePickedDuringTheMediaWaitWins() {
        auto w = window();
        PreviewController& p = *w->preview();
        if (p.PlayerKind() != 2) QSKIP("no multimedia backend here");
        // The wait for the media lets events run: a pick made meanwhile is shown, and the wait
        // must not put the player over it when it ends.
        QTimer::singleShot(0, w.get(), [&] { click(*w, "notes.txt"); });
        click(*w, "song.wav");
        QCOMPARE(p.LastPreviewPath(), m_files->path("notes.txt"));
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QVERIFY(text(*w).startsWith(QStringLiteral("first line")));
        QVERIFY(!p.MPlayer4()->isVisible());
    }

    void withoutMediaBackendMediaShowsNothing() {
        // Without a backend the player cannot be made (Qt would end the program): media preview
        // is off, said once in the error log, and everything else works.
        qputenv("QT_MEDIA_BACKEND", "none-such");
        auto w = window();
        qunsetenv("QT_MEDIA_BACKEND");
        PreviewController& p = *w->preview();
        QCOMPARE(p.PlayerKind(), 0);
        QVERIFY(!p.MPlayer4());
        const std::string log = m_data->read("error.log");
        QCOMPARE(QString::fromStdString(log).count(QStringLiteral("ERROR: QMediaPlayer: ")), 1);
        QVERIFY(log.find("none-such") != std::string::npos);

        click(*w, "notes.txt");
        click(*w, "song.wav");
        QCOMPARE(p.LastPreviewPath(), m_files->path("song.wav"));
        QCOMPARE(text(*w), QString()); // the pane is empty
        QVERIFY(p.picVorschau()->picture().isNull());
        click(*w, "photo.BMP");
        QCOMPARE(paneName(*w), QStringLiteral("picVorschau"));
    }

    void webViewIsMadeOnFirstUse() {
        auto w = window();
        PreviewController& p = *w->preview();
        QVERIFY(!p.WebBrowser1()); // the window does not pay for it at start
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("WebBrowser1")));
        click(*w, "notes.txt");
        QVERIFY(!p.WebBrowser1());

        click(*w, "page.html");
        QWidget* web = p.WebBrowser1();
        QVERIFY(web);
        QCOMPARE(paneName(*w), QStringLiteral("WebBrowser1"));
        QVERIFY(web->isVisible());
        QVERIFY(!p.rtfVorschau()->isVisible());
        QCOMPARE(w->focusWidget(), &w->fileList()->view());

        // The one view is used again.
        click(*w, "notes.txt");
        QVERIFY(!web->isVisible());
        click(*w, "page.html");
        QCOMPARE(p.WebBrowser1(), web);

        QSignalSpy loaded(web, SIGNAL(loadFinished(bool)));
        if (!loaded.isValid() || !loaded.wait(20000))
            QSKIP(
                "QtWebEngine does not load pages on this headless display; lookup and creation are checked");
        QVERIFY(loaded.first().at(0).toBool());
    }

    void unknownFormatIsTriedAgain() {
        auto w = window();
        PreviewController& p = *w->preview();
        for (const char* name : {"archive.zip", "Makefile"}) {
            click(*w, name);
            QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
            QCOMPARE(text(*w), kUnknown + "\n");
            QCOMPARE(p.LastPreviewPath(), std::string()); // not remembered...
            p.rtfVorschau()->clear();
            p.Preview_ShowFile(false); // ...so picking it again shows it again
            QCOMPARE(text(*w), kUnknown + "\n");
        }
        // A known file is not loaded again unless forced.
        click(*w, "notes.txt");
        p.rtfVorschau()->clear();
        p.Preview_ShowFile(false);
        QCOMPARE(text(*w), QString());
        p.Preview_ShowFile(true);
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
            QVERIFY(!p.picVorschau()->isVisible());
            QCOMPARE(p.LastPreviewPath(), std::string());
        }
        // A file gone since the list was read.
        m_files.reset();
        p.Preview_ShowFile(true);
        QVERIFY(text(*w).startsWith(cannotShow(dir + "cut.pcx")));
        QVERIFY(text(*w).endsWith(QStringLiteral("No such file or directory")));
    }

    void fifoIsNeverOpened() {
        // Opening a FIFO for reading waits for a writer: the window would hang here.
        auto w = window();
        for (const char* name : {"pipe.txt", "pipe.jpg", "link-to-pipe.rtf"}) {
            click(*w, name);
            QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
            QCOMPARE(text(*w), kUnknown + "\n");
        }
    }

    void hiddenPaneEmpties() {
        auto w = window();
        PreviewController& p = *w->preview();
        CommandControl* previewButton = w->bars().cbrFiles->findControl(cmdId(ListCommand::cmdVorschau));
        CommandControl* splitButton = w->bars().cbrFiles->findControl(cmdId(ListCommand::cmdTeilung));
        VexdalSplitter& s = w->splitters().splFilesAndPreview;
        QVERIFY(previewButton->isChecked());

        click(*w, "photo.BMP");
        QVERIFY(!p.picVorschau()->picture().isNull());
        previewButton->execute();
        QVERIFY(!previewButton->isChecked());
        QVERIFY(!s.getBool(SplitterDispId::Control2Visible));
        QVERIFY(p.picVorschau()->picture().isNull());
        QCOMPARE(paneName(*w), QStringLiteral("rtfVorschau"));
        QCOMPARE(p.LastPreviewPath(), std::string());
        // Every pick while hidden keeps it empty.
        click(*w, "notes.txt");
        QCOMPARE(text(*w), QString());
        QCOMPARE(p.LastPreviewPath(), std::string());

        // Shown again, it shows the selected file.
        previewButton->execute();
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
        p.Preview_ShowFile(false);
        QCOMPARE(text(*w), QString());
    }

    void linksListLeavesThePreview() {
        auto w = window();
        PreviewController& p = *w->preview();
        click(*w, "notes.txt");
        const std::string shown = p.LastPreviewPath();
        // Only the links list on screen: no list the preview reads from.
        for (int id : {306, 307, 308, 309})
            w->bars().cbrMain->findControl(id)->setChecked(id == 309);
        w->Change_Info_Visibility();
        QCOMPARE(w->options().JunctionsVisible, std::uint8_t(1));
        // Its bar has no preview button, so the pane went; even left open, it is not touched.
        VexdalSplitter& s = w->splitters().splFilesAndPreview;
        QVERIFY(!s.getBool(SplitterDispId::Control2Visible));
        s.put(SplitterDispId::Control2Visible, true);
        p.Preview_ShowFile(true);
        QCOMPARE(p.LastPreviewPath(), shown);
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
        QTextDocument& doc = *w->preview()->rtfVorschau()->document();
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
