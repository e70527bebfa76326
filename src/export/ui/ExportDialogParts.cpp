#include "export/ui/ExportDialogParts.h"

#include "foundation/Translation.h"
#include "foundation/ui/CommonDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

QLineEdit* digitsBox(const char* name, const QString& text, int maxLength) {
    auto* box = designedControl(new QLineEdit, name, nullptr, "-T-");
    box->setMaxLength(maxLength);
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), box));
    box->setText(text);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (maxLength + 2) + 12);
    return box;
}

ExportFormatBoxes::ExportFormatBoxes(QGridLayout& grid, int row)
    : m_format(new QComboBox), m_delimiter(new QComboBox) {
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
    return m_format->currentIndex() != 1;
}

int ExportFormatBoxes::delimiterIndex() const {
    return m_delimiter->currentIndex();
}

std::string askExportFileName(CommonDialog& dialog, bool txt, QWidget* owner) {
    FileDialogRequest request;
    request.filter = txt ? QStringLiteral("TXT (*.txt)|*.txt") : QStringLiteral("CSV (*.csv)|*.csv");
    request.defaultExt = txt ? QStringLiteral("txt") : QStringLiteral("csv");
    request.filterIndex = 1;
    request.overwritePrompt = true;
    request.owner = owner;
    if (!dialog.VBGetSaveFileName(request)) return {};
    return request.fileName.toStdString();
}

bool choosePrinterByDialog(QPrinter& printer, QWidget* owner) {
    CommonDialog dialog;
    PrintRequest request;
    request.printToFile = true;
    request.owner = owner;
    return dialog.VBPrintDlg(printer, request);
}
