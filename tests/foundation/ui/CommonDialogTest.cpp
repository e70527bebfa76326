/*
 * Tests CommonDialog, which builds Qt dialogs from request structs and copies the user's answer
 * back into them. Pure helpers such as filter conversion, default suffixes and cutting at a zero
 * character are called directly. Dialog set-up is read from the objects returned by the make
 * methods. Runs are tested by installing a runner with setRunner: it receives the dialog, may
 * change and accept it, and returns the result code in place of a user. After each run lastResult
 * is 1 or 0, and a cancelled request keeps its earlier values.
 */
#include "foundation/ui/CommonDialog.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

class CommonDialogTest : public QObject {
    Q_OBJECT
private slots:
    void filtersInQtForm() {
        // Filters come as description|pattern pairs. A description that already shows its pattern
        // is kept as it is; otherwise the patterns are appended in parentheses, ";" turns into a
        // space and "*.*" into "*". An empty filter gives no entries.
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
        // withDefaultSuffix adds ".txt" only when the last path component has no dot of its own. A
        // trailing slash leaves no file name, so nothing is added, and the same holds for an empty
        // path.
        for (const auto& c : cases)
            QCOMPARE(CommonDialog::withDefaultSuffix(QString::fromUtf8(c.path), QStringLiteral("txt")),
                     QString::fromUtf8(c.result));
    }

    void saveDialogSetUp() {
        CommonDialog cd;
        FileDialogRequest r;
        r.filter = QStringLiteral("TXT (*.txt)|*.txt|CSV (*.csv)|*.csv");
        // filterIndex counts from 1, so 2 selects the second pair, "CSV (*.csv)".
        r.filterIndex = 2;
        r.defaultExt = QStringLiteral("csv");
        r.title = QStringLiteral("Speichern");
        auto d = cd.makeSaveDialog(r);
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
        // The request names no folder, so the dialog is expected to start in the home folder.
        QCOMPARE(QDir(d->directory()).absolutePath(), QDir::homePath());
        QCOMPARE(d->defaultSuffix(), QStringLiteral("csv"));
        QCOMPARE(d->selectedNameFilter(), QStringLiteral("CSV (*.csv)"));
        // Overwrite confirmation is on by default; setting overwritePrompt to false is what turns
        // on DontConfirmOverwrite.
        QVERIFY(!d->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(d->windowTitle(), QStringLiteral("Speichern"));

        r.overwritePrompt = false;
        QVERIFY(cd.makeSaveDialog(r)->testOption(QFileDialog::DontConfirmOverwrite));
    }

    void saveDialogGivesBackTheChosenPath() {
        TempTree dir;
        CommonDialog cd;
        // The runner picks "bericht" inside a temporary folder and accepts. The dialog's
        // defaultSuffix then completes the name, so the request gets back ".../bericht.txt".
        cd.setRunner([&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(QString::fromStdString(dir.root()));
            fd.selectFile(QStringLiteral("bericht"));
            d.accept(); // through QDialog: the file dialog's own accept runs
            return d.result();
        });
        FileDialogRequest r;
        r.filter = QStringLiteral("TXT (*.txt)|*.txt");
        r.defaultExt = QStringLiteral("txt");
        QVERIFY(cd.askSaveFileName(r));
        QCOMPARE(cd.lastResult(), 1);
        QCOMPARE(r.fileName,
                 QDir(QString::fromStdString(dir.root())).absoluteFilePath(QStringLiteral("bericht.txt")));
        // fileTitle is only the name, without its folder, and filterIndex comes back 1-based.
        QCOMPARE(r.fileTitle, QStringLiteral("bericht.txt"));
        QCOMPARE(r.filterIndex, 1);

        // Cancelled: the request keeps its values.
        cd.setRunner([](QDialog&) { return int(QDialog::Rejected); });
        // A copy is taken so the test can show that a rejected run writes nothing into the
        // request.
        FileDialogRequest before = r;
        QVERIFY(!cd.askSaveFileName(r));
        QCOMPARE(cd.lastResult(), 0);
        QCOMPARE(r.fileName, before.fileName);
    }

    // The open dialog lets the user pick what exists (several files with multiSelect) and gives
    // back the paths and the first one's name; a cancel leaves the request as it was.
    void openDialogGivesBackTheChosenFiles() {
        TempTree tree;
        tree.writeFile("a.txt");
        tree.writeFile("b.csv");
        const QString folder = QString::fromStdString(tree.root());
        // The two request flags choose the file mode: fileMustExist alone gives ExistingFile,
        // neither gives AnyFile, and both give ExistingFiles.
        struct {
            bool fileMustExist, multiSelect;
            QFileDialog::FileMode mode;
        } modes[] = {
            {true, false, QFileDialog::ExistingFile},
            {false, false, QFileDialog::AnyFile},
            {true, true, QFileDialog::ExistingFiles},
        };
        for (const auto& m : modes) {
            FileDialogRequest r;
            r.fileMustExist = m.fileMustExist;
            r.multiSelect = m.multiSelect;
            QCOMPARE(CommonDialog().makeOpenDialog(r)->fileMode(), m.mode);
        }

        CommonDialog cd;
        cd.setRunner([&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(folder);
            // The quoted, space-separated form selects both files at once.
            fd.selectFile(QStringLiteral("\"a.txt\" \"b.csv\""));
            d.accept();
            return d.result();
        });
        FileDialogRequest r;
        r.filter = QStringLiteral("TXT|*.txt|CSV|*.csv|Alle|*.*");
        // The third pair, "Alle|*.*", lets both files through, and the same index is expected
        // back.
        r.filterIndex = 3;
        r.multiSelect = true;
        QVERIFY(cd.askOpenFileName(r));
        QCOMPARE(cd.lastResult(), 1);
        // fileNames holds full paths in the order chosen. fileName and fileTitle are taken from
        // the first of them.
        QCOMPARE(r.fileNames,
                 (QStringList{folder + QStringLiteral("/a.txt"), folder + QStringLiteral("/b.csv")}));
        QCOMPARE(r.fileName, folder + QStringLiteral("/a.txt"));
        QCOMPARE(r.fileTitle, QStringLiteral("a.txt"));
        QCOMPARE(r.filterIndex, 3);

        cd.setRunner([](QDialog&) { return int(QDialog::Rejected); });
        const FileDialogRequest before = r;
        QVERIFY(!cd.askOpenFileName(r));
        QCOMPARE(cd.lastResult(), 0);
        QCOMPARE(cd.extendedError(), 0); // a cancel is no failure
        QCOMPARE(r.fileNames, before.fileNames);
    }

    // The page set-up works on the printer it is given; confirmed and cancelled as the user chose.
    void pageSetupDialogOfThePrinter() {
        QPrinter printer;
        // A fresh CommonDialog is made for each answer, so lastResult from the accepted run cannot
        // carry into the rejected one.
        for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
            CommonDialog cd;
            QPrinter* shown = nullptr;
            cd.setRunner([&](QDialog& d) {
                // qobject_cast reads the printer only from a real page set-up dialog; if another
                // dialog ran, shown stays nullptr and the comparison fails.
                if (auto* setup = qobject_cast<QPageSetupDialog*>(&d)) shown = setup->printer();
                return answer;
            });
            QCOMPARE(cd.runPageSetupDialog(printer), answer == QDialog::Accepted);
            QCOMPARE(shown, &printer);
            QCOMPARE(cd.lastResult(), answer == QDialog::Accepted ? 1 : 0);
        }
    }

