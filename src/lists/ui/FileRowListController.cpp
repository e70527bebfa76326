/*
 * Shared behaviour for lists whose rows are files. It maps rows to full paths and applies the size
 * unit and decimals to the size column and to the bar's marks. It also provides icons looked up by
 * file name, and handles the bar's unit, decimals, icons, delete and trash actions, the F2, Enter
 * and Delete keys, and the row menu. Deletion names the selected files, asks, then deletes them
 * while an ActionGate hold and m_deleting keep other work out, and reports the result both to this
 * list and by signal. Renaming starts the grid's editor; renameRow renames on disk and updates the
 * rows.
 */
#include "lists/ui/FileRowListController.h"

#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/PaneBars.h"
#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ActionGate.h"
#include "foundation/ui/DesktopServices.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/SizeUnits.h"
#include "grid/ui/GridView.h"
#include "options/Options.h"

namespace {

constexpr std::string_view kModule = "frmMain";

} // namespace

FileRowListController::FileRowListController(const PaneDescriptor& pane, GridView& view,
                                             ListTable<FileRow>* list, ColumnSchema columns,
                                             SystemImageList* images, QObject* parent)
    : ListTableController(pane, view, list, inStartUnit(std::move(columns), pane), parent), m_images(images) {
}

ColumnSchema FileRowListController::inStartUnit(ColumnSchema columns, const PaneDescriptor& pane) {
    // The pane's position of its size column tells which column takes the unit.
    applyListSizeUnit(columns, pane.positionOf("size"), kStartUnit, true);
    return columns;
}

FileRowListController::~FileRowListController() = default;

std::string FileRowListController::rowPath(int row) const {
    // Out-of-range rows, including -1, give an empty path, which openRow treats as nothing to
    // open.
    if (row < 0 || static_cast<std::size_t>(row) >= list().size()) return {};
    return fileRowPath(list().at(static_cast<std::size_t>(row)), listFolder());
}

// ---------------------------------------------------------------------------------------------
// Units and icons

void FileRowListController::setSizeFormat(int unit, bool decimals) {
    trap({.routine = routine("Set_SizeFormat"), .module = kModule}, [&] {
        m_unit = unit;
        m_decimals = decimals;
        // A copy of the model's columns is rewritten and set back whole, so the model takes the
        // new unit in one step.
        ColumnSchema columns = model().columns();
        applyListSizeUnit(columns, sizePosition(), unit, decimals);
        model().setColumns(std::move(columns));
        if (bar())
            syncSizeFormatMarks(*bar(), cmdId(ListCommand::Bytes), unit, cmdId(ListCommand::Decimals),
                                decimals);
        // Only the size column is refit; the status text then follows in the new unit.
        view().fitColumn(GridView::columnOfPosition(sizePosition()));
        showFileStat();
    });
}

void FileRowListController::applyIconProvider() {
    // With icons switched off or no image list, the model gets an empty provider.
    if (!m_showIcons || !m_images) {
        model().setIconProvider({});
        return;
    }
    // By the row's name only: the file is never looked at.
    model().setIconProvider([this](int row) {
        // The provider reads the list at draw time, so it sees the rows of that moment. Rows
        // beyond the list get an empty icon.
        if (row < 0 || static_cast<std::size_t>(row) >= list().size()) return QIcon();
        return m_images->iconOf(m_images->indexOfFileName(list().at(static_cast<std::size_t>(row)).name));
    });
}

void FileRowListController::setFileIcons(bool showIcons, bool clear) {
    trap({.routine = routine("SetFileIcons"), .module = kModule}, [&] {
        m_showIcons = showIcons;
        if (showIcons) {
            // Rows that have their icon keep it; the others get theirs when they come into view.
            if (!model().showsIcons()) applyIconProvider();
        } else if (clear) {
            applyIconProvider();
        }
    });
}

