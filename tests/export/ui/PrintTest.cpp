// Printing into PDF files: the tree through its dialog and a list through the list bars' command,
// read back with pdftotext and pdfinfo: column titles on every page, row texts and sizes, page
// breaks, the zoom, the page range, a stopped print, a full disk and a link at the chosen name.
#include "export/ui/ListOutput.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/TreeSaveDialog.h"
#include "grid/ListRows.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "lists/ListColumns.h"
#include "scan/Pacer.h"
#include "support/ShownColumnKeys.h"
#include "support/SilentSink.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {

const std::vector<std::uint8_t> kAllColumns = showingAllBut(kFileListPane, {});
constexpr const char* kDates = "dd/MM/yyyy hh:nn:ss";

// Pumps at every step, running the progress text first; `after` sees the window as pumped.
class EveryStepPacer final : public Pacer {
public:
    std::function<void()> after;
    void pace() override { paceWith({}); }
    void paceWith(const std::function<void()>& beforePump) override {
        if (beforePump) beforePump();
        if (after) after();
    }
};

PrinterChoice intoPdf(const QString& path) {
    return [path](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        return true;
    };
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF (of one page), laid out as printed.
QString pdfText(const QString& pdf, int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

int pdfPages(const QString& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The right edge of the rightmost word of a PDF, in points.
double rightmostWord(const QString& pdf) {
    const QString boxes =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    double right = -1;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("xMax=\"([0-9.]+)\"")).globalMatch(boxes);
    while (it.hasNext())
        right = std::max(right, it.next().captured(1).toDouble());
    return right;
}

// The line of the text that holds `what`.
QString lineWith(const QString& text, const QString& what) {
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(what)) return line;
    return {};
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FileRow file(int i) {
    FileRow r;
    r.name = QStringLiteral("datei-%1.bin").arg(i, 3, 10, QLatin1Char('0')).toStdString();
    r.size = 1000 + i;
    r.type = "Ausführbare Programmdatei";
    r.writeTime = r.birthTime = r.accessTime = FileTime{1700000000 + i, 0, true};
    return r;
}

} // namespace

class PrintTest : public QObject {
    Q_OBJECT

    SilentSink m_sink;

private slots:
    void initTestCase() { setErrorSink(&m_sink); }
    void cleanupTestCase() { setErrorSink(nullptr); }

    void treePrintShowsTheChosenRowsWithTheirColumns() {
        // /daten (open): alpha (closed, with tiefer), beta, the own files.
        FolderTree tree;
        const NodeId root = tree.addRoot("/daten");
        const NodeId alpha = tree.addChild(root, "alpha");
        const NodeId deeper = tree.addChild(alpha, "tiefer");
        const NodeId beta = tree.addChild(root, "beta");
        const NodeId own = tree.addChild(root, "Dateien", FolderRowKind::OwnFiles);
        const struct {
            NodeId row;
            std::int64_t size, files, folders;
            double percent;
        } cells[] = {{root, 1234567, 12, 3, 100},
                     {alpha, 1000000, 10, 1, 81},
                     {deeper, 500, 1, 0, 0.04},
                     {beta, 234067, 1, 0, 18.96},
                     {own, 500, 1, 0, 0.04}};
        for (const auto& c : cells) {
            tree.setSizeAndFiles(c.row, c.size, c.files);
            tree.setFolders(c.row, c.folders);
            tree.setPercent(c.row, c.percent);
        }
        tree.setExpanded(root, true);
        FolderTreeModel model(tree, makeColumns(kTreePane));
        for (int position : {3, 4, 5})
            model.setColumnVisible(position, true);
        model.setShowPercentBars(true);

        TempTree dir;
        const QString pdf = QString::fromStdString(dir.path("baum.pdf"));
        EveryStepPacer pacer;
        QList<bool> busy;
        PrintDialog dialog(TreePrintSource{.model = model,
                                           .selectedRow = kNoNode,
                                           .font = QFont(),
                                           .indentation = 20,
                                           .pacer = &pacer,
                                           .busy = [&](bool on) { busy << on; }});
        QStringList captions;
        pacer.after = [&] {
            captions << dialog.windowTitle();
            QCOMPARE(busy, QList<bool>{true}); // the window is busy while the print works
        };
        dialog.setPrinterChoice(intoPdf(pdf));
        dialog.levelChoice(0)->setChecked(true); // every level: the print opens /daten and alpha
        QCOMPARE(dialog.printChosenRows(), GridPrinter::Result::Printed);

        QCOMPARE(dialog.expansions(), 2);
        QCOMPARE(busy, (QList<bool>{true, false}));
        QVERIFY(captions.contains(QStringLiteral("Drucken - Ordner werden aufgeklappt...(2)")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Drucken"));
        QVERIFY(!tree.node(alpha).expanded); // the tree itself stays as it was

        const QString text = pdfText(pdf);
        const QString titles = lineWith(text, QStringLiteral("Name"));
        for (const char* title : {"Größe (Bytes)", "Prozent", "Dateien", "Ordner"})
            QVERIFY2(titles.contains(QString::fromUtf8(title)), qPrintable(text));
        QVERIFY2(lineWith(text, QStringLiteral("/daten")).contains(QStringLiteral("1,234,567")),
                 qPrintable(text));
        QVERIFY(lineWith(text, QStringLiteral("alpha")).contains(QStringLiteral("1,000,000")));
        QVERIFY(lineWith(text, QStringLiteral("beta")).contains(QStringLiteral("234,067")));
        QVERIFY(text.contains(QStringLiteral("tiefer")));
        QVERIFY(lineWith(text, QStringLiteral("alpha")).contains(QStringLiteral("81%")));
        // Number columns end where their title ends: right-aligned under it.
        const int sizeEnd = titles.indexOf(QStringLiteral("Größe (Bytes)")) + 13;
        const QString alphaLine = lineWith(text, QStringLiteral("alpha"));
        QVERIFY2(std::abs(alphaLine.indexOf(QStringLiteral("1,000,000")) + 9 - sizeEnd) <= 1,
                 qPrintable(text));

        // The rows as the tree shows them: alpha stays closed.
        PrintDialog shown(TreePrintSource{
            .model = model, .selectedRow = kNoNode, .font = QFont(), .indentation = 20, .pacer = nullptr});
        shown.setPrinterChoice(intoPdf(pdf));
        QCOMPARE(shown.printChosenRows(), GridPrinter::Result::Printed);
        QCOMPARE(shown.expansions(), 0);
        const QString shownText = pdfText(pdf);
        QVERIFY(shownText.contains(QStringLiteral("alpha")));
        QVERIFY(!shownText.contains(QStringLiteral("tiefer")));

        // Cancel while it prints stops the print; the dialog then closes and no file is left.
        QFile::remove(pdf);
        EveryStepPacer stopping;
        PrintDialog cancelled(TreePrintSource{
            .model = model, .selectedRow = kNoNode, .font = QFont(), .indentation = 20, .pacer = &stopping});
        int steps = 0;
        stopping.after = [&] {
            // Five rows chosen, five measured, two printed.
            if (++steps == 12) cancelled.cancelButton()->click();
        };
        cancelled.setPrinterChoice(intoPdf(pdf));
        cancelled.levelChoice(0)->setChecked(true);
        QCOMPARE(cancelled.printChosenRows(), GridPrinter::Result::Stopped);
        QCOMPARE(steps, 12);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(pdf));
    }

    void longListBreaksPagesWithTitlesOnEach() {
        ListTable<FileRow> list;
        for (int i = 0; i < 300; ++i)
            list.add(file(i));
        ListTableRows rows(list);
        const ColumnSchema columns = makeColumns(kFileListPane, kAllColumns, kDates);
        TempTree dir;
        const QString pdf = QString::fromStdString(dir.path("liste.pdf"));
        int busy = 0;
        const GridPrinter::Result result = printList(
            rows, columns,
            {.font = QFont(), .busy = [&](bool on) { busy += on ? 1 : -1; }, .choosePrinter = intoPdf(pdf)});
        QCOMPARE(result, GridPrinter::Result::Printed);
        QCOMPARE(busy, 0);

        const int pages = pdfPages(pdf);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QString all;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("Dateiname")), qPrintable(QString::number(page)));
            all += text;
        }
        for (int i : {0, 150, 299}) {
            const QString name = QString::fromStdString(file(i).name);
            QCOMPARE(all.count(name), 1);
            QVERIFY(lineWith(all, name).contains(QString::number(1000 + i).insert(1, QLatin1Char(','))));
        }
        QVERIFY(pdfText(pdf, 1).contains(QStringLiteral("datei-000.bin")));
        QVERIFY(pdfText(pdf, pages).contains(QStringLiteral("datei-299.bin")));
        // All eight columns are wider than the page at 100 per cent: printed smaller, none is cut
        // off at the right margin (A4 is 595 points wide, the margin 10 mm).
        QVERIFY(all.contains(QStringLiteral("Erstellungsdatum")));
        const double right = rightmostWord(pdf);
        QVERIFY2(right > 400 && right < 595 - 28, qPrintable(QString::number(right)));
    }

    void zoomPageRangeAndStop() {
        ListTable<FileRow> list;
        for (int i = 0; i < 120; ++i)
            list.add(file(i));
        ListTableRows rows(list);
        const auto narrow = showingOnly(kFileListPane, {"size"}); // name and size: room for twice the zoom
        const ColumnSchema columns = makeColumns(kFileListPane, narrow, kDates);
        TempTree dir;
        const QString pdf = QString::fromStdString(dir.path("z.pdf"));
        const auto pagesAt = [&](int zoom, int from = 0, int to = 0) {
            QPrinter printer(QPrinter::HighResolution);
            intoPdf(pdf)(printer, nullptr);
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            GridPrinter job(rows, columns, {.font = QFont(), .zoom = zoom});
            const GridPrinter::Result r = job.print(printer);
            return r == GridPrinter::Result::Printed ? job.pagesPrinted() : -1;
        };
        const int normal = pagesAt(100);
        QVERIFY(normal >= 2);
        QVERIFY(pagesAt(200) >= 2 * normal - 1); // rows twice as high
        QVERIFY(pagesAt(0) >= 1);                // fitted to the page's width
        QCOMPARE(pagesAt(100, 2, 2), 1);
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Dateiname")));
        QVERIFY(!pdfText(pdf).contains(QStringLiteral("datei-000.bin"))); // page 2 only

        // Stopped while printing: the file printed before stays as it was, and nothing else is left.
        const QByteArray before = bytesOf(pdf);
        QPrinter printer(QPrinter::HighResolution);
        intoPdf(pdf)(printer, nullptr);
        GridPrinter job(rows, columns, {.font = QFont()});
        int steps = 0;
        job.setStep([&] { return ++steps < 130; }); // 120 rows measured, then 10 printed
        QCOMPARE(job.print(printer), GridPrinter::Result::Stopped);
        QCOMPARE(bytesOf(pdf), before);
        QCOMPARE(QDir(QString::fromStdString(dir.root()))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("z.pdf")});
    }

    // A full disk: the file printed before stays whole, nothing else is left, and a message says
    // why with the file's path (a PDF file is replaced only when the whole document was written).
    void aFullDiskKeepsTheOldFile() {
        SmallTmpfs disk(256 * 1024);
        if (!disk.mounted()) QSKIP(disk.why().c_str());
        ListTable<FileRow> list;
        for (int i = 0; i < 300; ++i)
            list.add(file(i));
        ListTableRows rows(list);
        const ColumnSchema columns = makeColumns(kFileListPane, kAllColumns, kDates);
        const QString pdf = QString::fromStdString(disk.path("liste.pdf"));
        ListTable<FileRow> one;
        one.add(file(7));
        QCOMPARE(printList(ListTableRows(one), columns, {.choosePrinter = intoPdf(pdf)}),
                 GridPrinter::Result::Printed);
        const QByteArray before = bytesOf(pdf);
        QVERIFY(before.startsWith("%PDF"));
        disk.fill();
        const std::vector<std::string> names = disk.names();

        QStringList messages;
        const GridPrinter::Result result = printList(
            rows, columns,
            {.choosePrinter = intoPdf(pdf), .showMessage = [&](const QString& m) { messages << m; }});
        QCOMPARE(result, GridPrinter::Result::Failed);
        QCOMPARE(bytesOf(pdf), before);
        QCOMPARE(disk.names(), names);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("No space left on device")) && messages[0].contains(pdf),
                 qPrintable(messages[0]));
    }

    // A link at the chosen name is treated as the export dialogs treat it: the file it leads to is
    // replaced (a new file, written whole before the rename), the link stays.
    void aLinkAtTheChosenNameIsTreatedAsTheExportsTreatIt() {
        FolderTree tree;
        const NodeId root = tree.addRoot("/daten");
        tree.setSizeAndFiles(root, 1234, 2);
        FolderTreeModel model(tree, makeColumns(kTreePane));
        ListTable<FileRow> list;
        list.add(file(1));
        const ColumnSchema listColumns = makeColumns(kFileListPane, kAllColumns, kDates);
        const struct {
            const char* how;
            std::function<bool(const QString& path)> write;
            const char* content; // what the target then starts with
        } roads[] = {
            {"tree export",
             [&](const QString& path) {
                 TreeSaveDialog save(
                     TreeExportSource{.tree = tree,
                                      .selectedRow = kNoNode,
                                      .format = {.sizeUnit = 0, .decimals = false, .separators = {}},
                                      .askFileName = {},
                                      .pace = {}});
                 return save.save(path.toStdString(), -1, -1).written();
             },
             "\"Pfad\""},
            {"tree print",
             [&](const QString& path) {
                 PrintDialog print(TreePrintSource{.model = model,
                                                   .selectedRow = kNoNode,
                                                   .font = QFont(),
                                                   .indentation = 20,
                                                   .pacer = nullptr});
                 print.setPrinterChoice(intoPdf(path));
                 return print.printChosenRows() == GridPrinter::Result::Printed;
             },
             "%PDF"},
            {"list print",
             [&](const QString& path) {
                 return printList(ListTableRows(list), listColumns, {.choosePrinter = intoPdf(path)}) ==
                        GridPrinter::Result::Printed;
             },
             "%PDF"},
        };
        for (const auto& road : roads) {
            TempTree t;
            t.writeText("elsewhere/target.pdf", "the old file");
            t.symlink("elsewhere/target.pdf", "chosen.pdf");
            struct stat old {};
            QCOMPARE(::stat(t.path("elsewhere/target.pdf").c_str(), &old), 0);
            QVERIFY2(road.write(QString::fromStdString(t.path("chosen.pdf"))), road.how);
            struct stat link {
            }, now{};
            QVERIFY(::lstat(t.path("chosen.pdf").c_str(), &link) == 0 && S_ISLNK(link.st_mode));
            QVERIFY(::stat(t.path("elsewhere/target.pdf").c_str(), &now) == 0);
            QVERIFY2(now.st_ino != old.st_ino, road.how); // replaced, not written over in place
            QVERIFY2(t.read("elsewhere/target.pdf").starts_with(road.content), road.how);
            QCOMPARE(QDir(QString::fromStdString(t.path("elsewhere")))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("target.pdf")});
        }
    }
};

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
