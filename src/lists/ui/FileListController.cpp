/*
 * Lists the folder chosen in the tree through a FileListLoader, and acts as that loader's host. As
 * host it pumps events, sets the wait cursor and the window's busy state, passes on status text
 * and type names, and after a listing flushes the model, attaches icons and fits the columns. Bar,
 * key and deletion handling come from FileRowListController; this file adds Refresh, the status
 * line and preview requests. During showFolder, an application-wide event filter turns Escape into
 * a stop request for the walk.
 */
#include "lists/ui/FileListController.h"

#include "foundation/errors/Trap.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/ui/GridView.h"
#include "lists/ListColumns.h"
#include "lists/ListStatusTexts.h"
#include "scan/StopStatus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

constexpr std::string_view kModule = "frmMain";

QString qText(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

FileListController::FileListController(GridView& view, ColumnSchema columns, SystemImageList* images,
                                       Pacer* pacer, QObject* parent)
    : FileRowListController(kFileListPane, view, nullptr, std::move(columns), images, parent),
      m_loader(list(), this, pacer) {
    list().setSortDefinition(fileListInitialSort());
}

FileListController::~FileListController() = default;

void FileListController::setPaneShown(bool shown) {
    m_paneShown = shown;
    if (!shown) clear();
}

void FileListController::clear() {
    m_loader.forgetShownFolder();
    list().clear();
}

std::string FileListController::showFolder(std::string path, bool busy) {
    if (m_loader.walking()) return path; // a request from an event pumped by the walk
    // Escape ends the walk wherever the focus is, also when the caller is busy already.
    QCoreApplication::instance()->installEventFilter(this);
    // The filter is in place only for the duration of the load call. Outside it, Escape reaches
    // its usual receiver.
    m_loader.load(path, busy);
    QCoreApplication::instance()->removeEventFilter(this);
    emit previewWanted(false); // the preview shows a file the list shows, or nothing
    return path;
}

void FileListController::refresh() {
    trap({.routine = "List_Files_Refresh", .module = kModule}, [&] {
        m_loader.reload();
        emit previewWanted(false);
    });
}

void FileListController::showFileStat() {
    trap({.routine = "List_Files_ShowFileStat", .module = kModule}, [&] {
        // Nothing is reported while the pane is hidden or the list is not shown.
        if (!m_paneShown || !shown()) return;
        // The total is the loader's size sum rather than a sum over the rows; the selection's size
        // is computed from the selected rows.
        const std::string text = fileListStatusText(list().size(), m_loader.sizeSum(), unit(),
                                                    selectionOf(list(), selectedRows()));
        emit statusTextChanged(qText(text));
    });
}

void FileListController::folderRenamed(const std::string& oldPath, const std::string& newPath) {
    m_loader.folderRenamed(oldPath, newPath);
}

void FileListController::folderGone(const std::string& path) {
    m_loader.folderGone(path);
}

// ---------------------------------------------------------------------------------------------
// Bar, keys, deletion

void FileListController::runBarCommand(const BarCommand& command, CommandControl& control) {
    // Refresh is handled here because reloading needs the loader. Every other action goes to the
    // shared file-row handling.
    if (command.action == BarAction::Refresh)
        refresh();
    else
        FileRowListController::runBarCommand(command, control);
}

void FileListController::cursorKey() {
    showFileStat();
    emit previewWanted(false);
}

void FileListController::otherKey(int key, Qt::KeyboardModifiers modifiers) {
    FileRowListController::otherKey(key, modifiers);
    showFileStat(); // the selection may have changed (Shift, Ctrl+A)
}

void FileListController::afterDeletion(const std::string& folder) {
    // Without a listed folder there is no folder for the tree to read again.
    if (folder.empty()) return;
    emit folderFilesDeleted(folder);
}

// ---------------------------------------------------------------------------------------------
// Around a walk

void FileListController::pumpEvents() {
    QCoreApplication::processEvents();
}

void FileListController::setBusy(bool on) {
    if (on) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        windowBusy(true, false); // Escape ends the walk: Stop stays disabled
    } else {
        QGuiApplication::restoreOverrideCursor();
        windowBusy(false, false);
    }
}

bool FileListController::eventFilter(QObject* watched, QEvent* event) {
    // Only Escape key presses during a walk are consumed. They set the stop status to StopEscape,
    // and returning true keeps the key from also reaching a widget.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        m_loader.walking()) {
        stopStatus() = StopEscape;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FileListController::setStatusText(std::string_view text) {
    emit statusTextChanged(qText(text));
}

std::string FileListController::typeName(std::string_view fileName) {
    // Without an image list, every file gets an empty type name.
    return images() ? images()->typeName(fileName) : std::string();
}

void FileListController::listingDone() {
    // Pending rows are flushed into the model first, so the icons and the fitted column widths
    // cover every row of the listing.
    model().flushPending();
    applyIconProvider(); // the rows in view get their icons when they are drawn
    resizeColumns(true);
}
