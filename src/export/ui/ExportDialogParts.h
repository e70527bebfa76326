#pragma once
// What the export and print dialogs share: controls with their designed German caption and their
// text numbers for translateWindow, number boxes that take only digits, the format and delimiter
// boxes and the tree choices of the dialogs, their buttons, the save dialog and the end of an
// export, the choice of a printer and the end of a print.
#include "export/ExportText.h"
#include "grid/ui/GridPrinter.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class CommonDialog;
class QDialog;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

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

// The file format and the delimiter of the export dialogs: formatBox ("TXT", "CSV") and
// delimiterBox (Komma, Semikolon, Tabulator, Leerzeichen) with their labels, in a grid of two rows.
// Choosing TXT selects the Tab, CSV the semicolon.
class ExportFormatBoxes {
public:
    // Adds the labels and boxes to the grid from row `row` on.
    ExportFormatBoxes(QGridLayout& grid, int row);
    // The dialog's load: both boxes filled (after translateWindow), Tab and TXT selected.
    void load();

    QComboBox* formatBox() const { return m_format; }
    QComboBox* delimiterBox() const { return m_delimiter; }
    bool txtFormat() const;
    int delimiterIndex() const;

private:
    QComboBox* m_format;
    QComboBox* m_delimiter;
};

// The design names, German captions and tags of the tree dialogs' two choices.
struct TreeChoiceCaptions {
    const char* whatName; // the option buttons' design name: "optWasSpeichern", "optWasDrucken"
    const char *whatLabel, *whatLabelTag;
    const char *allTag, *selectedTag;
    const char *levelsLabel, *levelsLabelTag;
    const char *allLevelsTag, *levelsUnitTag, *currentViewTag;
};

// The tree dialogs' two choices, added to a layout: all folders or the selected one (in the frame
// whatFrame), and all levels, a number of levels (the box levelsBox, "3") or the view as it is,
// which is chosen. Typing a number chooses the count.
class TreeChoiceBoxes {
public:
    TreeChoiceBoxes(QBoxLayout& layout, const TreeChoiceCaptions& captions, QObject* owner);

    QRadioButton* what[2];
    QRadioButton* levels[3];
    QLineEdit* levelsBox;
    QButtonGroup* levelGroup;
    // False while the count is chosen and its box is empty.
    bool levelsGiven() const;
};

// OK and Cancel at the right end of a row added to the layout; OK is the default button.
struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
};
DialogButtons addDialogButtons(QBoxLayout& layout, const char* okGerman, const char* okTag,
                               const char* cancelTag);

// The end of an export dialog's work: a failure's reason shown, the dialog closed (accepted when
// the file was written). Returns the result.
ExportResult closeAfterExport(QDialog& dialog, const ExportResult& result,
                              const std::function<void(const QString&)>& showMessage);

// The save dialog of an export: the TXT or the CSV filter and extension, the question before a
// file is replaced. The chosen path, "" when cancelled.
std::string askExportFileName(CommonDialog& dialog, bool txt, QWidget* owner);

// The end of a print: a PDF file that could not be written is shown with its reason (the file is
// then as it was); any other failure throws, for the routine's trap to report.
GridPrinter::Result endOfPrint(const GridPrinter& job, GridPrinter::Result result,
                               const std::function<void(const QString&)>& showMessage);

// Chooses the printer (or a PDF file) for a print; false when cancelled. The default is the print
// dialog; tests set up a PDF file instead.
using PrinterChoice = std::function<bool(QPrinter& printer, QWidget* owner)>;
bool choosePrinterByDialog(QPrinter& printer, QWidget* owner);
