#include "export/ui/ListSaveDialog.h"

#include "app/ui/TranslateForm.h"
#include "foundation/Translation.h"
#include "foundation/Trap.h"
#include "grid/ui/RedrawPause.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

frmSaveFiles::frmSaveFiles(const GridRows& rows, const ColumnSchema& columns, QWidget* parent)
    : QDialog(parent), m_rows(rows), m_columns(columns) {
    setObjectName(QStringLiteral("frmSaveFiles"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    auto* grid = new QGridLayout;
    m_formats = std::make_unique<ExportFormatBoxes>(*grid, 0);
    grid->setColumnStretch(2, 1);
    m_ok = designedControl(new QPushButton, "OKButton", "Speichern", "3610T-");
    m_cancel = designedControl(new QPushButton, "CancelButton", "Abbrechen", "3609T-");
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Form_Load.
    trap({.routine = "Form_Load", .module = "frmSaveFiles"}, [&] {
        setWindowTitle(QString::fromStdString(TL(3612, "Speichern")));
        TranslateForm(this);
        m_formats->load();
    });

    connect(m_ok, &QPushButton::clicked, this, [this] { SPEICHERN(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmSaveFiles::~frmSaveFiles() = default;

void frmSaveFiles::Controls_Disable() {
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
}

void frmSaveFiles::Controls_Enable() {
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
}

ExportResult frmSaveFiles::SPEICHERN() {
    const ListExportChoices choices{m_formats->txtFormat(), m_formats->delimiterIndex()};
    std::optional<RedrawPause> wait;
    const ExportResult result = ::SPEICHERN(m_rows, m_columns, choices, [&](bool txt) -> std::string {
        std::string chosen = askExportFileName(m_commonDialog, txt, this);
        if (chosen.empty()) return chosen;
        Controls_Disable();
        wait.emplace(RedrawPause::BusyPointer);
        return chosen;
    });
    wait.reset();
    Controls_Enable();
    if (result.status == ExportStatus::Failed && m_showMessage)
        m_showMessage(QString::fromStdString(result.error));
    if (result.written())
        accept();
    else
        reject();
    return result;
}
