/*
 * Builds the options dialog for three settings kept in the given settings file. Controls are
 * created through designed() and laid out. loadControls then fills them from the file, and only
 * after that are the change signals connected. markChanged records a change only after showEvent
 * has set m_activated. onOk writes through saveControls only when something changed, then accepts
 * either way. Each step runs inside trap under its own routine name.
 */
#include "app/ui/dialogs/OptionsDialog.h"

#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/TranslateForm.h"
#include "options/Options.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr std::string_view kModule = "frmOptionen";

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A control with its designed German caption and its text numbers ("caption T tooltip").
template <class W> W* designed(W* w, const char* name, const char* german, const char* tag) {
    // Sets the object name, the tag property and, unless german is null, the text. The date field
    // passes null because loadControls supplies its text. The widget is returned so creation and
    // assignment fit in one statement.
    w->setObjectName(QString::fromLatin1(name));
    if (german) w->setText(QString::fromUtf8(german));
    w->setProperty("tag", QString::fromLatin1(tag));
    return w;
}

} // namespace

OptionsDialog::OptionsDialog(std::string iniFile, FolderEntrySetup folderEntry, QWidget* parent)
    : QDialog(parent), m_iniFile(std::move(iniFile)), m_folderEntry(std::move(folderEntry)) {
    setObjectName(QStringLiteral("frmOptionen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_oneInstanceBox =
        designed(new QCheckBox(this), "chkInstanz", "Nur eine Programminstanz von Quolmar starten", "3592T-");
    m_folderEntryBox = designed(new QCheckBox(this), "chkKontextmenu",
                                "Quolmar im Kontextmenü des Dateimanagers für Ordner anzeigen", "3596T-");
    m_label = designed(new QLabel(this), "Label", "Datumsformat für den Zeitstempel von Dateien:", "3771T-");
    m_dateFormatBox = designed(new QLineEdit(this), "txtDateFormat", nullptr, "-T-");
    m_okButton = designed(new QPushButton(this), "cmdOK", "OK", "3593T-");
    m_cancelButton = designed(new QPushButton(this), "cmdCancel", "Abbrechen", "3594T-");
    m_okButton->setDefault(true);
    // The label refers keyboard focus to the date field it describes.
    m_label->setBuddy(m_dateFormatBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_oneInstanceBox);
    layout->addWidget(m_folderEntryBox);
    layout->addSpacing(8);
    layout->addWidget(m_label);
    layout->addWidget(m_dateFormatBox);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    trap({.routine = "Form_Load", .module = kModule}, [&] {
        setWindowTitle(qs(TL(3597, "Optionen")));
        translateWindow(this, -1, -1);
        // Reset before loading so the loaded values never count as a user change; showEvent sets
        // it again.
        m_activated = false;
        loadControls();
    });

    // Connected after loadControls has run, so filling the controls never reaches markChanged.
    connect(m_oneInstanceBox, &QCheckBox::toggled, this, [this] { markChanged(); });
    connect(m_folderEntryBox, &QCheckBox::toggled, this, [this] { markChanged(); });
    connect(m_dateFormatBox, &QLineEdit::textChanged, this, [this] { markChanged(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set after QDialog::showEvent has run. From then on every toggle or edit counts as a change.
    trap({.routine = "Form_Activate", .module = kModule}, [&] { m_activated = true; });
}

void OptionsDialog::loadControls() {
    trap({.routine = "OptionenLaden", .module = kModule}, [&] {
        Options o;
        readOptionsDialogKeys(o, m_iniFile);
        // Only a stored value of exactly 1 checks the box.
        m_folderEntryBox->setChecked(o.FolderMenuEntry == 1);
        // The stored setting, not the box: any value but 1 removes the entry.
        setFolderMenuEntry(o.FolderMenuEntry, m_folderEntry);
        m_oneInstanceBox->setChecked(o.OneInstance != 0); // as the single-instance test reads it
        m_dateFormatBox->setText(qs(o.DateFormat));
    });
}

void OptionsDialog::saveControls() {
    trap({.routine = "OptionenSpeichern", .module = kModule}, [&] {
        Options o;
        // Checkboxes are stored as 1 or 0. The folder entry is applied before the file is written,
        // so it changes even if the write below fails.
        o.FolderMenuEntry = m_folderEntryBox->isChecked() ? 1 : 0;
        o.OneInstance = m_oneInstanceBox->isChecked() ? 1 : 0;
        o.DateFormat = m_dateFormatBox->text().toStdString();
        setFolderMenuEntry(o.FolderMenuEntry, m_folderEntry);
        // A failed write throws out of the lambda, naming the file path, and trap receives the
        // exception.
        if (!writeOptionsDialogKeys(o, m_iniFile))
            throw std::runtime_error("the settings file could not be written: " + m_iniFile);
    });
}

void OptionsDialog::markChanged() {
    trap({.routine = "OptionenGeändert", .module = kModule}, [&] {
        if (m_activated) m_changed = true;
    });
}

void OptionsDialog::onOk() {
    trap({.routine = "cmdOK_Click", .module = kModule}, [&] {
        // Unchanged settings are not written. accept() runs after trap, so the dialog closes even
        // when saving threw.
        if (m_changed) saveControls();
    });
    accept();
}
