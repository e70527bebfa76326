#pragma once
// The three lists of files (the picked folder's files, the largest files, the hard-linked files):
// what they share beyond ListController. Their size column in the list's unit; file icons by name
// for the rows in view; deleting the selected files (after one question) to the trash or for good;
// renaming a file in place (F2, the menu) without ever replacing another; opening a file by double
// click or Enter; the item menu's own entries. A deletion or a rename is announced, so that the
// other lists' rows of the same file follow.
#include "grid/ListRows.h"
#include "lists/FileRowActions.h"
#include "lists/ui/ListTableController.h"

#include <string>
#include <vector>

class SystemImageList;

class FileRowListController : public ListTableController<FileRow> {
    Q_OBJECT
public:
    ~FileRowListController() override;

    // The folder of every row with "/" at the end (the file list's shownFolder); "" when each
    // row carries its own folder in its "path" cell.
    virtual std::string listFolder() const { return {}; }
    // The full path of a row's file.
    std::string rowPath(int row) const;
    // Where the scanned roots really are: deleting and renaming start there (must outlive the
    // controller). Unset, no link may lie anywhere on a file's path.
    virtual void setScannedRoots(const ScannedRoots* roots) { m_roots = roots; }

    int unit() const { return m_unit; }
    bool decimals() const { return m_decimals; }
    bool iconsShown() const { return m_showIcons; }
    // Schema position of the size column.
    int sizePosition() const { return pane().positionOf("size"); }

public slots:
    // The unit (0 Bytes .. 3 GB) and decimals of the size column: key, mask, title, the unit
    // buttons' marks; then the status text.
    void setSizeFormat(int unit, bool decimals);
    // The icon option and what to do with it: on, the rows in view get their icons as they are
    // drawn; off, the icons shown stay unless clear is true.
    void setFileIcons(bool showIcons, bool clear);
    // The unit, decimals and icons as the options (setOptions) hold them for this list.
    void applyOptionFormats();
    // Asks once (for good: No preselected), then deletes the files the question named (last first)
    // to the trash or for good; a file that stays is reported and keeps its row. Nothing happens
    // without a selection, while busy, or while a deletion runs. No scan or hand-over runs while
    // the question is open and the files go (ActionGate).
    void deleteFiles(bool toRecycleBin);
    // Starts the rename in place of the one selected row (F2); with no or several rows, nothing.
    void beginRename();
    // Files deleted from any list: their rows go, other links' rows get their link count anew.
    void followDeletion(const std::vector<DeletedFile>& deleted);
    // A file renamed from any list (its old full path, its new name): its rows here follow.
    void followRename(const std::string& oldPath, const std::string& newName);

signals:
    // This list deleted or renamed files; the other lists follow.
    void filesDeleted(const std::vector<DeletedFile>& deleted);
    void fileRenamed(const std::string& oldPath, const std::string& newName);

protected:
    // list (nullptr: the controller keeps its own) and the view must outlive the controller;
    // images: type names and icons (nullptr: none).
    FileRowListController(const PaneDescriptor& pane, GridView& view, ListTable<FileRow>* list,
                          ColumnSchema columns, SystemImageList* images, QObject* parent);

    SystemImageList* images() const { return m_images; }
    // What follows a deletion in this list (its status text; the file list reads its folder anew);
    // folder: the list's folder when the files were named.
    virtual void afterDeletion(const std::string& folder) {
        (void)folder;
        showFileStat();
    }
    void applyIconProvider();
    const ScannedRoots& scannedRoots() const;

    std::vector<std::string> menuItems(const std::vector<int>& rows, int column) const override;
    void runBarCommand(const BarCommand& command, CommandControl& control) override;
    void otherKey(int key, Qt::KeyboardModifiers modifiers) override;
    void openRow(int row) override;
    void renameRow(int row, const QString& text) override;
    void menuChosen(int id) override;

private:
    // The columns with the size column in the unit a list starts with (MB with two decimals, until
    // the window applies the options' unit).
    static ColumnSchema inStartUnit(ColumnSchema columns, const PaneDescriptor& pane);
    static constexpr int kStartUnit = 2;

    SystemImageList* m_images;
    int m_unit = kStartUnit;
    bool m_decimals = true;
    bool m_showIcons = false;
    bool m_deleting = false;
    const ScannedRoots* m_roots = nullptr;
};
