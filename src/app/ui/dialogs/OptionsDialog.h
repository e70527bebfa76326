#pragma once
// OptionsDialog, the options dialog: the settings the bars do not switch, the keys of
// kDialogNumberKeys and kDialogTextKeys (Options.cpp): "Instanz" (only one window of the program),
// "Kontextmenu" (the program's entry for folders in the file manager) and "DateFormat" (the lists'
// date columns). Opening it applies the stored folder entry again, so the entry always names the
// program where it is now. OK saves only when the user changed something; Cancel, Escape and the
// close box save nothing.
#include "foundation/desktop/FolderEntry.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // iniFile: the settings file; folderEntry: where the folder entry goes (tests point it away).
    explicit OptionsDialog(std::string iniFile, FolderEntrySetup folderEntry = {}, QWidget* parent = nullptr);

    QCheckBox* oneInstanceBox() const { return m_oneInstanceBox; }
    QCheckBox* folderEntryBox() const { return m_folderEntryBox; }
    QLineEdit* dateFormatBox() const { return m_dateFormatBox; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // True once the user changed a control after the dialog was shown.
    bool optionsChanged() const { return m_changed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadControls();
    void saveControls();
    void markChanged();
    void onOk();

    std::string m_iniFile;
    FolderEntrySetup m_folderEntry;
    QCheckBox* m_oneInstanceBox;
    QCheckBox* m_folderEntryBox;
    QLabel* m_label;
    QLineEdit* m_dateFormatBox;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    bool m_activated = false; // shown once: from then on a change is the user's
    bool m_changed = false;
};
