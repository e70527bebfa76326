// The export and print dialogs: their controls as they open, the format's delimiter rule, the
// number boxes, and the files they write through the save dialog.
#include "export/ui/ListSaveDialog.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/TreeSaveDialog.h"
#include "grid/ListRows.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "lists/ListColumns.h"
#include "support/ShownColumnKeys.h"
#include "support/SilentSink.h"
#include "support/TempTree.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Every column of the file list pane, with none left out.
const std::vector<std::uint8_t> kAllColumns = showingAllBut(kFileListPane, {});
constexpr const char* kDates = "dd/MM/yyyy hh:nn:ss";

// A file that is missing or cannot be read gives an empty string, so the comparisons fail instead
// of the test stopping.
QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// /data (open) with "a" and its own files.
struct Tree {
    FolderTree tree;
    NodeId root, a;
    Tree() {
        root = tree.addRoot("/data");
        tree.setSizeAndFiles(root, 3000, 3);
        tree.setFolders(root, 1);
        a = tree.addChild(root, "a");
        tree.setSizeAndFiles(a, 2000, 2);
        const NodeId own = tree.addChild(root, "Dateien", FolderRowKind::OwnFiles);
        tree.setSizeAndFiles(own, 1000, 1);
        tree.setExpanded(root, true);
    }
};

// Sizes in bytes without decimals and with default separators; in TXT these group 2000 as 2,000.
TreeExportSource exportSource(const FolderTree& tree, NodeId selected = kNoNode) {
    return {.tree = tree,
            .selectedRow = selected,
            .format = {.sizeUnit = 0, .decimals = false, .separators = {}},
            .askFileName = {},
            .pace = {}};
}

TreePrintSource printSource(const FolderTreeModel& model, NodeId selected = kNoNode) {
    return {.model = model, .selectedRow = selected, .font = QFont(), .indentation = 20, .pacer = nullptr};
}

// A save dialog that picks this name in this folder.
CommonDialog::Runner choose(const QString& folder, const QString& name) {
    return [folder, name](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(folder);
        fd.selectFile(name);
        d.accept();
        return d.result();
    };
}

} // namespace

class ExportDialogsTest : public QObject {
    Q_OBJECT

    SilentSink m_sink;

private slots:
    // Sends error reports into m_sink for the whole run. cleanupTestCase clears the pointer before
    // m_sink is destroyed along with this object.
    void initTestCase() { setErrorSink(&m_sink); }
    void cleanupTestCase() { setErrorSink(nullptr); }

    void treeDialogsOpenWithTheirDefaults() {
        Tree t;
        FolderTreeModel model(t.tree, makeColumns(kTreePane));
        TreeSaveDialog save(exportSource(t.tree));
        PrintDialog print(printSource(model));

        QCOMPARE(save.windowTitle(), QStringLiteral("Speichern"));
        QCOMPARE(print.windowTitle(), QStringLiteral("Drucken"));
        // folderChoice(0) is all folders, levelChoice(2) is the current view and levelChoice(0) is
        // all levels. The count box opens at 3 and the zoom at 100.
        for (QRadioButton* all : {save.folderChoice(0), print.folderChoice(0)}) {
            QVERIFY(all->isChecked());
            QCOMPARE(all->text(), QStringLiteral("Alle Ordner"));
        }
        // Without a selected row the selected folder cannot be chosen.
        QVERIFY(!save.folderChoice(1)->isEnabled());
        QVERIFY(!print.folderChoice(1)->isEnabled());
        QVERIFY(save.levelChoice(2)->isChecked());
        QVERIFY(print.levelChoice(2)->isChecked());
        QCOMPARE(save.levelChoice(2)->text(), QStringLiteral("Aktuelle Ordneransicht"));
        QCOMPARE(print.levelChoice(0)->text(), QStringLiteral("Alle Ordnerebenen"));
        QCOMPARE(save.levelsBox()->text(), QStringLiteral("3"));
        QCOMPARE(print.levelsBox()->text(), QStringLiteral("3"));
        QCOMPARE(print.zoomBox()->text(), QStringLiteral("100"));
        QCOMPARE(print.okButton()->text(), QStringLiteral("Drucken"));
        QCOMPARE(print.cancelButton()->text(), QStringLiteral("Abbrechen"));
        // TXT opens with Tab, which is index 2 of the four delimiters; index 3 is the space.
        QCOMPARE(save.formatBox()->currentText(), QStringLiteral("TXT"));
        QCOMPARE(save.delimiterBox()->currentText(), QStringLiteral("Tabulator"));
        QCOMPARE(save.delimiterBox()->count(), 4);
        QCOMPARE(save.delimiterBox()->itemText(3), QStringLiteral("Leerzeichen"));
        // Every caption carries its text number for the other languages.
        QCOMPARE(save.findChild<QLabel*>(QStringLiteral("lblFormat"))->property("tag").toString(),
                 QStringLiteral("3647T-"));
        QCOMPARE(print.folderChoice(1)->property("tag").toString(), QStringLiteral("3708T-"));

        // A selected row enables the selected-folder choice in both dialogs.
        QVERIFY(TreeSaveDialog(exportSource(t.tree, t.a)).folderChoice(1)->isEnabled());
        QVERIFY(PrintDialog(printSource(model, t.a)).folderChoice(1)->isEnabled());
    }

