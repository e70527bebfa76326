#pragma once
// TreeSaveDialog, the tree export dialog: all folders or the selected one, all levels, a number of levels
// or the view as it is, the file format (which only preselects the save dialog's filter; the file
// name decides) and the delimiter. It opens with the defaults every time: all folders, the current
// view, 3 in the level box, TXT and Tab. The file is chosen in the save dialog, which asks before
// replacing a file and adds the format's extension to a name typed without one.
#include "export/TreeExport.h"
#include "export/ui/ExportDialogParts.h"
#include "foundation/ui/CommonDialog.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TreeSaveDialog : public QDialog {
    Q_OBJECT
public:
    // source: the tree, its first selected row, the size format and the pacing of the writer; its
    // askFileName is replaced by the save dialog.
    explicit TreeSaveDialog(const TreeExportSource& source, QWidget* parent = nullptr);
    ~TreeSaveDialog() override;

    QRadioButton* folderChoice(int index) const { return m_choices->what[index]; }
    QRadioButton* levelChoice(int index) const { return m_choices->levels[index]; }
    QLineEdit* levelsBox() const { return m_choices->levelsBox; }
    QComboBox* formatBox() const { return m_formats->formatBox(); }
    QComboBox* delimiterBox() const { return m_formats->delimiterBox(); }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The save dialog (tests give it a runner).
    CommonDialog& commonDialog() { return m_commonDialog; }
    // The window's busy state while the file is written (the tree must not change meanwhile).
    void setBusyHandler(std::function<void(bool busy)> busy) { m_busy = std::move(busy); }
    // Shows why an export failed (default: a warning box).
    void setMessageHandler(std::function<void(const QString&)> show) { m_showMessage = std::move(show); }

    // Writes the file and closes the dialog. fileName "" asks with the save dialog; levels -1 and a
    // delimiter outside 0 to 3 keep the dialog's choices (see saveTreeExport).
    ExportResult save(std::string fileName, int levels, int delimiter);
    void disableControls();
    void enableControls();

private:
    TreeExportChoices choices() const;
    void updateOk();

    TreeExportSource m_source;
    CommonDialog m_commonDialog;
    std::function<void(const QString&)> m_showMessage;
    std::function<void(bool)> m_busy;
    std::unique_ptr<TreeChoiceBoxes> m_choices;
    std::unique_ptr<ExportFormatBoxes> m_formats;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
