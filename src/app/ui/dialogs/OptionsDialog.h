#pragma once
// frmOptionen, the options dialog: the three settings the bars do not switch. "Instanz" (only one
// window of the program), "Kontextmenu" (the program's entry for folders in the file manager) and
// "DateFormat" (the lists' date columns). Opening it applies the stored folder entry again, so
// the entry always names the program where it is now. OK saves only when the user changed
// something; Cancel, Escape and the close box save nothing.
#include "foundation/desktop/FolderEntry.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmOptionen : public QDialog {
    Q_OBJECT
public:
    // iniFile: the settings file; folderEntry: where the folder entry goes (tests point it away).
    explicit frmOptionen(std::string iniFile, FolderEntrySetup folderEntry = {}, QWidget* parent = nullptr);

    QCheckBox* chkInstanz() const { return m_chkInstanz; }
    QCheckBox* chkKontextmenu() const { return m_chkKontextmenu; }
    QLineEdit* txtDateFormat() const { return m_txtDateFormat; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    // True once the user changed a control after the dialog was shown.
    bool optionsChanged() const { return m_changed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OptionenLaden();
    void OptionenSpeichern();
    void OptionenGeaendert();
    void cmdOK_Click();

    std::string m_iniFile;
    FolderEntrySetup m_folderEntry;
    QCheckBox* m_chkInstanz;
    QCheckBox* m_chkKontextmenu;
    QLabel* m_label;
    QLineEdit* m_txtDateFormat;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdCancel;
    bool m_activated = false; // shown once: from then on a change is the user's
    bool m_changed = false;
};
