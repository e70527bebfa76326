#include "export/ui/PrintDialog.h"

#include "app/ui/TranslateForm.h"
#include "export/TreeExport.h"
#include "export/TreePrintRows.h"
#include "foundation/Translation.h"
#include "foundation/Trap.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/PercentBarImages.h"
#include "grid/ui/RedrawPause.h"
#include "scan/Pacer.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace {

constexpr std::string_view kModule = "frmPrint";

} // namespace

frmPrint::frmPrint(const TreePrintSource& source, QWidget* parent)
    : QDialog(parent), m_source(source), m_choosePrinter(choosePrinterByDialog) {
    setObjectName(QStringLiteral("frmPrint"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* picDrucken = new QWidget;
    picDrucken->setObjectName(QStringLiteral("picDrucken"));
    auto* what = new QVBoxLayout(picDrucken);
    what->setContentsMargins(0, 0, 0, 0);
    what->addWidget(designedControl(new QLabel, "lblWas", "Was soll gedruckt werden?", "3706T-"));
    m_optWas[0] = designedControl(new QRadioButton, "optWasDrucken_0", "Alle Ordner", "3707T-");
    m_optWas[1] = designedControl(new QRadioButton, "optWasDrucken_1", "Ausgewählter Ordner", "3708T-");
    auto* whatGroup = new QButtonGroup(this);
    for (QRadioButton* b : m_optWas) {
        whatGroup->addButton(b);
        what->addWidget(b);
    }

    auto* levels = new QVBoxLayout;
    levels->addWidget(
        designedControl(new QLabel, "lblLevels", "Wieviele Ordnerebenen sollen gedruckt werden?", "3618T-"));
    m_optLevels[0] = designedControl(new QRadioButton, "optLevels_0", "Alle Ordnerebenen", "3614T-");
    m_optLevels[1] = designedControl(new QRadioButton, "optLevels_1", nullptr, "-T-");
    m_optLevels[2] = designedControl(new QRadioButton, "optLevels_2", "Aktuelle Ordneransicht", "3613T-");
    m_txtLevels = digitsBox("txtLevels", QStringLiteral("3"), 3);
    auto* levelGroup = new QButtonGroup(this);
    for (QRadioButton* b : m_optLevels)
        levelGroup->addButton(b);
    auto* count = new QHBoxLayout;
    count->addWidget(m_optLevels[1]);
    count->addWidget(m_txtLevels);
    count->addWidget(designedControl(new QLabel, "lblOrdnerebenen", "Ordnerebenen", "3617T-"));
    count->addStretch(1);
    levels->addWidget(m_optLevels[0]);
    levels->addLayout(count);
    levels->addWidget(m_optLevels[2]);
    m_optLevels[2]->setChecked(true); // the design state: the rows as the tree shows them

    m_txtZoom = digitsBox("txtZoom", QStringLiteral("100"), 4);
    auto* zoomLabel = designedControl(new QLabel, "lblZoom", "Zoom:", "3620T-");
    zoomLabel->setBuddy(m_txtZoom);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(m_txtZoom);
    zoomRow->addStretch(1);

    m_ok = designedControl(new QPushButton, "OKButton", "Drucken", "3616T-");
    m_cancel = designedControl(new QPushButton, "CancelButton", "Abbrechen", "3615T-");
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
    layout->addLayout(zoomRow);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Form_Load.
    trap({.routine = "Form_Load", .module = kModule}, [&] {
        setWindowTitle(QString::fromStdString(TL(3619, "Drucken")));
        m_progressText = QString::fromStdString(TL(3622, " - Ordner werden aufgeklappt...("));
        TranslateForm(this);
        m_optWas[0]->setChecked(true);
        m_optWas[1]->setEnabled(m_source.model.tree().isValid(m_source.selectedRow));
    });

    connect(m_txtLevels, &QLineEdit::textChanged, this, &frmPrint::updateOk);
    connect(levelGroup, &QButtonGroup::buttonToggled, this, &frmPrint::updateOk);
    connect(m_txtLevels, &QLineEdit::textEdited, this, [this] { m_optLevels[1]->setChecked(true); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, &frmPrint::reject);
}

void frmPrint::updateOk() {
    m_ok->setEnabled(!m_working && (!m_optLevels[1]->isChecked() || !m_txtLevels->text().isEmpty()));
}

int frmPrint::zoom() const {
    bool ok = false;
    const int value = m_txtZoom->text().toInt(&ok);
    return ok ? value : 100;
}

void frmPrint::reject() {
    if (m_working) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

void frmPrint::setWorking(bool on) {
    m_working = on;
    for (QWidget* w : std::initializer_list<QWidget*>{m_optWas[0], m_optWas[1], m_optLevels[0],
                                                      m_optLevels[1], m_optLevels[2], m_txtLevels, m_txtZoom})
        w->setEnabled(!on && (w != m_optWas[1] || m_source.model.tree().isValid(m_source.selectedRow)));
    updateOk();
}

bool frmPrint::keepGoing(const std::function<void()>& beforePump) {
    if (m_source.pacer) m_source.pacer->paceWith(beforePump);
    return !m_stop;
}

GridPrinter::Result frmPrint::OKButton_Click() {
    GridPrinter::Result result = GridPrinter::Result::Failed;
    trap({.routine = "OKButton_Click", .module = kModule}, [&] {
        const FolderTreeModel& model = m_source.model;
        const FolderTree& tree = model.tree();
        const NodeId branch = m_optWas[1]->isChecked() ? m_source.selectedRow : kNoNode;
        const int levels = m_optLevels[0]->isChecked()   ? kAllLevels
                           : m_optLevels[1]->isChecked() ? m_txtLevels->text().toInt()
                                                         : kPrintAsShown;
        QPrinter printer(QPrinter::HighResolution);
        if (!m_choosePrinter || !m_choosePrinter(printer, this)) {
            result = GridPrinter::Result::Stopped;
            return;
        }

        m_stop = false;
        setWorking(true);
        struct Done {
            frmPrint& dialog;
            ~Done() { dialog.setWorking(false); }
        } done{*this};
        RedrawPause wait(RedrawPause::BusyPointer);

        // The rows; the caption counts the rows the print opens.
        TreePrintRows rows(tree, branch, levels);
        const QString caption = windowTitle();
        const bool chosen = rows.collect([&](int expansions) {
            return keepGoing([&] {
                if (expansions > 0)
                    setWindowTitle(caption + m_progressText + QString::number(expansions) + ')');
            });
        });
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
        look.icon = [&](std::size_t r) { return model.rowIcon(rows.node(r), rows.opened(r)); };
        if (model.showPercentBars())
            look.percentBar = [&](std::size_t r) {
                const double percent = tree.node(rows.node(r)).percent;
                return percent >= 0 && percent < PercentBarImages::kCount
                           ? static_cast<int>(std::floor(percent))
                           : -1;
            };
        look.background = [&](std::size_t r) {
            const std::int32_t shade = tree.node(rows.node(r)).shade;
            return shade < 0 ? QColor() : QColor((shade >> 16) & 255, (shade >> 8) & 255, shade & 255);
        };
        GridPrinter printerJob(rows, model.columns(), std::move(look));
        printerJob.setStep([&] { return keepGoing({}); });
        result = printerJob.print(printer);
        if (result == GridPrinter::Result::Failed) throw std::runtime_error("the printer could not print");
    });
    if (result == GridPrinter::Result::Printed)
        accept();
    else
        QDialog::reject();
    return result;
}
