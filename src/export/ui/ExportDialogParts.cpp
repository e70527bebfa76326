/*
 * Builds the controls the export and print dialogs share. Radio buttons are grouped so that one
 * choice in each group is checked at a time, and typing a level count checks its button. The
 * format box resets the delimiter box through a signal, so load fills the delimiter box first. The
 * free functions then turn an export result into a closed dialog, ask for the save path, and turn
 * a failed print into a message or an exception.
 */
#include "export/ui/ExportDialogParts.h"

#include "foundation/settings/Translation.h"
#include "foundation/ui/ComboBoxNames.h"
#include "foundation/ui/CommonDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <stdexcept>

QLineEdit* digitsBox(const char* name, const QString& text, int maxLength) {
    auto* box = designedControl(new QLineEdit, name, nullptr, "-T-");
    box->setMaxLength(maxLength);
    // The pattern also accepts an empty text, so the box can be cleared; the validator is a child
    // of the box and is deleted with it.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), box));
    box->setText(text);
    // Room for two digits more than fit, plus 12 pixels: with a 7-pixel digit and maxLength 3,
    // that is 7 * 5 + 12 = 47 pixels.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (maxLength + 2) + 12);
    return box;
}

TreeChoiceBoxes::TreeChoiceBoxes(QBoxLayout& layout, const TreeChoiceCaptions& c, QObject* owner) {
    const std::string whatName = c.whatName;
    auto* whatFrame = new QWidget;
    whatFrame->setObjectName(QStringLiteral("picDrucken"));
    auto* whatBox = new QVBoxLayout(whatFrame);
    whatBox->setContentsMargins(0, 0, 0, 0);
    whatBox->addWidget(designedControl(new QLabel, "lblWas", c.whatLabel, c.whatLabelTag));
    // The two buttons are named whatName + "_0" and whatName + "_1", so each dialog gets its own
    // design names.
    what[0] = designedControl(new QRadioButton, (whatName + "_0").c_str(), "Alle Ordner", c.allTag);
    what[1] =
        designedControl(new QRadioButton, (whatName + "_1").c_str(), "Ausgewählter Ordner", c.selectedTag);
    // Both groups are parented to owner, not to a widget, so owner's lifetime decides when they
    // go.
    auto* whatGroup = new QButtonGroup(owner);
    for (QRadioButton* b : what) {
        whatGroup->addButton(b);
        whatBox->addWidget(b);
    }

    auto* levelBox = new QVBoxLayout;
    levelBox->addWidget(designedControl(new QLabel, "lblLevels", c.levelsLabel, c.levelsLabelTag));
    levels[0] = designedControl(new QRadioButton, "optLevels_0", "Alle Ordnerebenen", c.allLevelsTag);
    levels[1] = designedControl(new QRadioButton, "optLevels_1", nullptr, "-T-");
    levels[2] = designedControl(new QRadioButton, "optLevels_2", "Aktuelle Ordneransicht", c.currentViewTag);
    levelsBox = digitsBox("txtLevels", QStringLiteral("3"), 3);
    levelGroup = new QButtonGroup(owner);
    for (QRadioButton* b : levels)
        levelGroup->addButton(b);
    // The count's button has no caption and its box only the word after it: both get a name.
    levels[1]->setAccessibleName(QString::fromStdString(TL(4432, "Nur die ersten Ordnerebenen")));
    levelsBox->setAccessibleName(QString::fromStdString(TL(4433, "Anzahl der Ordnerebenen")));
    auto* unitLabel = designedControl(new QLabel, "lblOrdnerebenen", "Ordnerebenen", c.levelsUnitTag);
    // The label's mnemonic moves the focus to the count box.
    unitLabel->setBuddy(levelsBox);
    auto* count = new QHBoxLayout;
    count->addWidget(levels[1]);
    count->addWidget(levelsBox);
    count->addWidget(unitLabel);
    count->addStretch(1);
    levelBox->addWidget(levels[0]);
    levelBox->addLayout(count);
    levelBox->addWidget(levels[2]);
    levels[2]->setChecked(true); // the design state: the view as it is
    // textEdited comes only from the user's typing, not from setText, so setting the box in code
    // leaves the chosen button as it is.
    QObject::connect(levelsBox, &QLineEdit::textEdited, levels[1], [this] { levels[1]->setChecked(true); });

    layout.addWidget(whatFrame);
    layout.addSpacing(8);
    layout.addLayout(levelBox);
}

bool TreeChoiceBoxes::levelsGiven() const {
    // Only the count choice needs a number; the other two buttons are always complete.
    return !levels[1]->isChecked() || !levelsBox->text().isEmpty();
}