    // cutAtNull keeps only what comes before the first U+0000. Explicit lengths keep the zeros
    // inside the literals. A leading zero yields a null QString, and text without a zero is
    // returned unchanged.
    void textEndsAtTheFirstZeroCharacter() {
        const struct {
            QString text, trimmed;
        } cases[] = {
            {QString::fromUtf16(u"Bericht.txt\0\0\0", 14), QStringLiteral("Bericht.txt")},
            {QString::fromUtf16(u"a\0b", 3), QStringLiteral("a")},
            {QString::fromUtf16(u"\0tail", 5), QString()},
            {QStringLiteral("no zero"), QStringLiteral("no zero")},
            {QString(), QString()},
        };
        for (const auto& c : cases)
            QCOMPARE(CommonDialog::cutAtNull(c.text), c.trimmed);
    }

    void printDialogSetUp() {
        CommonDialog cd;
        bool seen = false, printToFile = true;
        int minPage = 0, maxPage = 0;
        // The runner only records the print dialog's settings and then rejects, so runPrintDialog
        // returns false and nothing is printed.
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
        QVERIFY(!cd.runPrintDialog(printer, r));
        QVERIFY(seen);
        // The expected set-up has printing to a file switched off and a page range from 1 to
        // 65535.
        QVERIFY(!printToFile);
        QCOMPARE(minPage, 1);
        QCOMPARE(maxPage, 65535);
        QCOMPARE(cd.lastResult(), 0);
    }

    void colourAndFontDialogs() {
        CommonDialog cd;
        // Before any dialog: the custom colours are the palette's sixteen colour roles.
        QCOMPARE(cd.customColor(0), QApplication::palette().color(QPalette::Active, QPalette::WindowText));
        QCOMPARE(cd.customColor(15), QApplication::palette().color(QPalette::Active, QPalette::LinkVisited));

        // A custom colour set before the dialog is offered in it; one out of range is ignored.
        cd.setCustomColor(3, Qt::red);
        // Index 16 is one past the sixteen slots, so it is ignored, and customColor(16) later
        // gives an invalid QColor.
        cd.setCustomColor(16, Qt::green);
        QColor offered;
        cd.setRunner([&](QDialog& d) {
            // Reading Qt's shared QColorDialog::customColor slot during the run proves the stored
            // colours were handed to the dialog before it ran.
            offered = QColorDialog::customColor(3);
            static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x12, 0x34, 0x56));
            d.accept();
            return d.result();
        });
        // The colour goes in and out by reference: it starts white and is replaced by the colour
        // the runner set.
        QColor c(Qt::white);
        QVERIFY(cd.chooseColour(c));
        QCOMPARE(c, QColor(0x12, 0x34, 0x56));
        QCOMPARE(offered, QColor(Qt::red));
        QCOMPARE(cd.customColor(3), QColor(Qt::red));
        QVERIFY(!cd.customColor(16).isValid());

        cd.setRunner([](QDialog& d) {
            QFont big(QStringLiteral("Sans"));
            big.setPointSize(72);
            static_cast<QFontDialog&>(d).setCurrentFont(big);
            d.accept();
            return d.result();
        });
        QFont f;
        // The runner picks 72 points. With 8 and 24 given as the last two arguments, the size is
        // expected back as 24, so the upper bound holds.
        QVERIFY(cd.chooseFont(f, nullptr, 8, 24));
        QCOMPARE(f.pointSize(), 24);
    }
};

// QTEST_MAIN creates the QApplication that widget dialogs need. The moc include supplies the
// Q_OBJECT code for a class declared in a source file.
QTEST_MAIN(CommonDialogTest)
#include "CommonDialogTest.moc"