void FileRowListController::applyOptionFormats() {
    // Each field the pane's options lack is skipped. Unit and decimals are applied only as a pair,
    // and a stored 1 means on.
    if (!options()) return;
    const ListOptionFields fields = listOptionFields(*options(), pane().pane);
    if (fields.unit && fields.decimals) setSizeFormat(*fields.unit, *fields.decimals == 1);
    if (fields.icons) setFileIcons(*fields.icons == 1, false);
}

// ---------------------------------------------------------------------------------------------
// Rows

std::vector<std::string> FileRowListController::menuItems(const std::vector<int>& rows, int) const {
    // Each row index becomes its full path; a row out of range gives an empty string in its place.
    std::vector<std::string> items;
    for (int row : rows)
        items.push_back(rowPath(row));
    return items;
}

void FileRowListController::openRow(int row) {
    const std::string path = rowPath(row);
    if (!path.empty()) openWithApplication(path, "", false, &view());
}

// ---------------------------------------------------------------------------------------------
// Deleting

const ScannedRoots& FileRowListController::scannedRoots() const {
    // Without roots, an empty static set is returned, so deletion and renaming always receive a
    // reference.
    static const ScannedRoots none;
    return m_roots ? *m_roots : none;
}

void FileRowListController::deleteFiles(bool toRecycleBin) {
    trap({.routine = routine("DeleteFiles"), .module = kModule}, [&] {
        // A request made while a deletion runs, or while the window is busy, is dropped.
        if (m_deleting || busy()) return;
        // Nothing refills the list or scans while the question is open and the files go: the
        // question's event loop would run it. The files are named now, by path and identity, and
        // only they go, whatever the list shows after the question.
        const ActionGate::Hold gate;
        const std::string folder = listFolder();
        const std::vector<NamedFile> files = nameFileRows(list(), selectedRows(), folder);
        // With nothing selected, no question is asked.
        if (files.empty()) return;
        // Enter keeps files that would not go to the trash.
        if (!ask(QString::fromStdString(deletionQuestion(files, toRecycleBin)), !toRecycleBin)) return;
        SelectionDeletion done;
        {
            m_deleting = true;
            // ScopeExit clears m_deleting when the block is left, including when an exception
            // unwinds to trap.
            const ScopeExit deleted([this] { m_deleting = false; });
            done = deleteNamedFiles(
                list(), files, listFolder(), scannedRoots(), toRecycleBin,
                [this](const std::string& message) { showMessage(QString::fromStdString(message)); });
        }
        // Only when files went does the list drop them, together with their other links, before
        // listeners are told.
        if (!done.deleted.empty()) {
            followDeletion(done.deleted); // other links of a deleted file in this list
            emit filesDeleted(done.deleted);
        }
        // Runs even when nothing was deleted, with the folder as it stood before the question.
        afterDeletion(folder);
    });
}

void FileRowListController::followDeletion(const std::vector<DeletedFile>& deleted) {
    forgetDeletedFiles(list(), listFolder(), deleted);
}

// ---------------------------------------------------------------------------------------------
// Renaming

void FileRowListController::beginRename() {
    const std::vector<int> rows = selectedRows();
    // Only a single selected row is renamed; no selection or several selected rows do nothing.
    if (rows.size() != 1) return;
    view().setEditState(model().index(rows.front(), 0), GridView::EditBegin);
}

