#pragma once
// What the folder tree does when the user works with it: picking a row by mouse or by the Up and
// Down keys (the drive table follows, the file list shows the folder's files, status panel 1 the
// path, the preview is refreshed), multi-selection and right-click menus, double click to open or
// close a row, renaming a folder in place with F2, sorting by a column title with a direction that
// flips on every click, and fitting the columns when rows open or close. And the tree's commands:
// rescan, delete and trash, removing sources, search, expansion, the folder menu.
//
// It owns the tree bar (treeBar): every command of that bar comes here (PaneBarController) and
// is dispatched by TreeCommand; the own entries of the folder menu by TreeMenuCommand.
//
// The controller knows no window: it drives its GridView and tells the rest through signals.
// Paths go out byte-exact as std::string.
#include "commandbars/CommandIds.h"
#include "commandbars/PaneBarController.h"
#include "grid/FolderTree.h"
#include "grid/PaneDescriptor.h"
#include "scan/ScanHost.h"
#include "scan/TreeChanges.h"
#include "scan/ui/TreeLayout.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class FolderTreeModel;
class GridView;
class Pacer;
class QModelIndex;
class ScanSession;
class ScannedRoots;
struct ItemMenuRequest;
struct Options;

class TreeController final : public QObject, public PaneBarController {
    Q_OBJECT
public:
    // view, model and sorts must outlive the controller; sorts are the per-level definitions that
    // the title clicks change (the scan's sort after a run applies them as they stand).
    TreeController(GridView& view, FolderTreeModel& model, LevelSortDefinitions& sorts,
                   QObject* parent = nullptr);

    // The window's busy test: while it is true, mouse, title-click, open and close handling does
    // nothing. Default: never busy.
    void setBusyTest(std::function<bool()> isBusy);
    // Whether the file list's pane is shown: status panel 1 then shows the path with "/" at the
    // end, as the file list took it. Default: shown.
    void setFileListShown(std::function<bool()> shown);
    // Shows why a rename or a deletion failed (default: a warning box over the view).
    void setMessageHandler(std::function<void(const QString&)> show);
    // Sets the main splitter's position (the tree pane's width).
    void setSplitterPositionSetter(SplitterPositionSetter setter);
    // The live option values the bar's unit and decimals commands write (FileSizeFormat,
    // SizeDecimalsFolders); without them the commands only change the view.
    void setOptions(Options* options) { m_options = options; }
    // The window's pacer: the long loops (expansion) pump events through it. nullptr: no pumping.
    void setPacer(Pacer* pacer) { m_pacer = pacer; }
    // The window's scan session: a rescan reads the folder through it (its queue tells whether
    // folders were handed over meanwhile), a deletion paces through its pacer and reads again what
    // a stop or a failure left. nullptr: rescans and deletions do nothing.
    void setScanSession(ScanSession* session) { m_session = session; }
    // Asks a yes/no question before a permanent deletion; true goes on (default: a question box
    // over the view, No preselected).
    void setQuestionHandler(std::function<bool(const QString&)> ask);
    // Shows a folder's menu and returns the chosen own entry, 0 for none (default: the item menu).
    using MenuHandler = std::function<int(const ItemMenuRequest&, const QPoint&)>;
    void setMenuHandler(MenuHandler menu);

    // Whether a row may get a new name in place: a folder row below the roots. Root rows and the
    // rows of a folder's own files are never renamed.
    static bool canRename(const FolderTree& tree, NodeId row);
    // The folder a row stands for: an own-files row stands for its parent.
    static NodeId folderOf(const FolderTree& tree, NodeId row);
    // The first selected row from the top; kNoNode when none is selected.
    NodeId firstSelectedRow() const;

public slots:
    // Makes a row the only selected and the current one and scrolls to it; nothing else.
    void selectRow(NodeId row);
    // The steps of a pick: drive table, file list, status panel 1, preview, focus back to the tree.
    void showPickedFolder(NodeId row);
    // Selects the row, shows it, and on a right click on a folder row asks for its menu.
    void clickRow(NodeId row, Qt::MouseButton button, const QPoint& viewportPos);
    // Renames the row's folder on disk; refused names and failures show the system text.
    void renameRow(NodeId row, const QString& newName);
    // Sorts every level by the column at this schema position with the flipped direction.
    void sortByTitle(int position);

    // Fits every shown column to its content, then the pane's width to the columns;
    // suspendRedraw: painting is held meanwhile.
    void resizeColumns(bool suspendRedraw);
    void setColumnShown(int position, bool visible);
    void applySizeUnit(int unit, bool decimals);

    // The bar's unit (0 Bytes .. 3 GB) and decimals: the options take them, then the size column
    // and the marks of the unit buttons and of the decimals button follow.
    void setSizeFormat(int unit, bool decimals);

    // Finds the next row whose name holds the bar's search text (box 29), after the current row
    // and wrapping to the top once; the hit is picked like a click. The focus goes back to the box.
    void startSearch();
    // Opens or closes every row; opens the rows of level L or less and closes deeper ones. Busy,
    // with the progress in status panel 1, "OK." at the end; Stop ends them early.
    void expandAll(bool expand);
    void expandLevels(int level);
    // Empties the tree and the file list ("Alle entfernen").
    void removeAllSources();

