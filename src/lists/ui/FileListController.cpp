#include "lists/ui/FileListController.h"

#include "foundation/Trap.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/ui/GridView.h"
#include "lists/ListColumns.h"
#include "lists/ListStatusTexts.h"
#include "lists/SizeUnits.h"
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
    : QObject(parent), m_view(view), m_viewGuard(&view), m_images(images), m_loader(m_list, this, pacer) {
    m_list.setSortDefinition(fileListInitialSort());
    // The column matches the unit from the start; the window applies the options' unit later.
    applyListSizeUnit(columns, kFileListSizePosition, m_unit, m_decimals);
    m_model = std::make_unique<ListTableModel<FileRow>>(m_list, std::move(columns));
    m_view.setTreeMode(false);
    m_view.setModel(m_model.get());
    // The preview follows the cursor keys; a click on a row shows its file again even when it is
    // the one on display.
    connect(&m_view, &GridView::keyReleased, this, [this](int key) {
        List_Files_ShowFileStat();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            emit previewWanted(false);
    });
    connect(&m_view, &GridView::mouseReleased, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& at) {
                List_Files_ShowFileStat();
                emit previewWanted(button != Qt::RightButton && m_view.hitTest(at).isValid());
            });
}

FileListController::~FileListController() {
    if (m_viewGuard) m_viewGuard->setModel(nullptr); // the model goes with the controller
}

void FileListController::setPaneShown(bool shown) {
    m_paneShown = shown;
    if (!shown) {
        m_loader.clearFileListFolder();
        m_list.clear();
    }
}

void FileListController::clear() {
    m_loader.clearFileListFolder();
    m_list.clear();
}

std::string FileListController::List_Files_ScanFolder(std::string path, bool busy) {
    if (m_loader.walking()) return path; // a request from an event pumped by the walk
    // Escape ends the walk wherever the focus is, also when the caller is busy already.
    QCoreApplication::instance()->installEventFilter(this);
    m_loader.List_Files_ScanFolder(path, busy);
    QCoreApplication::instance()->removeEventFilter(this);
    return path;
}

void FileListController::List_Files_Refresh() {
    trap({.routine = "List_Files_Refresh", .module = kModule}, [&] {
        m_loader.List_Files_Refresh();
        emit previewWanted(false);
    });
}

void FileListController::List_Files_Set_SizeFormat(int unit, bool decimals) {
    trap({.routine = "List_Files_Set_SizeFormat", .module = kModule}, [&] {
        m_unit = unit;
        m_decimals = decimals;
        ColumnSchema columns = m_model->columns();
        applyListSizeUnit(columns, kFileListSizePosition, unit, decimals);
        m_model->setColumns(std::move(columns));
        m_view.fitColumn(GridView::columnOfPosition(kFileListSizePosition));
        List_Files_ShowFileStat();
    });
}

void FileListController::applyIconProvider() {
    if (!m_showIcons || !m_images) {
        m_model->setIconProvider({});
        return;
    }
    // By the row's name only: the file is never looked at.
    m_model->setIconProvider([this](int row) {
        if (row < 0 || static_cast<std::size_t>(row) >= m_list.size()) return QIcon();
        return m_images->ItemPicture(
            m_images->indexOfFileName(m_list.at(static_cast<std::size_t>(row)).name));
    });
}

void FileListController::List_Files_SetFileIcons(bool showIcons, bool clear) {
    trap({.routine = "List_Files_SetFileIcons", .module = kModule}, [&] {
        m_showIcons = showIcons;
        if (showIcons) {
            // Rows that have their icon keep it; the others get theirs when they come into view.
            if (!m_model->showsIcons()) applyIconProvider();
        } else if (clear) {
            applyIconProvider();
        }
    });
}

void FileListController::List_Files_ShowFileStat() {
    trap({.routine = "List_Files_ShowFileStat", .module = kModule}, [&] {
        if (!m_paneShown) return;
        std::vector<int> rows;
        for (const QModelIndex& i : m_view.selectedRowsInOrder())
            rows.push_back(i.row());
        const std::string text =
            fileListStatusText(m_list.size(), m_loader.FileListSizeSum(), m_unit, selectionOf(m_list, rows));
        emit statusTextChanged(qText(text));
    });
}

void FileListController::List_Files_Resize_Columns(bool suspendRedraw) {
    trap({.routine = "List_Files_Resize_Columns", .module = kModule}, [&] {
        const bool pause = suspendRedraw && m_view.updatesEnabled();
        if (pause) m_view.setUpdatesEnabled(false);
        m_view.fitColumns();
        if (pause) m_view.setUpdatesEnabled(true);
    });
}

void FileListController::folderRenamed(const std::string& oldPath, const std::string& newPath) {
    m_loader.folderRenamed(oldPath, newPath);
}

void FileListController::folderGone(const std::string& path) {
    m_loader.folderGone(path);
}

// ---------------------------------------------------------------------------------------------
// Around a walk

void FileListController::pumpEvents() {
    QCoreApplication::processEvents();
}

void FileListController::setBusy(bool on) {
    if (on) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        emit busyChanged(true);
    } else {
        QGuiApplication::restoreOverrideCursor();
        emit busyChanged(false);
    }
}

bool FileListController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        m_loader.walking()) {
        StopStatus() = StopEscape;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FileListController::setStatusText(std::string_view text) {
    emit statusTextChanged(qText(text));
}

std::string FileListController::typeName(std::string_view fileName) {
    return m_images ? m_images->typeName(fileName) : std::string();
}

void FileListController::listingDone() {
    m_model->flushPending();
    applyIconProvider(); // the rows in view get their icons when they are drawn
    List_Files_Resize_Columns(true);
}
