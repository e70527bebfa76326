// The export and print dialogs: their controls as they open, the format's delimiter rule, the
// number boxes, and the files they write through the save dialog.
#include "export/ui/ListSaveDialog.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/SaveDialog.h"
#include "grid/ListRows.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "lists/ListColumns.h"
#include "support/SilentSink.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const std::uint8_t kAllColumns[] = {1, 1, 1, 1, 1, 1, 1};
constexpr const char* kDates = "dd/MM/yyyy hh:nn:ss";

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
    void initTestCase() { setErrorSink(&m_sink); }
    void cleanupTestCase() { setErrorSink(nullptr); }

    void treeDialogsOpenWithTheirDefaults() {
        Tree t;
        FolderTreeModel model(t.tree, makeColumns(kTreePane));
        frmSave save(exportSource(t.tree));
        frmPrint print(printSource(model));

        QCOMPARE(save.windowTitle(), QStringLiteral("Speichern"));
        QCOMPARE(print.windowTitle(), QStringLiteral("Drucken"));
        for (QRadioButton* all : {save.optWasSpeichern(0), print.optWasDrucken(0)}) {
            QVERIFY(all->isChecked());
            QCOMPARE(all->text(), QStringLiteral("Alle Ordner"));
        }
        // Without a selected row the selected folder cannot be chosen.
        QVERIFY(!save.optWasSpeichern(1)->isEnabled());
        QVERIFY(!print.optWasDrucken(1)->isEnabled());
        QVERIFY(save.optLevels(2)->isChecked());
        QVERIFY(print.optLevels(2)->isChecked());
        QCOMPARE(save.optLevels(2)->text(), QStringLiteral("Aktuelle Ordneransicht"));
        QCOMPARE(print.optLevels(0)->text(), QStringLiteral("Alle Ordnerebenen"));
        QCOMPARE(save.txtLevels()->text(), QStringLiteral("3"));
        QCOMPARE(print.txtLevels()->text(), QStringLiteral("3"));
        QCOMPARE(print.txtZoom()->text(), QStringLiteral("100"));
        QCOMPARE(print.OKButton()->text(), QStringLiteral("Drucken"));
        QCOMPARE(print.CancelButton()->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(save.cboFormat()->currentText(), QStringLiteral("TXT"));
        QCOMPARE(save.cboDelimiter()->currentText(), QStringLiteral("Tabulator"));
        QCOMPARE(save.cboDelimiter()->count(), 4);
        QCOMPARE(save.cboDelimiter()->itemText(3), QStringLiteral("Leerzeichen"));
        // Every caption carries its text number for the other languages.
        QCOMPARE(save.findChild<QLabel*>(QStringLiteral("lblFormat"))->property("tag").toString(),
                 QStringLiteral("3647T-"));
        QCOMPARE(print.optWasDrucken(1)->property("tag").toString(), QStringLiteral("3708T-"));

        QVERIFY(frmSave(exportSource(t.tree, t.a)).optWasSpeichern(1)->isEnabled());
        QVERIFY(frmPrint(printSource(model, t.a)).optWasDrucken(1)->isEnabled());
    }

    void formatChoosesTheDelimiter() {
        Tree t;
        ListTable<FileRow> list;
        ListTableRows rows(list);
        const ColumnSchema columns = makeColumns(kFileListPane, kAllColumns, kDates);
        frmSave save(exportSource(t.tree));
        frmSaveFiles saveFiles(rows, columns);
        QCOMPARE(saveFiles.windowTitle(), QStringLiteral("Speichern"));
        for (auto [format, delimiter] : {std::pair{save.cboFormat(), save.cboDelimiter()},
                                         std::pair{saveFiles.cboFormat(), saveFiles.cboDelimiter()}}) {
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
        frmPrint print(printSource(model));
        print.txtLevels()->clear();
        QTest::keyClicks(print.txtLevels(), QStringLiteral("a1-2 x34"));
        QCOMPARE(print.txtLevels()->text(), QStringLiteral("123"));
        QVERIFY(print.optLevels(1)->isChecked()); // typing a count chooses it
        print.txtLevels()->clear();
        QVERIFY(!print.OKButton()->isEnabled()); // a count needs a number
        print.optLevels(0)->setChecked(true);
        QVERIFY(print.OKButton()->isEnabled());

        const struct {
            const char* typed;
            int zoom;
        } zooms[] = {{"150", 150}, {"0", 0}, {"", 100}, {"12345", 1234}, {"7x5", 75}};
        for (const auto& z : zooms) {
            print.txtZoom()->clear();
            QTest::keyClicks(print.txtZoom(), QString::fromLatin1(z.typed));
            QCOMPARE(print.zoom(), z.zoom);
        }
    }

    void treeExportWritesTheChosenFile() {
        Tree t;
        QTemporaryDir dir;
        const TreeExportSource source = exportSource(t.tree, t.a);

        // CSV preselects the CSV filter: a name typed without extension gets ".csv".
        frmSave save(source);
        save.cboFormat()->setCurrentIndex(1);
        save.optLevels(0)->setChecked(true);
        save.commonDialog().setRunner(choose(dir.path(), QStringLiteral("baum")));
        QVERIFY(save.SPEICHERN("", -1, -1).written());
        QCOMPARE(save.result(), int(QDialog::Accepted));
        QCOMPARE(read(dir.filePath(QStringLiteral("baum.csv"))),
                 QStringLiteral("\"Pfad\";\"Größe (Bytes)\";\"Dateien\";\"Ordner\"\r\n"
                                "\"/data\";\"3000\";3;1\r\n"
                                "\"/data/a\";\"2000\";2;0\r\n"
                                "\"/data/[Dateien]\";\"1000\";1;0\r\n"));

        // A failure is told, and the buttons work again.
        frmSave failing(source);
        QStringList messages;
        failing.setMessageHandler([&](const QString& text) { messages << text; });
        const std::string missing = dir.filePath(QStringLiteral("no/such/x.txt")).toStdString();
        QCOMPARE(failing.SPEICHERN(missing, -1, -1).status, ExportStatus::Failed);
        QCOMPARE(messages.size(), 1);
        QVERIFY(failing.OKButton()->isEnabled());

        // The selected folder alone, its name given: the file name decides the format.
        frmSave again(source);
        again.optWasSpeichern(1)->setChecked(true);
        QVERIFY(again.SPEICHERN(dir.filePath(QStringLiteral("a.txt")).toStdString(), -1, -1).written());
        QCOMPARE(read(dir.filePath(QStringLiteral("a.txt"))),
                 QStringLiteral("Größe (Bytes)\tDateien\tOrdner\tPfad\r\n"
                                "        2,000\t      2\t     0\ta\r\n"));
    }

    void listExportWritesTheChosenFormat() {
        QTemporaryDir dir;
        ListTable<FileRow> list;
        FileRow r;
        r.name = "x.bin";
        r.size = 5;
        list.add(r);
        const std::uint8_t shown[] = {1, 1, 0, 0, 0, 0, 0};
        const ColumnSchema columns = makeColumns(kFileListPane, shown, kDates);
        ListTableRows rows(list);

        // CSV chosen, a name ending in ".txt" typed: CSV goes into it.
        frmSaveFiles csv(rows, columns);
        csv.cboFormat()->setCurrentIndex(1);
        csv.commonDialog().setRunner(choose(dir.path(), QStringLiteral("liste.txt")));
        QVERIFY(csv.SPEICHERN().written());
        QCOMPARE(read(dir.filePath(QStringLiteral("liste.txt"))),
                 QStringLiteral("\"Dateiname\";\"Größe (Bytes)\";\"Endung\"\r\n\"x.bin\";\"5\";\"BIN\"\r\n"));

        // Cancelled: nothing written, the dialog closes.
        frmSaveFiles cancelled(rows, columns);
        cancelled.commonDialog().setRunner([](QDialog&) { return int(QDialog::Rejected); });
        QCOMPARE(cancelled.SPEICHERN().status, ExportStatus::NoFileName);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_MAIN(ExportDialogsTest)
#include "ExportDialogsTest.moc"
