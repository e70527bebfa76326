/*
 * Connects the folder-tree grid view to its model and the scan session: the view's mouse, key,
 * double-click, edit, header and expand signals reach handlers that pick folders, rename, sort,
 * fit columns, search, rescan, delete and remove sources. The work on the tree goes through the
 * functions of TreeOperations and TreeChanges, and the window follows through this controller's
 * signals (file list, drive row, status text, preview, queue). The message, question and menu
 * handlers default to Qt dialogs and setters may replace them. Long work runs with setBusy on and
 * LoopHost forwarding the loops' status, and busy() makes the mouse and header handlers ignore
 * input meanwhile.
 */
#include "scan/ui/TreeController.h"

#include "foundation/desktop/CheckedPath.h"

#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/PaneBars.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/TreeSaveDialog.h"
#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/formats/SizeTexts.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ActionGate.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/FontChoice.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"
#include "options/Options.h"
#include "scan/Pacer.h"
#include "scan/ScanSession.h"
#include "scan/StopStatus.h"
#include "scan/TreeChanges.h"
#include "scan/TreeOperations.h"

#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::string_view kModule = "frmMain";

} // namespace

TreeController::TreeController(GridView& view, FolderTreeModel& model, LevelSortDefinitions& sorts,
                               QObject* parent)
    : QObject(parent), m_view(view), m_model(model), m_sorts(sorts) {
    // Defaults: warnings and yes/no questions as Qt message boxes over the view (No is
    // preselected), the menu as the item menu at the given point; the setters below replace them.
    m_showMessage = [this](const QString& text) { QMessageBox::warning(&m_view, QString(), text); };
    m_ask = [this](const QString& text) {
        return QMessageBox::question(&m_view, QString(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    m_menu = [this](const ItemMenuRequest& request, const QPoint& at) {
        return popUpItemMenu(&m_view, request, at);
    };
    m_view.setEditorName(QString::fromStdString(TL(3718, "Ordner umbenennen")));
    connect(&m_view, &GridView::mouseReleased, this, &TreeController::onMouseReleased);
    // The menu key opens the current row's menu as a right click on that row would.
    connect(&m_view, &GridView::menuKeyPressed, this,
            [this](const QPoint& at) { onMouseReleased(Qt::RightButton, Qt::NoModifier, at); });
    connect(&m_view, &GridView::keyReleased, this, &TreeController::onKeyReleased);
    connect(&m_view, &GridView::gridDoubleClicked, this, &TreeController::onDoubleClicked);
    connect(&m_view, &GridView::cellEdited, this, &TreeController::onCellEdited);
    connect(&m_view, &GridView::titleClicked, this, &TreeController::onTitleClicked);
    // Expanded and collapsed both lead to onRowsOpenedOrClosed, which fits the columns once per
    // burst of signals.
    connect(&m_view, &QTreeView::expanded, this, &TreeController::onRowsOpenedOrClosed);
    connect(&m_view, &QTreeView::collapsed, this, &TreeController::onRowsOpenedOrClosed);
}

void TreeController::setBusyTest(std::function<bool()> isBusy) {
    m_isBusy = std::move(isBusy);
}

void TreeController::setFileListShown(std::function<bool()> shown) {
    m_fileListShown = std::move(shown);
}

void TreeController::setMessageHandler(std::function<void(const QString&)> show) {
    m_showMessage = std::move(show);
}

void TreeController::setQuestionHandler(std::function<bool(const QString&)> ask) {
    m_ask = std::move(ask);
}

void TreeController::setMenuHandler(MenuHandler menu) {
    m_menu = std::move(menu);
}

void TreeController::setSplitterPositionSetter(SplitterPositionSetter setter) {
    m_setSplitterPosition = std::move(setter);
}

// Only folder rows below the roots may be renamed; roots (level 0) and own-files rows never.
bool TreeController::canRename(const FolderTree& tree, NodeId row) {
    if (!tree.isValid(row)) return false;
    const FolderNode& n = tree.node(row);
    return n.level >= 1 && n.kind == FolderRowKind::Folder;
}

NodeId TreeController::folderOf(const FolderTree& tree, NodeId row) {
    if (!tree.isValid(row)) return kNoNode;
    const FolderNode& n = tree.node(row);
    // An own-files row stands for its parent folder; every other valid row stands for itself.
    return n.kind == FolderRowKind::OwnFiles ? n.parent : row;
}

bool TreeController::hasRows() const {
    return m_model.rowCount() > 0;
}

NodeId TreeController::nodeAt(const QModelIndex& index) const {
    return m_model.nodeOf(index);
}

// ---------------------------------------------------------------------------------------------
// Picking

void TreeController::selectRow(NodeId row) {
    trap({.routine = "Report_SelectRow", .module = kModule}, [&] {
        const QModelIndex index = m_model.indexOf(row);
        if (index.isValid()) m_view.selectOnly(index);
    });
}

void TreeController::showPickedFolder(NodeId row) {
    const FolderTree& tree = m_model.tree();
    if (!tree.isValid(row)) return;
    // The order of signals: drive row, then the file list of the folder (an own-files row lists
    // its parent), the path in the status, the preview hidden, and the focus returns to the view.
    emit driveRowWanted(row);
    emit fileListWanted(tree.fullPath(folderOf(tree, row)));
    emit statusTextChanged(panelPathText(row));
    emit previewWanted(false);
    m_view.setFocus();
}

QString TreeController::panelPathText(NodeId row) const {
    const FolderTree& tree = m_model.tree();
    std::string path = tree.fullPath(folderOf(tree, row));
    // The path as the file list leaves it: with "/" while the list is shown.
    if (!m_fileListShown || m_fileListShown()) addTrailingSlash(path);
    return QString::fromStdString(path);
}

void TreeController::clickRow(NodeId row, Qt::MouseButton button, const QPoint& viewportPos) {
    trap({.routine = "Report_MouseClick", .module = kModule}, [&] {
        const QModelIndex index = m_model.indexOf(row);
        if (!index.isValid()) return;
        if (QItemSelectionModel* s = m_view.selectionModel()) {
            s->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            s->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
        showPickedFolder(row);
        const FolderTree& tree = m_model.tree();
        // The folder menu opens only for rows whose IsFolder cell holds 1; the point is mapped to
        // screen coordinates for the menu.
        if (button == Qt::RightButton && tree.cell(row, "IsFolder") == CellValue(1))
            showFolderMenu(row, tree.fullPath(row), m_view.viewport()->mapToGlobal(viewportPos));
    });
}

void TreeController::onMouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                     const QPoint& viewportPos) {
    trap({.routine = "tvwPL_MouseUp", .module = kModule}, [&] {
        // Ignored while there are no rows, while the view's updates are off or while busy.
        if (!hasRows() || !m_view.updatesEnabled() || busy()) return;
        const QModelIndex hit = m_view.hitTest(viewportPos);
        QItemSelectionModel* selection = m_view.selectionModel();
        if (!selection) return;
        const bool noModifiers =
            (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (!hit.isValid()) {
            // A click on empty space with no Shift, Ctrl or Alt clears the selection; with one of
            // them the selection stays.
            if (noModifiers) m_view.deselectAll();
            return;
        }
        const NodeId row = nodeAt(hit);
        if (button == Qt::LeftButton) {
            // The view has set the selection already.
            if (m_view.selectedRowCount() == 1) clickRow(row, button, viewportPos);
            return;
        }
        const bool right = button == Qt::RightButton;
        // The right button selects through selectForMenu; other buttons replace the selection only
        // without modifiers.
        if (right)
            m_view.selectForMenu(hit);
        else if (noModifiers)
            m_view.selectOnly(hit);
        const int selected = m_view.selectedRowCount();
        // One selected row acts as a click on it; several selected rows with the right button ask
        // for the menu of the marked folders instead.
        if (selected == 1)
            clickRow(row, button, viewportPos);
        else if (selected > 1 && right)
            emit markedFoldersMenuWanted(m_view.viewport()->mapToGlobal(viewportPos));
    });
}

void TreeController::onKeyReleased(int key, Qt::KeyboardModifiers) {
    trap({.routine = "tvwPL_KeyUp", .module = kModule}, [&] {
        const QModelIndexList selected = m_view.selectedRowsInOrder();
        if (selected.isEmpty()) return;
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // After an arrow key the first selected row in view order is shown.
            showPickedFolder(nodeAt(selected.first()));
        } else if (key == Qt::Key_F2) {
            // F2 starts editing column 0 only for exactly one selected row that canRename allows.
            if (selected.size() != 1 || !canRename(m_model.tree(), nodeAt(selected.first()))) return;
            m_view.setEditState(selected.first().siblingAtColumn(0), GridView::EditBegin);
        }
    });
}

void TreeController::onDoubleClicked() {
    trap({.routine = "tvwPL_DblClick", .module = kModule}, [&] {
        if (!hasRows()) return;
        const QModelIndexList selected = m_view.selectedRowsInOrder();
        if (selected.isEmpty()) return;
        // Toggles only the first selected row in view order.
        m_view.setExpanded(selected.first(), !m_view.isExpanded(selected.first()));
    });
}

// ---------------------------------------------------------------------------------------------
// Rename

void TreeController::onCellEdited(const QModelIndex& index, const QString& text) {
    renameRow(nodeAt(index), text);
}

void TreeController::renameRow(NodeId row, const QString& newName) {
    FolderTree& tree = m_model.tree();
    std::string oldName, newText;
    trapWith(
        {.routine = "tvwPL_GridCellAfterEditing", .module = kModule},
        [&] {
            // The error report gets oldName and newText as far as the body filled them, so they
            // stay empty when it failed before them.
            return std::vector<TextValue>{oldName, newText};
        },
        [&] {
            if (!canRename(tree, row)) return;
            oldName = tree.node(row).text;
            // Compared as shown: a name that is not valid UTF-8 shows altered, and ending its edit
            // unchanged must not rename the folder to the altered text.
            if (newName == QString::fromStdString(oldName)) return;
            newText = newName.toStdString();
            // canRename demands level 1 or deeper, so the row has a parent whose full path joins
            // with the old name.
            const std::string parent = tree.fullPath(tree.node(row).parent);
            const std::string oldPath = joinPath(parent, oldName);
            // Only the folder the row shows, reached from its root without following a link.
            const std::string error =
                renameShownEntry(scannedRoots(), oldPath, shownFolderEntry(tree, row), newText);
            if (!error.empty()) {
                if (m_showMessage) m_showMessage(QString::fromStdString(error));
                // A failed rename cancels the edit, so the cell goes back to the old name.
                m_view.setEditState(QModelIndex(), GridView::EditCancel);
                return;
            }
            // The row takes the new name only after the disk rename succeeded; folderRenamed
            // carries the old and the new full path.
            tree.setText(row, newText);
            emit folderRenamed(oldPath, joinPath(parent, newText));
        });
}

// ---------------------------------------------------------------------------------------------
// Sort and columns

void TreeController::onTitleClicked(int position) {
    sortByTitle(position);
}

// A click right after a column resize sorts at once: Qt's header raises no click for a resize, so
// there is nothing to skip.
void TreeController::sortByTitle(int position) {
    trap({.routine = "tvwPL_GridColumnTitleClick", .module = kModule}, [&] {
        FolderTree& tree = m_model.tree();
        if (tree.empty() || !m_view.updatesEnabled() || busy()) return;
        const ColumnSchema& columns = m_model.columns();
        // Position 0 and positions past the last column do not sort.
        if (position < 1 || position >= columns.count()) return;
        {
            // Both pauses end with this block, before resizeColumns fits the columns.
            RedrawPause wait(RedrawPause::BusyPointer);
            RedrawPause pause(&m_view);
            // Each level turns its own last direction round.
            const std::uint32_t deepest = tree.deepestLevel();
            // Every level from 0 to the deepest gets the clicked column, each with its direction
            // derived from that level's own last direction.
            for (std::uint32_t level = 0; level <= deepest; ++level)
                m_sorts.set(level, titleClickSort(columns.at(position), m_sorts.at(level).direction));
            tree.sortAllLevels(m_sorts);
            const QModelIndex first = m_model.index(0, 0);
            // After the sort the first row is the only selected one and the view scrolls to the
            // top.
            m_view.selectOnly(first);
            m_view.scrollToTop();
        }
        resizeColumns(true);
    });
}

void TreeController::onRowsOpenedOrClosed() {
    // One fit for a burst: opening a branch with all its rows sends one signal per row.
    if (busy() || m_fitPending) return;
    // The flag lets one fit through per burst; the zero-delay timer fires once the queued signals
    // are handled, and busy is tested again there because a long loop may have started.
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        if (!busy()) resizeColumns(true);
    });
}

void TreeController::resizeColumns(bool suspendRedraw) {
    fitTreeViewColumns(m_view, suspendRedraw, m_setSplitterPosition);
}

void TreeController::setColumnShown(int position, bool visible) {
    setTreeColumnShown(m_view, m_model, position, visible, m_setSplitterPosition);
}

void TreeController::applySizeUnit(int unit, bool decimals) {
    // The unit and decimals are kept for the decimals toggle and for saving the tree.
    m_unit = unit;
    m_decimals = decimals;
    setTreeSizeUnit(m_model, &m_view, unit, decimals);
}

void TreeController::setSizeFormat(int unit, bool decimals) {
    if (m_options) {
        // The options, when set, take the new format, so both size formats are written together.
        m_options->FileSizeFormat = static_cast<std::uint8_t>(unit);
        m_options->SizeDecimalsFolders = decimals ? 1 : 0;
    }
    applySizeUnit(unit, decimals);
    // The bar's marks follow the new unit and decimals.
    if (bar())
        syncSizeFormatMarks(*bar(), cmdId(TreeCommand::Bytes), unit, cmdId(TreeCommand::Decimals), decimals);
}

// ---------------------------------------------------------------------------------------------
// The tree bar

void TreeController::executeBarCommand(CommandControl& control) {
    using C = TreeCommand;
    const int id = control.id();
    if (id >= cmdId(C::ExpandLevel1) && id <= cmdId(C::ExpandLevel10))
        expandLevels(id - cmdId(C::ExpandLevel1));
    else if (const int position = columnOfToggle(Pane::Tree, id); kTreePane.toggleOfPosition(position) >= 0)
        setColumnShown(position, toggleBarMark(id));
    else if (id >= cmdId(C::Bytes) && id <= cmdId(C::Gigabytes))
        // The decimals stay as the options hold them.
        setSizeFormat(id - cmdId(C::Bytes), m_options ? m_options->SizeDecimalsFolders == 1 : m_decimals);
    else if (id == cmdId(C::Decimals))
        setSizeFormat(m_unit, toggleBarMark(id));
    else
        runCommand(static_cast<C>(id));
}

void TreeController::runCommand(TreeCommand command) {
    using C = TreeCommand;
    switch (command) {
    case C::Refresh:
        // Refresh reads the current row's whole subtree again.
        return rescanCurrentRow(true);
    case C::RemoveSource:
        return removeCurrentSource();
    case C::Save:
        return saveTree();
    case C::Print:
        return printTree();
    case C::RemoveAllSources:
        return removeAllSources();
    case C::Collapse:
        return expandAll(false);
    case C::Expand:
        return expandAll(true);
    case C::FitColumns:
        return resizeColumns(true);
    case C::SearchText: // Enter in the search box
    case C::Search:
        return startSearch();
    case C::FullView:
        emit fullViewWanted({Pane::DriveTable, Pane::FileList, Pane::LargestFiles});
        return;
    case C::Font:
        return changeFont();
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Long loops

void TreeController::setBusy(bool on) {
    // The flag is the controller's own busy state; the signal lets the window follow it.
    m_ownBusy = on;
    emit busyChanged(on);
}

void TreeController::LoopHost::setBusy(bool on) {
    // LoopHost forwards busy and status text to the controller, so the tree loops behave as the
    // controller's own long work.
    m_tree.setBusy(on);
}

void TreeController::LoopHost::setStatusText(std::string_view text) {
    // The view does not end in a null, so its size is passed explicitly.
    emit m_tree.statusTextChanged(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TreeController::expandAll(bool expand) {
    setAllRowsExpanded(m_model.tree(), expand, &m_loopHost, m_pacer);
}

void TreeController::expandLevels(int level) {
    expandToLevel(m_model.tree(), level, &m_loopHost, m_pacer);
}

// ---------------------------------------------------------------------------------------------
// Search

void TreeController::startSearch() {
    trap({.routine = "Report_StartSearch", .module = kModule}, [&] {
        const FolderTree& tree = m_model.tree();
        const auto next = [&](const QModelIndex& from, const std::string& text) {
            // The search starts from the row index of the given index, or -1 when there is none.
            const long start = from.isValid() ? static_cast<long>(tree.indexOf(nodeAt(from))) : -1;
            const TreeSearchHit hit = findNextTreeRow(tree, start, text);
            return hit.row < 0 ? QModelIndex()
                               : m_model.indexOf(tree.rowAt(static_cast<std::size_t>(hit.row)));
        };
        searchFromBar(cmdId(TreeCommand::SearchText), m_view, next,
                      [this](const QModelIndex& hit) { showPickedFolder(nodeAt(hit)); });
    });
}

// ---------------------------------------------------------------------------------------------
// Removing sources

void TreeController::removeAllSources() {
    // Clears every source at once, then empties the file list, its status and the preview.
    m_model.tree().clear();
    emit fileListCleared();
    emit listStatusChanged(QString());
    emit previewWanted(false);
}

void TreeController::removeCurrentSource() {
    trap({.routine = "Report_RemoveFolders", .module = kModule}, [&] {
        FolderTree& tree = m_model.tree();
        // The current row's root stands for its whole source; no current row gives kNoNode and
        // nothing is removed.
        const NodeId root = rootOf(tree, currentRow());
        if (root == kNoNode) return;
        {
            RedrawPause pause(&m_view);
            tree.remove(root);
        }
        // The file list is emptied and forgets its folder whichever it was: a folder it still
        // remembered would not be listed again when picked.
        emit fileListCleared();
        // The list status is cleared only while the list is shown, or when no test is set.
        if (!m_fileListShown || m_fileListShown()) emit listStatusChanged(QString());
        emit previewWanted(false);
        emit statusTextChanged(QString());
    });
}

// ---------------------------------------------------------------------------------------------
// Save, print, font, percent bars

NodeId TreeController::firstSelectedRow() const {
    const QModelIndexList selected = m_view.selectedRowsInOrder();
    // Save and print mark the first selected row in view order, or none.
    return selected.isEmpty() ? kNoNode : nodeAt(selected.first());
}

void TreeController::saveTree() {
    const FolderTree& tree = m_model.tree();
    if (tree.empty()) return;
    const TreeExportSource source{
        .tree = tree,
        .selectedRow = firstSelectedRow(),
        .format = {.sizeUnit = m_unit, .decimals = m_decimals, .separators = programSeparators()},
        .askFileName = {},
        .pace = [this] {
            // Saving turns the same pacer as the scan, when one is set.
            if (m_pacer) m_pacer->pace();
        }};
    TreeSaveDialog dialog(source, m_view.window());
    // The dialog's own Cancel stops its work: Stop stays disabled.
    dialog.setBusyHandler(windowBusyHandler(false));
    dialog.exec();
}

void TreeController::printTree() {
    if (m_model.tree().empty()) return;
    const TreePrintSource source{.model = m_model,
                                 .selectedRow = firstSelectedRow(),
                                 .font = m_view.font(),
                                 .indentation = m_view.indentation(),
                                 .pacer = m_pacer,
                                 .busy = windowBusyHandler(false)};
    // Print gets the model, the view's font and indentation, so the printout matches the view.
    PrintDialog dialog(source, m_view.window());
    dialog.exec();
}

void TreeController::changeFont() {
    trap({.routine = "ChangeFont", .module = kModule}, [&] {
        // The columns are fitted only when a new font was chosen.
        if (changeGridFont(m_view)) resizeColumns(true);
    });
}

void TreeController::showPercentBars(bool on) {
    // The view is repainted at once, since the bars draw in the rows' cells.
    m_model.setShowPercentBars(on);
    m_view.viewport()->update(); // rows below the roots paint their name cells anew too
}

// ---------------------------------------------------------------------------------------------
// Rescan

const ScannedRoots& TreeController::scannedRoots() const {
    static const ScannedRoots none; // without a session no link may lie anywhere on a path
    return m_session ? m_session->results().roots : none;
}

NodeId TreeController::currentRow() const {
    const QModelIndex current = m_view.currentIndex();
    return current.isValid() ? m_model.nodeOf(current) : kNoNode;
}

void TreeController::rescanCurrentRow(bool full) {
    trap({.routine = "Report_Rescan", .module = kModule}, [&] {
        FolderTree& tree = m_model.tree();
        const NodeId row = currentRow();
        // A rescan needs a session and a valid current row; otherwise nothing, not even the file
        // list, changes.
        if (!m_session || !tree.isValid(row)) return;
        // The file list and preview are emptied before the rescan, since the folder's files may
        // change.
        emit fileListCleared();
        emit previewWanted(false);
        RescanOutcome out;
        {
            // The busy state ends on every path, also after an error.
            setBusy(true);
            const ScopeExit idle([this] { setBusy(false); });
            // During the rescan the folder row is selected, the parent of an own-files row.
            selectRow(folderOf(tree, row));
            out = rescanRow(*m_session, row, full);
        }
        if (out.folder != kNoNode) {
            emit driveRefreshWanted(out.folder);
            // The folder row is picked, also when the rescan started from its own-files row.
            selectRow(out.folder);
            // The status names a vanished folder first, then a stop, else "OK.".
            emit statusTextChanged(QString::fromStdString(
                out.gone          ? TL(4402, "Der Ordner '%1' existiert nicht mehr.", {out.path})
                : stopRequested() ? stoppedScanText()
                                  : TL(3525, "OK.")));
            // Waiting queued scans go first; otherwise the folder's files are listed again, unless
            // the folder is gone.
            if (!m_session->queue().empty())
                emit queueWanted();
            else if (!out.gone)
                emit fileListWanted(out.path);
        }
        // Reset on every path through, so a stop of this rescan cannot end the next operation.
        stopStatus() = StopNone;
    });
}

bool TreeController::rereadFolderFiles(const std::string& folder) {
    // The tree's row of the listed folder, whatever row the tree has current now.
    const NodeId row = findFolderRow(m_model.tree(), folder);
    if (row == kNoNode) return false;
    selectRow(row);
    rescanCurrentRow(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deleting

bool TreeController::confirmPermanentDeletion(const std::vector<NamedFolderRow>& named) {
    const FolderTree& tree = m_model.tree();
    // A row inside another named row is counted with it.
    auto insideAnother = [&](NodeId n) {
        // Walks each row's ancestors against the named rows: with A and A/B named, only A's size
        // counts, since it holds B's.
        for (NodeId p = tree.node(n).parent; p != kNoNode; p = tree.node(p).parent)
            for (const NamedFolderRow& other : named)
                if (other.row == p) return true;
        return false;
    };
    std::int64_t size = 0;
    for (const NamedFolderRow& n : named)
        if (!insideAnother(n.row)) size += tree.node(n.row).size;
    const std::string sizeText = formatSizeAuto(size, true);
    const std::string question =
        named.size() == 1
            ? TL(4400, "Den Ordner '%1' (%2) endgültig löschen? Er kommt nicht in den Papierkorb.",
                 {named.front().path, sizeText})
            : TL(4401, "%1 Ordner (%2) endgültig löschen? Sie kommen nicht in den Papierkorb.",
                 {static_cast<std::int64_t>(named.size()), sizeText});
    // With no question handler set the deletion goes ahead.
    return !m_ask || m_ask(QString::fromStdString(question));
}

void TreeController::deleteCurrentFolder(bool toRecycleBin) {
    trap({.routine = "Report_DeleteFolder", .module = kModule}, [&] {
        // Nothing scans or changes the tree while the question is open and the folder goes; the
        // folder is named now and goes only while its row still shows it.
        const ActionGate::Hold gate;
        // The gate lasts through the question and the deletion, so nothing scans or changes the
        // tree between the naming and the deleting.
        const NodeId row = currentRow();
        if (!m_session || !isDeletableFolderRow(m_model.tree(), row)) return;
        // The row is named before the question, so deleteRows deletes it only if after the answer
        // it still shows the same path and identity.
        const std::vector<NamedFolderRow> named{nameFolderRow(m_model.tree(), row)};
        if (!toRecycleBin && !confirmPermanentDeletion(named)) return;
        deleteRows(named, toRecycleBin);
    });
}

void TreeController::deleteSelectedFolders(bool toRecycleBin) {
    trap({.routine = "DeleteFolders", .module = kModule}, [&] {
        const ActionGate::Hold gate; // as for one folder
        FolderTree& tree = m_model.tree();
        std::vector<NamedFolderRow> named;
        // Rows are taken in selection order; rows that may not be deleted are skipped without a
        // message.
        for (const QModelIndex& index : m_view.selectedRowsInSelectionOrder())
            if (const NodeId n = nodeAt(index); isDeletableFolderRow(tree, n))
                named.push_back(nameFolderRow(tree, n));
        // Nothing happens without a session or a deletable row.
        if (!m_session || named.empty()) return;
        if (!toRecycleBin && !confirmPermanentDeletion(named)) return;
        deleteRows(named, toRecycleBin);
    });
}

void TreeController::deleteRows(const std::vector<NamedFolderRow>& named, bool toRecycleBin) {
    FolderTree& tree = m_model.tree();
    std::vector<NodeId> rows;
    for (const NamedFolderRow& n : named)
        if (stillShows(tree, n)) rows.push_back(n.row);
    // When no named row is still shown, nothing is deleted and the busy state is never set.
    if (rows.empty()) return;
    const NodeId current = currentRow();
    // One row: afterwards its parent is shown, or the row itself when part of it stayed. Several:
    // the parent of the row highest in the tree, which is never one of the rows.
    const NodeId first = *std::min_element(
        rows.begin(), rows.end(), [&](NodeId a, NodeId b) { return tree.indexOf(a) < tree.indexOf(b); });
    const NodeId firstParent = tree.node(first).parent;
    bool changed = false;
    std::string stopText;
    std::vector<std::string> failures;
    {
        // The busy state ends on every path, also after an error.
        setBusy(true);
        const ScopeExit idle([this] { setBusy(false); });
        stopStatus() = StopNone;
        // From the last selected row to the first; a row inside one deleted before is gone with it
        // (and its handle may be another row's by now).
        for (auto it = named.rbegin(); it != named.rend(); ++it) {
            if (!stillShows(tree, *it)) continue;
            // The parent is read before the deletion, which may take the row out of the tree.
            const NodeId parent = tree.node(it->row).parent;
            const FolderDeletion done = deleteFolderRow(*m_session, it->row, toRecycleBin, &m_loopHost);
            // A done or a partly done and reread deletion changed the tree, so the drive view of
            // the parent is refreshed.
            if (done.code == 0 || done.reread) {
                changed = true;
                emit driveRefreshWanted(parent);
            }
            if (done.stopped()) {
                // A stop ends the loop; its message is kept and shown last, over the status set
                // afterwards.
                stopText = done.message;
                break;
            }
            // Failures are gathered and shown after the busy state ended, one message each.
            if (done.code != 0) failures.push_back(done.message);
            if (stopRequested()) break; // a stop that came when no more entries were to go
        }
    }
    stopStatus() = StopNone;
    for (const std::string& text : failures)
        if (m_showMessage) m_showMessage(QString::fromStdString(text));
    if (changed) {
        // One row stays shown when part of it remained; otherwise, and for several rows, the
        // parent of the highest row is picked.
        const NodeId pick = rows.size() == 1 && tree.isValid(first) ? first : firstParent;
        emit fileListCleared();
        selectRow(pick);
        showPickedFolder(pick);
    } else if (tree.isValid(current)) {
        emit statusTextChanged(panelPathText(current)); // over the progress shown meanwhile
    }
    // The stop text comes last, so it stays over the status that showPickedFolder set.
    if (!stopText.empty()) emit statusTextChanged(QString::fromStdString(stopText));
}

// ---------------------------------------------------------------------------------------------
// Expansion of one row, the folder menu

void TreeController::expandBranch(bool expand) {
    trap({.routine = "Report_ExpandSubFolders", .module = kModule}, [&] {
        const NodeId row = currentRow();
        if (!m_model.tree().isValid(row)) return;
        RedrawPause wait(RedrawPause::BusyPointer);
        // Busy meanwhile, so the rows' open and close events do not fit the columns one by one.
        m_ownBusy = true;
        setBranchExpanded(m_model.tree(), row, expand);
        m_ownBusy = false;
        resizeColumns(true);
        emit statusTextChanged(QString::fromStdString(TL(3525, "OK.")));
    });
}

void TreeController::showFolderMenu(NodeId row, const std::string& path, const QPoint& globalPos) {
    trap({.routine = "Report_ShellContextMenu", .module = kModule}, [&] {
        const FolderTree& tree = m_model.tree();
        // A menu needs a path, a valid row and a menu handler.
        if (path.empty() || !tree.isValid(row) || !m_menu) return;
        ItemMenuRequest request;
        request.controlName = QStringLiteral("tvwPL");
        request.items = {path};
        request.treeLevel = static_cast<int>(tree.node(row).level);
        request.rowText = tree.node(row).text;
        // The entry chosen starts the same handler as its bar command or key; renaming goes
        // through F2, so canRename is checked there too.
        switch (m_menu(request, globalPos)) {
        case MenuScanFolder:
            rescanCurrentRow(true);
            break;
        case MenuRemoveSource:
            removeCurrentSource();
            break;
        case MenuTrashFolder:
            deleteCurrentFolder(true);
            break;
        case MenuDeleteFolder:
            deleteCurrentFolder(false);
            break;
        case MenuCollapse:
            expandBranch(false);
            break;
        case MenuExpand:
            expandBranch(true);
            break;
        case MenuRenameFolder:
            onKeyReleased(Qt::Key_F2, Qt::NoModifier);
            break;
        default: // nothing chosen, or a system entry, which ran in the menu
            break;
        }
    });
}
