/*
 * Lists the offered applications in a modal dialog, one row for each choice and in the same order,
 * so a row number is also an index into the caller's vector. OK or activating a row accepts, and
 * the caller reads the row back after exec().
 */
#include "foundation/ui/ApplicationChooser.h"

#include "foundation/settings/Translation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ApplicationChooser::ApplicationChooser(const QString& fileName, const std::vector<ApplicationChoice>& choices,
                                       QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("frmOpenWith"));
    setWindowTitle(QString::fromStdString(TL(4205, "Öffnen mit")));
    auto* label = new QLabel(
        QString::fromStdString(TL(4206, "Programm zum Öffnen von '%1' wählen:", {fileName.toStdString()})),
        this);
    label->setWordWrap(true);
    for (const ApplicationChoice& c : choices) {
        // An entry with no name in the user's language shows its desktop file id instead; the id
        // is always the tooltip.
        auto* item = new QListWidgetItem(c.icon, c.name.isEmpty() ? c.id : c.name, m_list);
        item->setToolTip(c.id);
    }
    // The first row starts selected, so OK without a click still chooses one. With no choices the
    // current row stays -1.
    if (m_list->count() > 0) m_list->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(TL(4209, "OK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromStdString(TL(4210, "Abbrechen")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 360);
}

int ApplicationChooser::chosenIndex() const {
    return m_list->currentRow();
}
