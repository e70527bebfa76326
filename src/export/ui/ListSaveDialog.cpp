/*
 * Implements the list export dialog, which offers only a format box and a delimiter box. The
 * constructor lays out the boxes and the OK and Cancel buttons, then titles, translates and loads
 * the boxes inside trap. OK runs save. save reads the two choices and hands them to saveListExport
 * with a callback that asks for the file name. Only when a name is actually chosen are the buttons
 * disabled and the busy pointer shown. Both are undone before closeAfterExport decides how the
 * dialog ends.
 */
#include "export/ui/ListSaveDialog.h"

#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/TranslateForm.h"
#include "grid/ui/RedrawPause.h"

#include <QComboBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

ListSaveDialog::ListSaveDialog(const GridRows& rows, const ColumnSchema& columns, QWidget* parent)
    : QDialog(parent), m_rows(rows), m_columns(columns) {
    setObjectName(QStringLiteral("frmSaveFiles"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Default message handler; setMessageHandler replaces it.
    m_showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_formats = std::make_unique<ExportFormatBoxes>(*grid, 0);
    // Lets the third grid column take the spare width.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    const DialogButtons buttons = addDialogButtons(*layout, "Speichern", "3610T-", "3609T-");
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    trap({.routine = "Form_Load", .module = "frmSaveFiles"}, [&] {
        setWindowTitle(QString::fromStdString(TL(3612, "Speichern")));
        translateWindow(this);
        m_formats->load();
    });

    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ListSaveDialog::~ListSaveDialog() = default;

void ListSaveDialog::disableControls() {
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
}

void ListSaveDialog::enableControls() {
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
}

ExportResult ListSaveDialog::save() {
    const ListExportChoices choices{m_formats->txtFormat(), m_formats->delimiterIndex()};
    // Empty until a file name is chosen, so the busy pointer never shows while the file dialog is
    // open. It also stays empty if that dialog is cancelled.
    std::optional<RedrawPause> wait;
    const ExportResult result = ::saveListExport(m_rows, m_columns, choices, [&](bool txt) -> std::string {
        std::string chosen = askExportFileName(m_commonDialog, txt, this);
        // An empty name means the file dialog was cancelled. The controls are left enabled.
        if (chosen.empty()) return chosen;
        disableControls();
        wait.emplace(RedrawPause::BusyPointer);
        return chosen;
    });
    // The pointer is restored and the buttons enabled before the dialog closes or shows a message.
    wait.reset();
    enableControls();
    return closeAfterExport(*this, result, m_showMessage);
}
