/*
 * Implements the tree print dialog. The constructor builds the shared tree choice boxes and a zoom
 * box, then sets the defaults inside trap. OK runs printChosenRows. That method turns the choices
 * into a branch and a level count and lets the printer chooser pick a printer. It then enters a
 * working state: m_stop is cleared, the controls are disabled and the window is set busy.
 * TreePrintRows collects the rows, with the caption counting the folders it opens, and GridPrinter
 * prints them at the box's zoom. Both long steps poll keepGoing, and reject sets m_stop while work
 * is running, so Cancel or Escape stops it. The dialog is accepted only after a finished print.
 */
#include "export/ui/PrintDialog.h"

#include "export/TreeExport.h"
#include "export/TreePrintRows.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/TranslateForm.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/RedrawPause.h"
#include "scan/Pacer.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The module name trap reports for this dialog's routines.
constexpr std::string_view kModule = "frmPrint";

} // namespace

PrintDialog::PrintDialog(const TreePrintSource& source, QWidget* parent)
    : QDialog(parent), m_source(source), m_choosePrinter(choosePrinterByDialog) {
    setObjectName(QStringLiteral("frmPrint"));
    m_showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    m_choices = std::make_unique<TreeChoiceBoxes>(
        *layout,
        TreeChoiceCaptions{.whatName = "optWasDrucken",
                           .whatLabel = "Was soll gedruckt werden?",
                           .whatLabelTag = "3706T-",
                           .allTag = "3707T-",
                           .selectedTag = "3708T-",
                           .levelsLabel = "Wieviele Ordnerebenen sollen gedruckt werden?",
                           .levelsLabelTag = "3618T-",
                           .allLevelsTag = "3614T-",
                           .levelsUnitTag = "3617T-",
                           .currentViewTag = "3613T-"},
        this);
    m_zoomBox = digitsBox("txtZoom", QStringLiteral("100"), 4);
    auto* zoomLabel = designedControl(new QLabel, "lblZoom", "Zoom:", "3620T-");
    zoomLabel->setBuddy(m_zoomBox);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(m_zoomBox);
    zoomRow->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(zoomRow);
    const DialogButtons buttons = addDialogButtons(*layout, "Drucken", "3616T-", "3615T-");
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    trap({.routine = "Form_Load", .module = kModule}, [&] {
        setWindowTitle(QString::fromStdString(TL(3619, "Drucken")));
        m_progressText = QString::fromStdString(TL(3622, " - Ordner werden aufgeklappt...("));
        translateWindow(this);
        m_choices->what[0]->setChecked(true);
        // The selected folder option is usable only when the source's selected row is valid in the
        // tree.
        m_choices->what[1]->setEnabled(m_source.model.tree().isValid(m_source.selectedRow));
    });

    connect(m_choices->levelsBox, &QLineEdit::textChanged, this, &PrintDialog::updateOk);
    connect(m_choices->levelGroup, &QButtonGroup::buttonToggled, this, &PrintDialog::updateOk);
    connect(m_ok, &QPushButton::clicked, this, [this] { printChosenRows(); });
    connect(m_cancel, &QPushButton::clicked, this, &PrintDialog::reject);
}

PrintDialog::~PrintDialog() = default;

void PrintDialog::updateOk() {
    // OK needs a usable level choice and is held off during work, so a second print cannot start
    // inside the first.
    m_ok->setEnabled(!m_working && m_choices->levelsGiven());
}

int PrintDialog::zoom() const {
    bool ok = false;
    const int value = m_zoomBox->text().toInt(&ok);
    // For example, 250 gives 250, while an empty box or text that is not a number gives 100. The
    // number is not range-checked.
    return ok ? value : 100;
}

