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

#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

bool mapped(const std::string& library) {
    std::ifstream in("/proc/self/maps");
    const std::string maps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return maps.find("/" + library) != std::string::npos;
}

} // namespace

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

        ProfileSaveItem("Optionen", "FilePreview", "1", INIFile());
        frmMain::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        frmMain w(s);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.preview()->setMediaWait(100);
        w.fileList()->List_Files_ScanFolder(files.root(), false);

        const struct {
            const char* module;
            const char* qt;
        } web{"libquolmar_preview_web.so", "libQt6WebEngineCore.so"},
            pdfKind{"libquolmar_preview_pdf.so", "libQt6Pdf.so"},
            media{"libquolmar_preview_media.so", "libQt6Multimedia.so"};
        for (const auto& kind : {web, pdfKind, media}) {
            QVERIFY2(!mapped(kind.module), kind.module);
            QVERIFY2(!mapped(kind.qt), kind.qt);
        }

        const auto show = [&](const std::string& name) {
            FileListController& list = *w.fileList();
            for (std::size_t r = 0; r < list.list().size(); ++r)
                if (list.list().at(r).name == name) {
                    list.view().setCurrentIndex(list.model().index(static_cast<int>(r), 0));
                    w.preview()->Preview_ShowFile(true);
                    return;
                }
            QFAIL(("no row " + name).c_str());
        };
        show("notes.txt");
        show("manual.pdf");
        QVERIFY(mapped(pdfKind.module) && mapped(pdfKind.qt));
        QVERIFY(!mapped(media.module) && !mapped(web.module));
        show("song.wav");
        QVERIFY(mapped(media.module) && mapped(media.qt));
        if (::getuid() == 0 || ::geteuid() == 0) {
            // Root gets the rich-text view: the engine, which never runs without its sandbox, is
            // not even loaded.
            show("page.html");
            QVERIFY(w.preview()->WebBrowser1());
            QVERIFY(!mapped(web.module) && !mapped(web.qt));
        }
    }
};

QTEST_MAIN(PreviewModulesTest)
#include "PreviewModulesTest.moc"
