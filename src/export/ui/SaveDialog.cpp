/*
 * Implements frmSave, a tree export dialog built control by control. It has a folder group, a
 * level group whose count option sits beside a number box, the format and delimiter boxes, and the
 * OK and Cancel buttons. Form_Load, run inside trap, titles and translates the window, loads the
 * formats and selects all folders. The selected folder option is enabled only for a valid selected
 * row. OK calls SPEICHERN with an empty name and -1 for both numbers. SPEICHERN reads the choices
 * and passes a copy of the source to the free function of the same name. In that copy, askFileName
 * is replaced so the controls lock and the busy pointer starts once a file is known. Afterwards it
 * shows any failure and accepts or rejects the dialog.
 */
#include "export/ui/SaveDialog.h"

#include "app/ui/TranslateForm.h"
#include "foundation/Translation.h"
#include "foundation/Trap.h"
#include "grid/ui/RedrawPause.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The module name trap reports for this dialog's routines.
constexpr std::string_view kModule = "frmSave";

} // namespace

frmSave::frmSave(const TreeExportSource& source, QWidget* parent) : QDialog(parent), m_source(source) {
    setObjectName(QStringLiteral("frmSave"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    auto* picDrucken = new QWidget;
    picDrucken->setObjectName(QStringLiteral("picDrucken"));
    auto* what = new QVBoxLayout(picDrucken);
    what->setContentsMargins(0, 0, 0, 0);
    what->addWidget(designedControl(new QLabel, "lblWas", "Was soll gespeichert werden?", "3709T-"));
    m_optWas[0] = designedControl(new QRadioButton, "optWasSpeichern_0", "Alle Ordner", "3710T-");
    m_optWas[1] = designedControl(new QRadioButton, "optWasSpeichern_1", "Ausgewählter Ordner", "3711T-");
    // The group makes the two folder options exclusive; levelGroup below does the same for the
    // level options.
    auto* whatGroup = new QButtonGroup(this);
    for (QRadioButton* b : m_optWas) {
        whatGroup->addButton(b);
        what->addWidget(b);
    }

    auto* levels = new QVBoxLayout;
    levels->addWidget(designedControl(new QLabel, "lblLevels",
                                      "Wieviele Ordnerebenen sollen gespeichert werden?", "3524T-"));
    m_optLevels[0] = designedControl(new QRadioButton, "optLevels_0", "Alle Ordnerebenen", "3608T-");
    m_optLevels[1] = designedControl(new QRadioButton, "optLevels_1", nullptr, "-T-");
    m_optLevels[2] = designedControl(new QRadioButton, "optLevels_2", "Aktuelle Ordneransicht", "3607T-");
    // The level box starts at 3.
    m_txtLevels = digitsBox("txtLevels", QStringLiteral("3"), 3);
    auto* levelGroup = new QButtonGroup(this);
    for (QRadioButton* b : m_optLevels)
        levelGroup->addButton(b);
    auto* count = new QHBoxLayout;
    count->addWidget(m_optLevels[1]);
    count->addWidget(m_txtLevels);
    count->addWidget(designedControl(new QLabel, "lblOrdnerebenen", "Ordnerebenen", "3611T-"));
    count->addStretch(1);
    levels->addWidget(m_optLevels[0]);
    levels->addLayout(count);
    levels->addWidget(m_optLevels[2]);
    m_optLevels[2]->setChecked(true); // the design state: the view as it is

    auto* formatGrid = new QGridLayout;
    m_formats = std::make_unique<ExportFormatBoxes>(*formatGrid, 0);
    formatGrid->setColumnStretch(2, 1);

    m_ok = designedControl(new QPushButton, "OKButton", "Speichern", "3610T-");
    m_cancel = designedControl(new QPushButton, "CancelButton", "Abbrechen", "3609T-");
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picDrucken);
    layout->addSpacing(8);
    layout->addLayout(levels);
    layout->addSpacing(8);
    layout->addLayout(formatGrid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Form_Load.
    trap({.routine = "Form_Load", .module = kModule}, [&] {
        setWindowTitle(QString::fromStdString(TL(3612, "Speichern")));
        TranslateForm(this);
        m_formats->load();
        m_optWas[0]->setChecked(true);
        // Selecting only the folder requires the source's selected row to be valid in the tree.
        m_optWas[1]->setEnabled(m_source.tree.isValid(m_source.selectedRow));
    });

    connect(m_txtLevels, &QLineEdit::textChanged, this, &frmSave::updateOk);
    connect(levelGroup, &QButtonGroup::buttonToggled, this, &frmSave::updateOk);
    // textEdited fires only on user edits, not when the text is set in code. Typing a number
    // therefore selects the count option.
    connect(m_txtLevels, &QLineEdit::textEdited, this, [this] { m_optLevels[1]->setChecked(true); });
    connect(m_ok, &QPushButton::clicked, this, [this] { SPEICHERN("", -1, -1); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmSave::~frmSave() = default;

// For example, the count option with an empty box disables OK. Any non-empty text, even 0, enables
// it.
void frmSave::updateOk() {
    // A level count needs a number in its box.
    m_ok->setEnabled(!m_optLevels[1]->isChecked() || !m_txtLevels->text().isEmpty());
}

TreeExportChoices frmSave::choices() const {
    TreeExportChoices c;
    c.selectedFolderOnly = m_optWas[1]->isChecked();
    c.levelOption = m_optLevels[0]->isChecked()   ? LevelsAll
                    : m_optLevels[1]->isChecked() ? LevelsCount
                                                  : LevelsCurrentView;
    c.levelText = m_txtLevels->text().toStdString();
    c.txtFormat = m_formats->txtFormat();
    c.delimiterIndex = m_formats->delimiterIndex();
    return c;
}

// Only the buttons and the level options are locked. The folder options, the level box and the
// format boxes stay usable.
void frmSave::Controls_Disable() {
    for (QWidget* w : {static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        w->setEnabled(false);
    for (QRadioButton* b : m_optLevels)
        b->setEnabled(false);
}

// OK is not enabled directly: updateOk keeps it off if the count option is chosen with an empty
// box.
void frmSave::Controls_Enable() {
    m_cancel->setEnabled(true);
    for (QRadioButton* b : m_optLevels)
        b->setEnabled(true);
    updateOk();
}

ExportResult frmSave::SPEICHERN(std::string fileName, int levels, int delimiter) {
    TreeExportChoices c = choices();
    // A copy, so replacing askFileName leaves m_source untouched. The replacement captures locals
    // by reference and is valid only during this call.
    TreeExportSource source = m_source;
    // The hourglass and the disabled buttons from the moment the file is known.
    std::optional<RedrawPause> wait;
    const auto writing = [&] {
        Controls_Disable();
        wait.emplace(RedrawPause::BusyPointer);
    };
    // A name given by the caller means the file is already known, so the busy state starts at
    // once.
    if (!fileName.empty()) writing();
    source.askFileName = [&](bool txt) {
        std::string chosen = askExportFileName(m_commonDialog, txt, this);
        // An empty answer means the file dialog was cancelled; the controls stay enabled.
        if (!chosen.empty()) writing();
        return chosen;
    };
    const ExportResult result = ::SPEICHERN(source, c, fileName, levels, delimiter);
    // The pointer is restored and the controls unlocked before any message or the close.
    wait.reset();
    Controls_Enable();
    // Only a Failed status is reported. Other results that wrote nothing just reject the dialog.
    if (result.status == ExportStatus::Failed && m_showMessage)
        m_showMessage(QString::fromStdString(result.error));
    if (result.written())
        accept();
    else
        reject();
    return result;
}
