#include "foundation/ui/CommonDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

class CommonDialogTest : public QObject {
    Q_OBJECT
private slots:
    void filtersInQtForm() {
        const struct {
            const char* filter;
            QStringList expected;
        } cases[] = {
            {"TXT (*.txt)|*.txt", {"TXT (*.txt)"}},
            {"Text|*.txt", {"Text (*.txt)"}},
            {"CSV (*.csv)|*.csv|Alle Dateien|*.*", {"CSV (*.csv)", "Alle Dateien (*)"}},
            {"Bilder|*.png;*.jpg", {"Bilder (*.png *.jpg)"}},
            {"", {}},
        };
        for (const auto& c : cases)
            QCOMPARE(CommonDialog::nameFilters(QString::fromUtf8(c.filter)), c.expected);
    }

    void defaultSuffixOnlyWhenNoneTyped() {
        const struct {
            const char* path;
            const char* result;
        } cases[] = {
            {"/home/a/bericht", "/home/a/bericht.txt"},
            {"/home/a/bericht.csv", "/home/a/bericht.csv"},
            {"/home/a.b/bericht", "/home/a.b/bericht.txt"}, // a dot in a folder name does not count
            {"/home/a/", "/home/a/"},
            {"", ""},
        };
        for (const auto& c : cases)
            QCOMPARE(CommonDialog::withDefaultSuffix(QString::fromUtf8(c.path), QStringLiteral("txt")),
                     QString::fromUtf8(c.result));
    }

    void saveDialogSetUp() {
        CommonDialog cd;
        FileDialogRequest r;
        r.filter = QStringLiteral("TXT (*.txt)|*.txt|CSV (*.csv)|*.csv");
        r.filterIndex = 2;
        r.defaultExt = QStringLiteral("csv");
        r.title = QStringLiteral("Speichern");
        auto d = cd.makeSaveDialog(r);
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(QDir(d->directory()).absolutePath(), QDir::homePath());
        QCOMPARE(d->defaultSuffix(), QStringLiteral("csv"));
        QCOMPARE(d->selectedNameFilter(), QStringLiteral("CSV (*.csv)"));
        QVERIFY(!d->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(d->windowTitle(), QStringLiteral("Speichern"));

        r.overwritePrompt = false;
        QVERIFY(cd.makeSaveDialog(r)->testOption(QFileDialog::DontConfirmOverwrite));
    }

    void saveDialogGivesBackTheChosenPath() {
        QTemporaryDir dir;
        CommonDialog cd;
        cd.setRunner([&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            fd.selectFile(QStringLiteral("bericht"));
            d.accept(); // through QDialog: the file dialog's own accept runs
            return d.result();
        });
        FileDialogRequest r;
        r.filter = QStringLiteral("TXT (*.txt)|*.txt");
        r.defaultExt = QStringLiteral("txt");
        QVERIFY(cd.VBGetSaveFileName(r));
        QCOMPARE(cd.APIReturn(), 1);
        QCOMPARE(r.fileName, QDir(dir.path()).absoluteFilePath(QStringLiteral("bericht.txt")));
        QCOMPARE(r.fileTitle, QStringLiteral("bericht.txt"));
        QCOMPARE(r.filterIndex, 1);

        // Cancelled: the request keeps its values.
        cd.setRunner([](QDialog&) { return int(QDialog::Rejected); });
        FileDialogRequest before = r;
        QVERIFY(!cd.VBGetSaveFileName(r));
        QCOMPARE(cd.APIReturn(), 0);
        QCOMPARE(r.fileName, before.fileName);
    }

    void printDialogSetUp() {
        CommonDialog cd;
        bool seen = false, printToFile = true;
        int minPage = 0, maxPage = 0;
        cd.setRunner([&](QDialog& d) {
            if (auto* pd = qobject_cast<QPrintDialog*>(&d)) {
                seen = true;
                printToFile = pd->testOption(QAbstractPrintDialog::PrintToFile);
                minPage = pd->minPage();
                maxPage = pd->maxPage();
            }
            return int(QDialog::Rejected);
        });
        QPrinter printer;
        PrintRequest r;
        QVERIFY(!cd.VBPrintDlg(printer, r));
        QVERIFY(seen);
        QVERIFY(!printToFile);
        QCOMPARE(minPage, 1);
        QCOMPARE(maxPage, 65535);
        QCOMPARE(cd.APIReturn(), 0);
    }

    void colourAndFontDialogs() {
        CommonDialog cd;
        // Before any dialog: the custom colours are the palette's sixteen colour roles.
        QCOMPARE(cd.CustomColor(0), QApplication::palette().color(QPalette::Active, QPalette::WindowText));
        QCOMPARE(cd.CustomColor(15), QApplication::palette().color(QPalette::Active, QPalette::LinkVisited));

        cd.setRunner([](QDialog& d) {
            static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x12, 0x34, 0x56));
            d.accept();
            return d.result();
        });
        QColor c(Qt::white);
        QVERIFY(cd.VBChooseColor(c));
        QCOMPARE(c, QColor(0x12, 0x34, 0x56));

        cd.setRunner([](QDialog& d) {
            QFont big(QStringLiteral("Sans"));
            big.setPointSize(72);
            static_cast<QFontDialog&>(d).setCurrentFont(big);
            d.accept();
            return d.result();
        });
        QFont f;
        QVERIFY(cd.VBChooseFont(f, nullptr, 8, 24));
        QCOMPARE(f.pointSize(), 24);
    }
};

QTEST_MAIN(CommonDialogTest)
#include "CommonDialogTest.moc"
