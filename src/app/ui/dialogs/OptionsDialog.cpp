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
    w->setObjectName(QString::fromLatin1(name));
    if (german) w->setText(QString::fromUtf8(german));
    w->setProperty("tag", QString::fromLatin1(tag));
    return w;
}

} // namespace

frmOptionen::frmOptionen(std::string iniFile, FolderEntrySetup folderEntry, QWidget* parent)
    : QDialog(parent), m_iniFile(std::move(iniFile)), m_folderEntry(std::move(folderEntry)) {
    setObjectName(QStringLiteral("frmOptionen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_chkInstanz =
        designed(new QCheckBox(this), "chkInstanz", "Nur eine Programminstanz von Quolmar starten", "3592T-");
    m_chkKontextmenu = designed(new QCheckBox(this), "chkKontextmenu",
                                "Quolmar im Kontextmenü des Dateimanagers für Ordner anzeigen", "3596T-");
    m_label = designed(new QLabel(this), "Label", "Datumsformat für den Zeitstempel von Dateien:", "3771T-");
    m_txtDateFormat = designed(new QLineEdit(this), "txtDateFormat", nullptr, "-T-");
    m_cmdOK = designed(new QPushButton(this), "cmdOK", "OK", "3593T-");
    m_cmdCancel = designed(new QPushButton(this), "cmdCancel", "Abbrechen", "3594T-");
    m_cmdOK->setDefault(true);
    m_label->setBuddy(m_txtDateFormat);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_chkInstanz);
    layout->addWidget(m_chkKontextmenu);
    layout->addSpacing(8);
    layout->addWidget(m_label);
    layout->addWidget(m_txtDateFormat);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // Form_Load.
    trap({.routine = "Form_Load", .module = kModule}, [&] {
        setWindowTitle(qs(TL(3597, "Optionen")));
        TranslateForm(this, -1, -1);
        m_activated = false;
        OptionenLaden();
    });

    connect(m_chkInstanz, &QCheckBox::toggled, this, [this] { OptionenGeaendert(); });
    connect(m_chkKontextmenu, &QCheckBox::toggled, this, [this] { OptionenGeaendert(); });
    connect(m_txtDateFormat, &QLineEdit::textChanged, this, [this] { OptionenGeaendert(); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmOptionen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    trap({.routine = "Form_Activate", .module = kModule}, [&] { m_activated = true; });
}

void frmOptionen::OptionenLaden() {
    trap({.routine = "OptionenLaden", .module = kModule}, [&] {
        Options o;
        readOptionsDialogKeys(o, m_iniFile);
        m_chkKontextmenu->setChecked(o.Kontextmenu == 1);
        // The stored setting, not the box: any value but 1 removes the entry.
        SetKontextmenu(o.Kontextmenu, m_folderEntry);
        m_chkInstanz->setChecked(o.Instanz != 0); // as the single-instance test reads it
        m_txtDateFormat->setText(qs(o.DateFormat));
    });
}

void frmOptionen::OptionenSpeichern() {
    trap({.routine = "OptionenSpeichern", .module = kModule}, [&] {
        Options o;
        o.Kontextmenu = m_chkKontextmenu->isChecked() ? 1 : 0;
        o.Instanz = m_chkInstanz->isChecked() ? 1 : 0;
        o.DateFormat = m_txtDateFormat->text().toStdString();
        SetKontextmenu(o.Kontextmenu, m_folderEntry);
        if (!writeOptionsDialogKeys(o, m_iniFile))
            throw std::runtime_error("the settings file could not be written: " + m_iniFile);
    });
}

void frmOptionen::OptionenGeaendert() {
    trap({.routine = "OptionenGeändert", .module = kModule}, [&] {
        if (m_activated) m_changed = true;
    });
}

void frmOptionen::cmdOK_Click() {
    trap({.routine = "cmdOK_Click", .module = kModule}, [&] {
        if (m_changed) OptionenSpeichern();
    });
    accept();
}