DialogButtons addDialogButtons(QBoxLayout& layout, const char* okGerman, const char* okTag,
                               const char* cancelTag) {
    DialogButtons b{designedControl(new QPushButton, "OKButton", okGerman, okTag),
                    designedControl(new QPushButton, "CancelButton", "Abbrechen", cancelTag)};
    // Enter in the dialog presses OK.
    b.ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    layout.addSpacing(8);
    layout.addLayout(row);
    return b;
}

ExportFormatBoxes::ExportFormatBoxes(QGridLayout& grid, int row)
    : m_format(new QComboBox), m_delimiter(new QComboBox) {
    nameComboBoxesByTheirLabels(); // the boxes are named by their labels, not their values
    m_format->setObjectName(QStringLiteral("cboFormat"));
    m_delimiter->setObjectName(QStringLiteral("cboDelimiter"));
    auto* formatLabel = designedControl(new QLabel, "lblFormat", "Dateiformat:", "3647T-");
    auto* delimiterLabel = designedControl(new QLabel, "lblDelimiter", "Trennzeichen:", "3734T-");
    formatLabel->setBuddy(m_format);
    delimiterLabel->setBuddy(m_delimiter);
    grid.addWidget(formatLabel, row, 0);
    grid.addWidget(m_format, row, 1);
    grid.addWidget(delimiterLabel, row + 1, 0);
    grid.addWidget(m_delimiter, row + 1, 1);
    // Also runs when load adds the first format item to the empty box, which sets index 0; load
    // fills the delimiter box before this, so index 2 exists by then.
    QObject::connect(m_format, &QComboBox::currentIndexChanged, m_delimiter, [this](int index) {
        // TXT: Tab; CSV: semicolon.
        if (index == 0) m_delimiter->setCurrentIndex(2);
        if (index == 1) m_delimiter->setCurrentIndex(1);
    });
}

void ExportFormatBoxes::load() {
    m_delimiter->clear();
    m_delimiter->addItem(QString::fromStdString(TL(3730, "Komma")));
    m_delimiter->addItem(QString::fromStdString(TL(3731, "Semikolon")));
    m_delimiter->addItem(QString::fromStdString(TL(3732, "Tabulator")));
    m_delimiter->addItem(QString::fromStdString(TL(3733, "Leerzeichen")));
    m_delimiter->setCurrentIndex(2);
    m_format->clear();
    m_format->addItem(QStringLiteral("TXT"));
    m_format->addItem(QStringLiteral("CSV"));
    m_format->setCurrentIndex(0);
}

bool ExportFormatBoxes::txtFormat() const {
    // Any index other than 1, including -1 for an empty box, counts as TXT.
    return m_format->currentIndex() != 1;
}

int ExportFormatBoxes::delimiterIndex() const {
    return m_delimiter->currentIndex();
}

ExportResult closeAfterExport(QDialog& dialog, const ExportResult& result,
                              const std::function<void(const QString&)>& showMessage) {
    // Only a failure shows its reason; a cancelled or refused export just closes the dialog.
    if (result.status == ExportStatus::Failed && showMessage)
        showMessage(QString::fromStdString(result.error));
    if (result.written())
        dialog.accept();
    else
        dialog.reject();
    return result;
}

std::string askExportFileName(CommonDialog& dialog, bool txt, QWidget* owner) {
    FileDialogRequest request;
    // Each request offers only one filter, so index 1 picks the first.
    request.filter = txt ? QStringLiteral("TXT (*.txt)|*.txt") : QStringLiteral("CSV (*.csv)|*.csv");
    request.defaultExt = txt ? QStringLiteral("txt") : QStringLiteral("csv");
    request.filterIndex = 1;
    request.overwritePrompt = true;
    request.owner = owner;
    // A cancelled save dialog gives the empty string, which the export treats as no file name.
    if (!dialog.askSaveFileName(request)) return {};
    return request.fileName.toStdString();
}

GridPrinter::Result endOfPrint(const GridPrinter& job, GridPrinter::Result result,
                               const std::function<void(const QString&)>& showMessage) {
    if (result != GridPrinter::Result::Failed) return result;
    // Without a file error there is no reason to show, so the failure is thrown for the caller's
    // trap to report.
    if (job.fileError().empty()) throw std::runtime_error("the printer could not print");
    if (showMessage) showMessage(QString::fromStdString(job.fileError()));
    return result;
}

bool choosePrinterByDialog(QPrinter& printer, QWidget* owner) {
    CommonDialog dialog;
    PrintRequest request;
    request.printToFile = true;
    request.owner = owner;
    return dialog.runPrintDialog(printer, request);
}
