#pragma once
// The save and print commands of the four list bars. Each takes the list as its grid shows it: the
// rows (ListTableRows over the list's table) and the grid model's current columns (units, date
// format, visibility). Nothing happens for a list without rows.
//
//   ListTableRows rows(list);
//   saveList(rows, model.columns(), &view);
//   printList(rows, model.columns(), {.parent = &view, .font = view.font(), .pacer = pacer});
#include "export/ui/ExportDialogParts.h"
#include "grid/ColumnSchema.h"
#include "grid/GridRows.h"
#include "grid/ui/GridPrinter.h"

#include <QFont>
#include <functional>

class Pacer;
class QWidget;

// Opens the list export dialog (ListSaveDialog) modally.
void saveList(const GridRows& rows, const ColumnSchema& columns, QWidget* parent);

struct ListPrintSetup {
    QWidget* parent = nullptr;
    QFont font{};           // the list's
    Pacer* pacer = nullptr; // the window's: keeps it alive while a long list prints
    // The window's busy state around the print, with Stop usable: Stop ends the print.
    std::function<void(bool busy)> busy{};
    PrinterChoice choosePrinter = choosePrinterByDialog;
    // Shows why a PDF file could not be written; empty: a warning box over parent.
    std::function<void(const QString&)> showMessage{};
};

// Prints the list at 100 per cent on the printer chosen in the print dialog (or into a PDF file).
// Stopped when the print dialog was cancelled or Stop was used; Failed when the printer failed (an
// error report) or the PDF file could not be written (the message says why).
GridPrinter::Result printList(const GridRows& rows, const ColumnSchema& columns, const ListPrintSetup& setup);
