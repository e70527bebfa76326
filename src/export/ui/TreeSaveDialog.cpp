/*
 * Implements TreeSaveDialog, the tree export dialog built from the shared parts. TreeChoiceBoxes
 * supplies the folder and level choices, ExportFormatBoxes the format and delimiter, and
 * addDialogButtons the buttons. Defaults are set inside trap. OK calls save with an empty name and
 * -1 for both numbers. save reads the choices and gives saveTreeExport a copy of the source whose
 * askFileName asks through m_commonDialog. From the moment a file is known, the controls lock, the
 * window is set busy through m_busy and the busy pointer shows. All three are undone before
 * closeAfterExport ends the dialog.
 */
#include "export/ui/TreeSaveDialog.h"

#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/TranslateForm.h"
#include "grid/ui/RedrawPause.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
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

TreeSaveDialog::TreeSaveDialog(const TreeExportSource& source, QWidget* parent)
    : QDialog(parent), m_source(source) {
    setObjectName(QStringLiteral("frmSave"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    auto* layout = new QVBoxLayout(this);
    m_choices = std::make_unique<TreeChoiceBoxes>(
        *layout,
        TreeChoiceCaptions{.whatName = "optWasSpeichern",
                           .whatLabel = "Was soll gespeichert werden?",
                           .whatLabelTag = "3709T-",
                           .allTag = "3710T-",
                           .selectedTag = "3711T-",
                           .levelsLabel = "Wieviele Ordnerebenen sollen gespeichert werden?",
                           .levelsLabelTag = "3524T-",
                           .allLevelsTag = "3608T-",
                           .levelsUnitTag = "3611T-",
                           .currentViewTag = "3607T-"},
        this);
    auto* formatGrid = new QGridLayout;
    m_formats = std::make_unique<ExportFormatBoxes>(*formatGrid, 0);
    formatGrid->setColumnStretch(2, 1);
    layout->addSpacing(8);
    layout->addLayout(formatGrid);
    const DialogButtons buttons = addDialogButtons(*layout, "Speichern", "3610T-", "3609T-");
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    trap({.routine = "Form_Load", .module = kModule}, [&] {
        setWindowTitle(QString::fromStdString(TL(3612, "Speichern")));
        translateWindow(this);
        m_formats->load();
        m_choices->what[0]->setChecked(true);
        // The selected folder option is usable only when the source's selected row is valid in the
        // tree.
        m_choices->what[1]->setEnabled(m_source.tree.isValid(m_source.selectedRow));
    });

    connect(m_choices->levelsBox, &QLineEdit::textChanged, this, &TreeSaveDialog::updateOk);
    connect(m_choices->levelGroup, &QButtonGroup::buttonToggled, this, &TreeSaveDialog::updateOk);
    connect(m_ok, &QPushButton::clicked, this, [this] { save("", -1, -1); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TreeSaveDialog::~TreeSaveDialog() = default;

void TreeSaveDialog::updateOk() {
    // A level count needs a number in its box.
    m_ok->setEnabled(m_choices->levelsGiven());
}

TreeExportChoices TreeSaveDialog::choices() const {
    TreeExportChoices c;
    c.selectedFolderOnly = m_choices->what[1]->isChecked();
    c.levelOption = m_choices->levels[0]->isChecked()   ? LevelsAll
                    : m_choices->levels[1]->isChecked() ? LevelsCount
                                                        : LevelsCurrentView;
    c.levelText = m_choices->levelsBox->text().toStdString();
    c.txtFormat = m_formats->txtFormat();
    c.delimiterIndex = m_formats->delimiterIndex();
    return c;
}

// Only the buttons and the level options are locked. The folder options, the level box and the
// format boxes stay usable.
void TreeSaveDialog::disableControls() {
    for (QWidget* w : {static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        w->setEnabled(false);
    for (QRadioButton* b : m_choices->levels)
        b->setEnabled(false);
}

// OK goes through updateOk, so it stays off while the level choice is incomplete.
void TreeSaveDialog::enableControls() {
    m_cancel->setEnabled(true);
    for (QRadioButton* b : m_choices->levels)
        b->setEnabled(true);
    updateOk();
}

ExportResult TreeSaveDialog::save(std::string fileName, int levels, int delimiter) {
    TreeExportChoices c = choices();
    // A copy, so replacing askFileName leaves m_source untouched. The replacement captures locals
    // by reference and is valid only during this call.
    TreeExportSource source = m_source;
    // The hourglass and the disabled buttons from the moment the file is known.
    std::optional<RedrawPause> wait;
    // Records whether m_busy(true) was sent, so m_busy(false) follows only then. For example,
    // cancelling the file dialog sends neither.
    bool busy = false;
    const auto writing = [&] {
        disableControls();
        // Sets busy and passes true in the same step. busy stays false when no busy handler is
        // set.
        if (m_busy) m_busy(busy = true);
        wait.emplace(RedrawPause::BusyPointer);
    };
    // A name given by the caller means the file is already known, so the busy state starts at
    // once.
    if (!fileName.empty()) writing();
    source.askFileName = [&](bool txt) {
        std::string chosen = askExportFileName(m_commonDialog, txt, this);
        if (!chosen.empty()) writing();
        return chosen;
    };
    const ExportResult result = saveTreeExport(source, c, fileName, levels, delimiter);
    // The pointer, the busy state and the controls are restored before closeAfterExport shows a
    // message or closes.
    wait.reset();
    if (busy) m_busy(false);
    enableControls();
    return closeAfterExport(*this, result, m_showMessage);
}
