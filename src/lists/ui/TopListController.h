#pragma once
// The largest files of the last scanned folder (largestFilesView) with its bar (largestFilesBar): the rows
// the scan made, a tip naming each file's folder, the selection's size as the status text while the user
// picks rows, and the count box that tells the next scan how many files to keep.
#include "lists/ui/FileRowListController.h"

class TopListController final : public FileRowListController {
    Q_OBJECT
public:
    // list: the scan's largest files; it and the view must outlive the controller.
    TopListController(GridView& view, ListTable<FileRow>& list, ColumnSchema columns, SystemImageList* images,
                      QObject* parent = nullptr);

public slots:
    // "%1 Datei(en)", and the selection's size when rows are selected.
    void showFileStat() override;
    // Only the selection's count and size.
    void showSelectionSize();
    // The heading of the bar (the scanned folder's largest files).
    void setCaption(const std::string& caption);

protected:
    void barBound(CommandBars& set) override;
    void runBarCommand(const BarCommand& command, CommandControl& control) override;
    void clickStatus() override { showSelectionSize(); }
    void cursorKey() override;

private:
    // The count box keeps a number from 5 up: applied when the user leaves the box or presses Enter.
    void onCountBoxNotify(CommandControl* control, int code);
    void normaliseCountBox(CommandControl& box);
};