    void formatChoosesTheDelimiter() {
        Tree t;
        ListTable<FileRow> list;
        ListTableRows rows(list);
        const ColumnSchema columns = makeColumns(kFileListPane, kAllColumns, kDates);
        TreeSaveDialog save(exportSource(t.tree));
        ListSaveDialog saveFiles(rows, columns);
        QCOMPARE(saveFiles.windowTitle(), QStringLiteral("Speichern"));
        for (auto [format, delimiter] : {std::pair{save.formatBox(), save.delimiterBox()},
                                         std::pair{saveFiles.formatBox(), saveFiles.delimiterBox()}}) {
            // Both save dialogs start on TXT with Tab. Choosing a format sets its delimiter, and
            // choosing a delimiter leaves the format unchanged.
            QCOMPARE(format->currentIndex(), 0);
            QCOMPARE(delimiter->currentIndex(), 2);
            format->setCurrentIndex(1); // CSV: semicolon
            QCOMPARE(delimiter->currentIndex(), 1);
            delimiter->setCurrentIndex(3); // free to choose afterwards
            QCOMPARE(format->currentIndex(), 1);
            format->setCurrentIndex(0); // TXT: Tab
            QCOMPARE(delimiter->currentIndex(), 2);
        }
    }

    void numberBoxesTakeDigitsOnly() {
        Tree t;
        FolderTreeModel model(t.tree, makeColumns(kTreePane));
        PrintDialog print(printSource(model));
        print.levelsBox()->clear();
        // Non-digits are dropped and the box holds three digits, so the digits 1, 2, 3 and 4 typed
        // among other keys leave 123.
        QTest::keyClicks(print.levelsBox(), QStringLiteral("a1-2 x34"));
        QCOMPARE(print.levelsBox()->text(), QStringLiteral("123"));
        QVERIFY(print.levelChoice(1)->isChecked()); // typing a count chooses it
        print.levelsBox()->clear();
        QVERIFY(!print.okButton()->isEnabled()); // a count needs a number
        print.levelChoice(0)->setChecked(true);
        QVERIFY(print.okButton()->isEnabled());

        const struct {
            const char* typed;
            int zoom;
        } zooms[] = {{"150", 150}, {"0", 0}, {"", 100}, {"12345", 1234}, {"7x5", 75}};
        for (const auto& z : zooms) {
            print.zoomBox()->clear();
            QTest::keyClicks(print.zoomBox(), QString::fromLatin1(z.typed));
            QCOMPARE(print.zoom(), z.zoom);
        }
    }