void PrintDialog::reject() {
    // While work is running, closing only raises m_stop. keepGoing reports it at the next step,
    // and printChosenRows closes the dialog afterwards.
    if (m_working) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

// Locks or unlocks every choice together. The selected folder option comes back only when the
// selected row is still valid.
void PrintDialog::setWorking(bool on) {
    m_working = on;
    const TreeChoiceBoxes& c = *m_choices;
    for (QWidget* w : std::initializer_list<QWidget*>{c.what[0], c.what[1], c.levels[0], c.levels[1],
                                                      c.levels[2], c.levelsBox, m_zoomBox})
        w->setEnabled(!on && (w != c.what[1] || m_source.model.tree().isValid(m_source.selectedRow)));
    updateOk();
}

bool PrintDialog::keepGoing(const std::function<void()>& beforePump) {
    // With no pacer, beforePump never runs and the window is not paced. Only m_stop decides
    // whether to continue.
    if (m_source.pacer) m_source.pacer->paceWith(beforePump);
    return !m_stop;
}

GridPrinter::Result PrintDialog::printChosenRows() {
    GridPrinter::Result result = GridPrinter::Result::Failed;
    trap({.routine = "OKButton_Click", .module = kModule}, [&] {
        const FolderTreeModel& model = m_source.model;
        const TreeChoiceBoxes& c = *m_choices;
        // kNoNode prints from all folders; otherwise printing starts at the selected row.
        const NodeId branch = c.what[1]->isChecked() ? m_source.selectedRow : kNoNode;
        // For example, the count option with 5 in the box gives 5. Text that is not a number gives
        // 0 from toInt.
        const int levels = c.levels[0]->isChecked()   ? kAllLevels
                           : c.levels[1]->isChecked() ? c.levelsBox->text().toInt()
                                                      : kPrintAsShown;
        QPrinter printer(QPrinter::HighResolution);
        // A missing chooser or a cancelled print dialog gives Stopped without entering the working
        // state.
        if (!m_choosePrinter || !m_choosePrinter(printer, this)) {
            result = GridPrinter::Result::Stopped;
            return;
        }

        // Cleared here so that a stop requested during an earlier print does not end this one.
        m_stop = false;
        setWorking(true);
        if (m_source.busy) m_source.busy(true);
        // Runs as the lambda is left. It ends the busy state and unlocks the controls before the
        // dialog is closed below.
        const ScopeExit done([this] {
            if (m_source.busy) m_source.busy(false);
            setWorking(false);
        });
        RedrawPause wait(RedrawPause::BusyPointer);

        // The rows; the caption counts the rows the print opens.
        TreePrintRows rows(model.tree(), branch, levels);
        // Kept so the progress suffix can be rebuilt from the plain title and the title restored
        // afterwards.
        const QString caption = windowTitle();
        const bool chosen = rows.collect([&](int expansions) {
            return keepGoing([&] {
                // For example, after 12 opened folders the title reads as the caption, then
                // m_progressText, then 12 and a closing parenthesis. Nothing is added while the
                // count is 0.
                if (expansions > 0)
                    setWindowTitle(caption + m_progressText + QString::number(expansions) + ')');
            });
        });
        // Recorded even when the collection was stopped, so expansions() reflects a partial run.
        m_expansions = rows.expansions();
        setWindowTitle(caption);
        if (!chosen) {
            result = GridPrinter::Result::Stopped;
            return;
        }

        GridPrintLook look;
        look.font = m_source.font;
        look.zoom = zoom();
        look.indentation = m_source.indentation;
        // These callbacks capture rows and model by reference, so they are valid only while
        // printerJob prints within this scope.
        look.icon = [&](std::size_t r) { return model.rowIcon(rows.node(r), rows.opened(r)); };
        // Without percent bars in the model, percentBar stays unset.
        if (model.showPercentBars())
            look.percentBar = [&](std::size_t r) { return model.rowPercentBar(rows.node(r)); };
        look.background = [&](std::size_t r) { return model.rowBackground(rows.node(r)); };
        GridPrinter printerJob(rows, model.columns(), std::move(look));
        // The print steps only pace and check m_stop; the title is left alone.
        printerJob.setStep([&] { return keepGoing({}); });
        result = endOfPrint(printerJob, printerJob.print(printer), m_showMessage);
    });
    // Any result other than Printed closes the dialog through QDialog::reject. This includes
    // Failed left in place when trap caught an error. The override is not involved, because
    // m_working is already false by this point.
    if (result == GridPrinter::Result::Printed)
        accept();
    else
        QDialog::reject();
    return result;
}
