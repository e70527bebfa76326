#pragma once
// What the export and print dialogs share: controls with their designed German caption and their
// text numbers for TranslateForm, number boxes that take only digits, the format and delimiter
// boxes of the export dialogs, the save dialog of an export, and the choice of a printer.
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class CommonDialog;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPrinter;

// A control named for its design name, with its German caption and its tag ("3709T-": caption
// 3709, tooltip as designed).
template <class W> W* designedControl(W* w, const char* name, const char* german, const char* tag) {
    w->setObjectName(QString::fromLatin1(name));
    if (german) w->setText(QString::fromUtf8(german));
    w->setProperty("tag", QString::fromLatin1(tag));
    return w;
}

// A box that takes at most maxLength digits: every other key and pasted text is dropped.
QLineEdit* digitsBox(const char* name, const QString& text, int maxLength);

// The file format and the delimiter of the export dialogs: cboFormat ("TXT", "CSV") and
// cboDelimiter (Komma, Semikolon, Tabulator, Leerzeichen) with their labels, in a grid of two rows.
// Choosing TXT selects the Tab, CSV the semicolon.
class ExportFormatBoxes {
public:
    // Adds the labels and boxes to the grid from row `row` on.
    ExportFormatBoxes(QGridLayout& grid, int row);
    // The dialog's load: both boxes filled (after TranslateForm), Tab and TXT selected.
    void load();

    QComboBox* cboFormat() const { return m_format; }
    QComboBox* cboDelimiter() const { return m_delimiter; }
    bool txtFormat() const;
    int delimiterIndex() const;

private:
    QComboBox* m_format;
    QComboBox* m_delimiter;
};

// The save dialog of an export: the TXT or the CSV filter and extension, the question before a
// file is replaced. The chosen path, "" when cancelled.
std::string askExportFileName(CommonDialog& dialog, bool txt, QWidget* owner);

// Chooses the printer (or a PDF file) for a print; false when cancelled. The default is the print
// dialog; tests set up a PDF file instead.
using PrinterChoice = std::function<bool(QPrinter& printer, QWidget* owner)>;
bool choosePrinterByDialog(QPrinter& printer, QWidget* owner);
