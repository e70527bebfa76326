#pragma once
// ListSaveDialog, the list export dialog: the file format and the delimiter. It opens with TXT and
// Tab every time. The format chosen here is written whatever the file name ends in.
#include "export/ListExport.h"
#include "export/ui/ExportDialogParts.h"
#include "foundation/ui/CommonDialog.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

class ListSaveDialog : public QDialog {
    Q_OBJECT
public:
    // rows and columns: the list to export (SaveList) as its grid shows it; both must outlive the
    // dialog.
    ListSaveDialog(const GridRows& rows, const ColumnSchema& columns, QWidget* parent = nullptr);
    ~ListSaveDialog() override;

    QComboBox* formatBox() const { return m_formats->formatBox(); }
    QComboBox* delimiterBox() const { return m_formats->delimiterBox(); }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    CommonDialog& commonDialog() { return m_commonDialog; }
    void setMessageHandler(std::function<void(const QString&)> show) { m_showMessage = std::move(show); }

    // Asks for the file, writes it and closes the dialog.
    ExportResult save();
    void disableControls();
    void enableControls();

private:
    const GridRows& m_rows;
    const ColumnSchema& m_columns;
    CommonDialog m_commonDialog;
    std::function<void(const QString&)> m_showMessage;
    std::unique_ptr<ExportFormatBoxes> m_formats;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