    // Reads the current row's folder again (an own-files row: its parent), in full or only its own
    // files, busy with Stop usable; the ancestors' totals follow. "OK." or the folder's absence in
    // status panel 1; then the folder's files are listed, or folders handed over meanwhile scanned.
    void rescanCurrentRow(bool full);
    // Deletes the current row's folder on disk, to the trash or (after a question naming the
    // folder and its size) for good. Own-files rows and root rows are never deleted. Busy, paced
    // like a scan with the progress in status panel 1; Stop ends it between entries, and what was
    // left is read again (its row and every ancestor follow the disk), the stop named in panel 1.
    // A failure is shown and logged; the tree stays, or is read again where part of it went.
    void deleteCurrentFolder(bool toRecycleBin);
    // The same for every selected folder row, the last first; root rows and own-files rows in the
    // selection are passed over. One question for all (their number and size) before a permanent
    // deletion; each failure is shown (once the busy state ended) and the others go on; a stop
    // ends the rows still to go.
    void deleteSelectedFolders(bool toRecycleBin);
    // Takes the current row's source out of the tree; the disk is not touched.
    void removeCurrentSource();
    // The bar's save and print: the export dialog and the print dialog over the tree as it shows
    // now (its first selected row, its size unit, its font); the window is busy while they write
    // or print. Nothing while the tree is empty.
    void saveTree();
    void printTree();
    // The bar's font: the font dialog; the tree takes the choice and its columns are fitted.
    void changeFont();
    // Percent bars in the name cells, on the rows shown now and on those of later scans.
    void showPercentBars(bool on);
    // After files of a listed folder were deleted: the tree's row of that folder is picked and reads
    // its own files again (its ancestors follow). False when the tree has no row of the folder.
    bool rereadFolderFiles(const std::string& folder);
    // Opens or closes the current row with every row below it.
    void expandBranch(bool expand);
    // The menu of one folder row: the own entries for the tree, then the system entries; the chosen
    // own entry is carried out here.
    void showFolderMenu(NodeId row, const std::string& path, const QPoint& globalPos);

signals:
    // Select the drive-table row of this row's drive.
    void driveRowWanted(NodeId row);
    // List the files of this folder (no "/" at the end) in the file list, with the busy state.
    void fileListWanted(const std::string& folder);
    // Text for status panel 1.
    void statusTextChanged(const QString& text);
    // Refresh the preview (force: reload even when the same file is shown).
    void previewWanted(bool force);
    // The menu of commands on the marked folders (several rows selected, right click).
    void markedFoldersMenuWanted(const QPoint& globalPos);
    // A folder was renamed on disk (full paths, no "/" at the end).
    void folderRenamed(const std::string& oldPath, const std::string& newPath);
    // Busy state of a long tree operation: on = hourglass, the views and bars disabled with Stop
    // usable, status panel 1 over the whole bar; off undoes it.
    void busyChanged(bool busy);
    // Empty the file list and forget the folder it shows, so the next pick lists it anew.
    void fileListCleared();
    // Text for status panel 2 (the list's status).
    void listStatusChanged(const QString& text);
    // Refresh the drive table's row of the drive that holds this row's folder.
    void driveRefreshWanted(NodeId row);
    // Work off the scan queue: folders were handed over while a rescan ran.
    void queueWanted();
    // The bar's full view: these panes go (the drive table, the file list and the largest files),
    // the tree and the link lists stay.
    void fullViewWanted(const std::vector<Pane>& hidden);

private slots:
    void onMouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& viewportPos);
    void onKeyReleased(int key, Qt::KeyboardModifiers modifiers);
    void onDoubleClicked();
    void onCellEdited(const QModelIndex& index, const QString& text);
    void onTitleClicked(int position);
    void onRowsOpenedOrClosed();

private:
    // The long loops' host: busy state, progress and the column fit after them.
    class LoopHost final : public ScanHost {
    public:
        explicit LoopHost(TreeController& tree) : m_tree(tree) {}
        void setBusy(bool on) override;
        void setStatusText(std::string_view text) override;
        void fitTreeColumns(bool) override { m_tree.resizeColumns(true); }

    private:
        TreeController& m_tree;
    };

    void executeBarCommand(CommandControl& control) override;
    // A command of the tree's bar other than a level, a column, a unit or the decimals.
    void runCommand(TreeCommand command);
    void setBusy(bool on);
    NodeId currentRow() const;
    // Where the session's roots really are; actions that change the disk start there.
    const ScannedRoots& scannedRoots() const;
    bool confirmPermanentDeletion(const std::vector<NamedFolderRow>& named);
    // Deletes the named folders (deletable rows, in selection order) busy, then shows the outcome;
    // a row that no longer shows its named folder is passed over.
    void deleteRows(const std::vector<NamedFolderRow>& named, bool toRecycleBin);
    // A row's folder path as status panel 1 shows it for a picked row.
    QString panelPathText(NodeId row) const;
    bool busy() const { return m_ownBusy || (m_isBusy && m_isBusy()); }
    bool hasRows() const;
    NodeId nodeAt(const QModelIndex& index) const;

    GridView& m_view;
    FolderTreeModel& m_model;
    LevelSortDefinitions& m_sorts;
    std::function<bool()> m_isBusy;
    std::function<bool()> m_fileListShown;
    std::function<void(const QString&)> m_showMessage;
    SplitterPositionSetter m_setSplitterPosition;
    Options* m_options = nullptr;
    Pacer* m_pacer = nullptr;
    ScanSession* m_session = nullptr;
    std::function<bool(const QString&)> m_ask;
    MenuHandler m_menu;
    LoopHost m_loopHost{*this};
    bool m_ownBusy = false;
    bool m_fitPending = false; // a column fit after expanding or collapsing rows is queued
    int m_unit = 0;            // the size column's unit and decimals as last applied
    bool m_decimals = true;
};
