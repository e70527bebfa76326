#pragma once
// The hard-linked files of the last scanned folder (hardlinkView) with its bar (hardlinkBar):
// the rows the scan made, found by name or folder, and the groups of links to one file sorted
// together and shaded alternately ("Analysieren").
#include "lists/ui/FileRowListController.h"

class HardlinkListController final : public FileRowListController {
    Q_OBJECT
public:
    // list: the scan's hard-linked files; it and the view must outlive the controller.
    HardlinkListController(GridView& view, ListTable<FileRow>& list, ColumnSchema columns,
                           SystemImageList* images, QObject* parent = nullptr);

public slots:
    // "%1 Datei(en)", and the selection's size when rows are selected.
    void showFileStat() override;
    // Sorts the rows by identity and shades the groups.
    void showLinkGroups();

protected:
    void runBarCommand(const BarCommand& command, CommandControl& control) override;
};