    void treeExportWritesTheChosenFile() {
        Tree t;
        TempTree dir;
        const TreeExportSource source = exportSource(t.tree, t.a);

        // CSV preselects the CSV filter: a name typed without extension gets ".csv".
        TreeSaveDialog save(source);
        save.formatBox()->setCurrentIndex(1);
        save.levelChoice(0)->setChecked(true);
        save.commonDialog().setRunner(choose(QString::fromStdString(dir.root()), QStringLiteral("baum")));
        // An empty name with -1 and -1 keeps the dialog's choices and asks for a name through the
        // runner. The whole tree is written, even though a row is selected, because the
        // selected-folder choice is not made.
        QVERIFY(save.save("", -1, -1).written());
        QCOMPARE(save.result(), int(QDialog::Accepted));
        QCOMPARE(read(QString::fromStdString(dir.path("baum.csv"))),
                 QStringLiteral("\"Pfad\";\"Größe (Bytes)\";\"Dateien\";\"Ordner\"\r\n"
                                "\"/data\";\"3000\";3;1\r\n"
                                "\"/data/a\";\"2000\";2;0\r\n"
                                "\"/data/[Dateien]\";\"1000\";1;0\r\n"));

        // A failure is told, and the buttons work again.
        TreeSaveDialog failing(source);
        QStringList messages;
        // Collects the failure message; exactly one arrives for one failed save.
        failing.setMessageHandler([&](const QString& text) { messages << text; });
        const std::string missing = dir.path("no/such/x.txt");
        QCOMPARE(failing.save(missing, -1, -1).status, ExportStatus::Failed);
        QCOMPARE(messages.size(), 1);
        QVERIFY(failing.okButton()->isEnabled());

        // The selected folder alone, its name given: the file name decides the format.
        TreeSaveDialog again(source);
        again.folderChoice(1)->setChecked(true);
        // With the name given no dialog runs. The .txt name gives TXT, the dialog's Tab is kept,
        // and the path starts at the selected row's name. The 2000 bytes show as 2,000, padded to
        // the 13 characters of the title.
        QVERIFY(again.save(dir.path("a.txt"), -1, -1).written());
        QCOMPARE(read(QString::fromStdString(dir.path("a.txt"))),
                 QStringLiteral("Größe (Bytes)\tDateien\tOrdner\tPfad\r\n"
                                "        2,000\t      2\t     0\ta\r\n"));
    }

    void listExportWritesTheChosenFormat() {
        TempTree dir;
        ListTable<FileRow> list;
        FileRow r;
        r.name = "x.bin";
        r.size = 5;
        list.add(r);
        // Only size and ext are chosen, yet the written file also starts with the name column,
        // Dateiname.
        const auto shown = showingOnly(kFileListPane, {"size", "ext"});
        const ColumnSchema columns = makeColumns(kFileListPane, shown, kDates);
        ListTableRows rows(list);

        // CSV chosen, a name ending in ".txt" typed: CSV goes into it.
        ListSaveDialog csv(rows, columns);
        csv.formatBox()->setCurrentIndex(1);
        csv.commonDialog().setRunner(choose(QString::fromStdString(dir.root()), QStringLiteral("liste.txt")));
        // Here the format box decides, so CSV goes into liste.txt. The extension of x.bin is
        // written in capitals as BIN.
        QVERIFY(csv.save().written());
        QCOMPARE(read(QString::fromStdString(dir.path("liste.txt"))),
                 QStringLiteral("\"Dateiname\";\"Größe (Bytes)\";\"Endung\"\r\n\"x.bin\";\"5\";\"BIN\"\r\n"));

        // Cancelled: nothing written, the dialog closes.
        ListSaveDialog cancelled(rows, columns);
        // A rejected runner counts as a cancelled save. The status is NoFileName, and only
        // liste.txt stays in the folder.
        cancelled.commonDialog().setRunner([](QDialog&) { return int(QDialog::Rejected); });
        QCOMPARE(cancelled.save().status, ExportStatus::NoFileName);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QCOMPARE(QDir(QString::fromStdString(dir.root())).entryList(QDir::Files).size(), 1);
    }
};

QTEST_MAIN(ExportDialogsTest)
#include "ExportDialogsTest.moc"
