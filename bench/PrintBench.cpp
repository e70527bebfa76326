// Prints a large folder tree into a PDF file offscreen, as the tree's print dialog does with every
// level opened: the rows chosen over the tree, measured, and painted page by page, indented, with
// their percent bars. Reports the time of each step, the pages, the file's size, and the longest time
// between two steps of the loops (where the window's pacer may pump): the print stays responsive
// when that stays well under the pacer's interval. Then prints again and stops half-way, reporting
// how many steps ran after the stop was asked.
//
//   quolmar_print_bench [--folders N (default 1000)] [--per-folder N (default 100)] [--pdf FILE]
#include "export/TreePrintRows.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridPrinter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int folders = 1000, perFolder = 100;
    QString pdf = QStringLiteral("/tmp/quolmar-print-bench.pdf");
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--folders")) folders = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--per-folder")) perFolder = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--pdf")) pdf = QString::fromLocal8Bit(argv[i + 1]);
    }

    FolderTree tree;
    const NodeId root = tree.addRoot("/bench");
    tree.setSizeAndFiles(root, std::int64_t(folders) * perFolder * 10000, folders * perFolder);
    tree.setPercent(root, 100);
    for (int i = 0; i < folders; ++i) {
        const NodeId f = tree.addChild(root, "folder number " + std::to_string(i));
        tree.setSizeAndFiles(f, 1000000 + i, perFolder);
        tree.setFolders(f, perFolder);
        tree.setPercent(f, 100.0 / folders);
        for (int j = 0; j < perFolder; ++j) {
            const NodeId g = tree.addChild(f, "subfolder " + std::to_string(j));
            tree.setSizeAndFiles(g, 10000 + j, 1);
            tree.setPercent(g, 100.0 * j / perFolder);
        }
    }
    FolderTreeModel model(tree, makeTreeColumns());
    model.setShowPercentBars(true);

    QElapsedTimer clock;
    qint64 longest = 0;
    long steps = 0;
    QElapsedTimer gap;
    const auto step = [&] {
        longest = std::max(longest, gap.restart());
        ++steps;
        return true;
    };

    clock.start();
    gap.start();
    TreePrintRows rows(tree, kNoNode, 999);
    rows.collect([&](int) { return step(); });
    const qint64 chosen = clock.elapsed();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    GridPrintLook look;
    look.indentation = 20;
    look.icon = [&](std::size_t r) { return model.rowIcon(rows.node(r), rows.opened(r)); };
    look.percentBar = [&](std::size_t r) { return int(std::floor(tree.node(rows.node(r)).percent)); };
    GridPrinter job(rows, model.columns(), look);
    job.setStep(step);
    clock.restart();
    const GridPrinter::Result result = job.print(printer);
    const qint64 printed = clock.elapsed();
    longest = std::max(longest, gap.elapsed()); // the file's end

    std::printf("%zu rows, %d rows opened: chosen in %lld ms\n", rows.rowCount(), rows.expansions(),
                static_cast<long long>(chosen));
    std::printf("printed %s: %d pages in %lld ms (%.0f rows/s), %.1f MB\n",
                result == GridPrinter::Result::Printed ? "whole" : "NOT", job.pagesPrinted(),
                static_cast<long long>(printed), rows.rowCount() * 1000.0 / std::max<qint64>(1, printed),
                QFileInfo(pdf).size() / 1048576.0);
    std::printf("longest time between two steps: %lld ms over %ld steps\n", static_cast<long long>(longest),
                steps);

    // Stopped half-way through the pages.
    long afterStop = 0, count = 0;
    const long half = static_cast<long>(rows.rowCount() + rows.rowCount() / 2);
    GridPrinter stopped(rows, model.columns(), look);
    stopped.setStep([&] {
        if (++count > half) ++afterStop;
        return count <= half;
    });
    QPrinter again(QPrinter::HighResolution);
    again.setOutputFormat(QPrinter::PdfFormat);
    again.setOutputFileName(pdf + QStringLiteral(".stopped"));
    const bool stoppedOk = stopped.print(again) == GridPrinter::Result::Stopped;
    std::printf("stop half-way: %s, %ld steps after the stop, file %s\n",
                stoppedOk ? "stopped" : "NOT stopped", afterStop - 1,
                QFileInfo::exists(again.outputFileName()) ? "LEFT BEHIND" : "removed");
    return result == GridPrinter::Result::Printed && stoppedOk ? 0 : 1;
}
