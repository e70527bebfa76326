#pragma once
// PrintDialog, the tree print dialog: all folders or the selected one, all levels, a number of levels
// (counted from the first printed row) or the rows as the tree shows them now, and the zoom in per
// cent. It opens with the defaults every time: all folders, the current view, 3 levels, 100 per
// cent. The rows are chosen over the tree without changing what the tree shows; the caption counts
// the rows the print opens. While it works, Cancel (or Escape) stops it.
#include "export/ui/ExportDialogParts.h"
#include "grid/FolderTree.h"
#include "grid/ui/GridPrinter.h"

#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>

class FolderTreeModel;
class Pacer;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the print reads of the main window.
struct TreePrintSource {
    const FolderTreeModel& model; // the rows, columns, pictures and bars as the tree shows them
    NodeId selectedRow = kNoNode; // the tree's first selected row, kNoNode when none
    QFont font{};                 // the tree view's
    int indentation = 20;         // the tree view's, pixels a level
    Pacer* pacer = nullptr;       // the window's: keeps it alive through the long steps
    // The window's busy state while the print works (the tree must not change meanwhile).
    std::function<void(bool busy)> busy{};
};

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintDialog(const TreePrintSource& source, QWidget* parent = nullptr);
    ~PrintDialog() override;

    QRadioButton* folderChoice(int index) const { return m_choices->what[index]; }
    QRadioButton* levelChoice(int index) const { return m_choices->levels[index]; }
    QLineEdit* levelsBox() const { return m_choices->levelsBox; }
    QLineEdit* zoomBox() const { return m_zoomBox; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The print dialog (tests print into a PDF file instead).
    void setPrinterChoice(PrinterChoice choose) { m_choosePrinter = std::move(choose); }
    // Shows why a PDF file could not be written (default: a warning box).
    void setMessageHandler(std::function<void(const QString&)> show) { m_showMessage = std::move(show); }

    // Chooses the printer, the rows and prints them, then closes the dialog.
    GridPrinter::Result printChosenRows();
    // The zoom the print uses: the box's number, 100 when it holds none.
    int zoom() const;
    // Rows the last print opened.
    int expansions() const { return m_expansions; }

    // While the dialog works, a close request stops the work instead.
    void reject() override;

private:
    bool keepGoing(const std::function<void()>& beforePump);
    void setWorking(bool on);
    void updateOk();

    TreePrintSource m_source;
    PrinterChoice m_choosePrinter;
    std::function<void(const QString&)> m_showMessage;
    QString m_progressText;
    std::unique_ptr<TreeChoiceBoxes> m_choices;
    QLineEdit* m_zoomBox;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    int m_expansions = 0;
    bool m_working = false;
    bool m_stop = false;
};