void FileRowListController::renameRow(int row, const QString& text) {
    std::string oldName, newName;
    // The first lambda supplies the old and new names to the trap. Because they are captured by
    // reference, they hold whatever the rename had set before a failure.
    trapWith(
        {.routine = eventRoutine("GridCellAfterEditing"), .module = kModule},
        [&] {
            return std::vector<TextValue>{oldName, newName};
        },
        [&] {
            if (row < 0 || static_cast<std::size_t>(row) >= list().size()) return;
            const FileRow& r = list().at(static_cast<std::size_t>(row));
            oldName = r.name;
            // Compared as shown: a name that is not valid UTF-8 shows altered, and ending its edit
            // unchanged must not rename the file to the altered text.
            if (text == QString::fromStdString(oldName)) return;
            newName = text.toStdString();
            // When the list has no folder, the row's own path serves as the folder, so each row is
            // renamed where it lies.
            const std::string folder = listFolder().empty() ? r.path : listFolder();
            const std::string error = renameFileInFolder(scannedRoots(), r, folder, newName);
            if (!error.empty()) {
                showMessage(QString::fromStdString(error));
                // On failure the message is shown and the edit is cancelled.
                view().setEditState(QModelIndex(), GridView::EditCancel);
                return;
            }
            // Both the list and listeners get the old full path and the bare new name. With folder
            // /a/ and x.txt renamed to y.txt, these are /a/x.txt and y.txt.
            followRename(folder + oldName, newName);
            emit fileRenamed(folder + oldName, newName);
            emit previewWanted(false);
        });
}

void FileRowListController::followRename(const std::string& oldPath, const std::string& newName) {
    // The type name is taken from the new name, so a changed extension changes the type. Without
    // an image list the type is empty.
    const std::string type = m_images ? m_images->typeName(newName) : std::string();
    ::followRename(list(), listFolder(), oldPath, newName, type);
}

// ---------------------------------------------------------------------------------------------
// Bar, keys, menu

void FileRowListController::runBarCommand(const BarCommand& command, CommandControl& control) {
    // Without options, or without a field for this pane, a choice applies to the list only and is
    // not stored.
    const ListOptionFields fields =
        options() ? listOptionFields(*options(), pane().pane) : ListOptionFields{};
    switch (command.action) {
    case BarAction::Unit:
        // The unit is the command's index. Decimals keep the stored value when there is one, and
        // otherwise the current setting.
        if (fields.unit) *fields.unit = static_cast<std::uint8_t>(command.index);
        setSizeFormat(command.index, fields.decimals ? *fields.decimals == 1 : m_decimals);
        break;
    case BarAction::Decimals: {
        // The control's mark is flipped, and its new state is used.
        const bool on = toggleBarMark(control.id());
        if (fields.decimals) *fields.decimals = on ? 1 : 0;
        setSizeFormat(m_unit, on);
        break;
    }
    case BarAction::Icons: {
        const bool on = toggleBarMark(control.id());
        if (fields.icons) *fields.icons = on ? 1 : 0;
        setFileIcons(on, true);
        // Column 0 is refit after the icons change.
        view().fitColumn(0);
        break;
    }
    case BarAction::Delete:
        deleteFiles(false);
        break;
    case BarAction::Trash:
        deleteFiles(true);
        break;
    default:
        break;
    }
}

void FileRowListController::otherKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_F2:
        beginRename();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QModelIndex current = view().currentIndex();
        const std::vector<int> rows = selectedRows();
        // Enter opens the current row when it is selected, otherwise the first selected row. With
        // no selection, nothing opens.
        if (current.isValid() && view().selectionModel()->isRowSelected(current.row(), QModelIndex()))
            openRow(current.row());
        else if (!rows.empty())
            openRow(rows.front());
        break;
    }
    case Qt::Key_Delete:
        // Delete moves to the trash; with Shift the files go for good.
        deleteFiles(!(modifiers & Qt::ShiftModifier));
        break;
    default:
        break;
    }
}

void FileRowListController::menuChosen(int id) {
    switch (id) {
    case MenuTrashFiles:
        deleteFiles(true);
        break;
    case MenuDeleteFiles:
        deleteFiles(false);
        break;
    case MenuRenameFile:
        beginRename();
        break;
    case MenuOpenFileFolder: {
        const std::vector<int> rows = selectedRows();
        // Only the first selected row's file is shown in the file manager.
        if (!rows.empty()) showInFileManager(rowPath(rows.front()));
        break;
    }
    default:
        break;
    }
}
