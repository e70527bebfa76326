/*
 * Saves or prints a list as its grid shows it, each inside trap so an error is reported under its
 * routine name. Both do nothing for a list without rows. printList lets setup.choosePrinter pick
 * the printer, then builds a GridPrinter at zoom 100 whose step paces the window and reports
 * whether Stop was used. Around the print it sets the window busy and clears the stop status,
 * undoing both on the way out. It hands the outcome to endOfPrint, which shows messages through
 * setup.showMessage or a warning box.
 */
#include "export/ui/ListOutput.h"

#include "export/ui/ListSaveDialog.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/settings/Translation.h"
#include "grid/ui/RedrawPause.h"
#include "scan/Pacer.h"
#include "scan/StopStatus.h"

#include <QMessageBox>
#include <QPrinter>

void saveList(const GridRows& rows, const ColumnSchema& columns, QWidget* parent) {
    trap({.routine = "Save_Files", .module = "frmMain"}, [&] {
        if (rows.rowCount() == 0) return;
        ListSaveDialog dialog(rows, columns, parent);
        dialog.exec();
    });
}

GridPrinter::Result printList(const GridRows& rows, const ColumnSchema& columns,
                              const ListPrintSetup& setup) {
    return trap({.routine = "Print_Files", .module = "frmMain"}, GridPrinter::Result::Failed, [&] {
        // An empty list counts as Stopped rather than Failed. Failed is the result trap gives back
        // when the body fails.
        if (rows.rowCount() == 0) return GridPrinter::Result::Stopped;
        QPrinter printer(QPrinter::HighResolution);
        // A missing printer chooser is treated like a cancelled print dialog.
        if (!setup.choosePrinter || !setup.choosePrinter(printer, setup.parent))
            return GridPrinter::Result::Stopped;

        GridPrintLook look;
        look.font = setup.font;
        look.zoom = 100;
        GridPrinter job(rows, columns, std::move(look));
        // Called by the job as it prints: it paces the window when there is a pacer and returns
        // false once a stop is requested. This is how Stop ends the print.
        job.setStep([&] {
            if (setup.pacer) setup.pacer->pace();
            return !stopRequested();
        });
        // Cleared before the print so that a Stop left over from earlier work does not end this
        // one at its first step.
        stopStatus() = StopNone;
        if (setup.busy) setup.busy(true);
        // Runs whenever the lambda is left, on a normal return as well. It ends the busy state and
        // clears the stop status again.
        const ScopeExit idle([&] {
            if (setup.busy) setup.busy(false);
            stopStatus() = StopNone;
        });
        // Declared after idle, so the busy pointer ends before idle runs.
        RedrawPause wait(RedrawPause::BusyPointer);
        const auto show = [&](const QString& text) {
            if (setup.showMessage)
                setup.showMessage(text);
            else
                QMessageBox::warning(setup.parent, QString::fromStdString(TL(3619, "Drucken")), text);
        };
        return endOfPrint(job, job.print(printer), show);
    });
}
