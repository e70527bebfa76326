/*
 * Runs the drive table: fills it from a drive lister, adds network folders, whether asked for or
 * saved in the settings file, measures their space through a probe, and answers the bar, keys and
 * mouse. The lister, the mount facts and the space query are replaceable functions with system
 * defaults. fillTable clears and refills the rows, measures them all, then loads the saved
 * folders; saveFolders writes only once loading has run. Scans are asked for through scanWanted
 * and a new height through tableHeightWanted; none is started here.
 */
#include "lists/ui/DriveTableController.h"

#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/PaneBars.h"
#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/ui/FontChoice.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"
#include "lists/DriveTable.h"
#include "lists/ui/DriveTableModel.h"
#include "options/Options.h"

#include <QGuiApplication>
#include <QInputDialog>

namespace {

constexpr std::string_view kModule = "frmMain";

} // namespace

DriveTableController::DriveTableController(GridView& view, Options& options, std::string iniFile,
                                           IconLookup icons, QObject* parent)
    : QObject(parent), m_view(view), m_options(options), m_iniFile(std::move(iniFile)),
      m_icons(std::move(icons)), m_probe(std::make_unique<DriveSpaceProbe>()),
      m_lister([] { return listDrives(); }), m_mountFacts([] { return currentMountFacts(); }) {
    // The table: the columns with the units of Bytes, no sort; one row at a time is selected.
    m_model = std::make_unique<DriveTableModel>(m_table, makeDriveTableColumns());
    // The provider looks up the row's picture; without an icon lookup it gives an empty icon.
    m_model->setIconProvider([this](int row) {
        return m_icons ? m_icons(m_table.at(static_cast<std::size_t>(row)).picture()) : QIcon();
    });
    m_view.setModel(m_model.get());
    m_view.setSelectionMode(QAbstractItemView::SingleSelection);
    m_view.fitColumns();
    connect(&m_view, &GridView::keyReleased, this, &DriveTableController::onKeyReleased);
    connect(&m_view, &GridView::mouseReleased, this, &DriveTableController::onMouseReleased);
    // The menu key opens the current row's menu as a right click on that row would.
    connect(&m_view, &GridView::menuKeyPressed, this,
            [this](const QPoint& at) { onMouseReleased(Qt::RightButton, Qt::NoModifier, at); });
}

DriveTableController::~DriveTableController() {
    // The model dies with this controller, so the view is detached only while it still shows that
    // model, leaving no pointer to a destroyed model.
    if (m_view.model() == m_model.get()) m_view.setModel(nullptr);
}

void DriveTableController::setBusyTest(std::function<bool()> isBusy) {
    m_isBusy = std::move(isBusy);
}

void DriveTableController::setDriveLister(DriveLister lister) {
    m_lister = std::move(lister);
}

void DriveTableController::setMountFacts(MountFactsSource facts) {
    m_mountFacts = std::move(facts);
}

// A new probe replaces the old one, and the timeout is passed to every later measure call.
void DriveTableController::setSpaceQuery(DriveSpaceProbe::Query query, std::chrono::milliseconds timeout) {
    m_probe = std::make_unique<DriveSpaceProbe>(std::move(query));
    m_timeout = timeout;
}

// ---------------------------------------------------------------------------------------------
// The bar

void DriveTableController::executeBarCommand(CommandControl& control) {
    const int id = control.id();
    switch (static_cast<DrivesCommand>(id)) {
    case DrivesCommand::Refresh:
        fillTable();
        break;
    case DrivesCommand::Bytes:
    case DrivesCommand::Kilobytes:
    case DrivesCommand::Megabytes:
    case DrivesCommand::Gigabytes:
        // The offset from the Bytes command's id is the unit: Bytes 0, Kilobytes 1, Megabytes 2,
        // Gigabytes 3.
        m_options.FileSizeFormatDrive = static_cast<std::uint8_t>(id - cmdId(DrivesCommand::Bytes));
        applySizeFormat();
        break;
    case DrivesCommand::Decimals:
        // The mark toggleBarMark returns is stored as 1 or 0.
        m_options.SizeDecimalsDrive = toggleBarMark(id) ? 1 : 0;
        applySizeFormat();
        break;
    case DrivesCommand::ScanSelected:
        scanRows(true);
        break;
    case DrivesCommand::ScanAll:
        scanRows(false);
        break;
    case DrivesCommand::AddFolder:
        addNetworkFolder(std::string());
        break;
    case DrivesCommand::Font:
        // A new font changes the row height, so the table asks for a new height and refits its
        // columns.
        trap({.routine = "ChangeFont", .module = kModule}, [&] { changeGridFont(m_view); });
        emit tableHeightWanted();
        resizeColumns(true);
        break;
    default:
        break;
    }
}

void DriveTableController::applySizeFormat() {
    trap({.routine = "Drives_ChangeSizeFormat", .module = kModule}, [&] {
        RedrawPause pause(&m_view);
        const bool enabled = m_view.isEnabled(); // stays off while the window is busy
        m_view.setEnabled(false);
        const int unit = m_options.FileSizeFormatDrive;
        const bool decimals = m_options.SizeDecimalsDrive == 1;
        // The columns are copied, changed and set back whole, so the model takes the new unit in
        // one update.
        ColumnSchema columns = m_model->columns();
        applyDriveSizeUnit(columns, unit, decimals);
        m_model->setColumns(std::move(columns));
        // A unit outside 0 to 3 (a hand-edited settings file) marks no button.
        if (bar())
            syncSizeFormatMarks(*bar(), cmdId(DrivesCommand::Bytes), unit, cmdId(DrivesCommand::Decimals),
                                decimals);
        // Only the three size columns change with the unit, so only they are refitted.
        for (int position : {kDriveTotalPosition, kDriveFreePosition, kDriveUsedPosition})
            m_view.fitColumn(GridView::columnOfPosition(position));
        m_view.setEnabled(enabled);
    });
}

// ---------------------------------------------------------------------------------------------
// Filling and measuring

void DriveTableController::measure(const std::vector<std::size_t>& rows) {
    // Parallel lists: answers[k] belongs to the row asked[k].
    std::vector<std::string> paths;
    std::vector<std::size_t> asked;
    for (std::size_t i : rows) {
        if (i >= m_table.size()) continue;
        // Foreign entries and shares that are down get no space and are never sent to the probe.
        if (m_table.at(i).kind == DriveRowKind::ForeignEntry || m_table.at(i).shareDown) {
            m_table.modify(i, [](DriveRow& r) { r.setSpace(std::nullopt); });
            continue;
        }
        paths.push_back(m_table.at(i).path);
        asked.push_back(i);
    }
    if (paths.empty()) return;
    std::vector<std::optional<DriveSpace>> answers;
    {
        // The busy pointer shows only while the probe runs and is gone before the rows are
        // updated.
        RedrawPause wait(RedrawPause::BusyPointer);
        answers = m_probe->measure(paths, m_timeout);
    }
    // An empty answer clears the row's space.
    for (std::size_t k = 0; k < asked.size(); ++k)
        m_table.modify(asked[k], [&](DriveRow& r) { r.setSpace(answers[k]); });
}

void DriveTableController::fillTable() {
    trap({.routine = "Drives_GetAllDrives", .module = kModule}, [&] {
        {
            RedrawPause wait(RedrawPause::BusyPointer);
            RedrawPause pause(&m_view);
            // Clearing first lets the lister's result replace the whole table; the saved folders
            // come back through loadSavedFolders below.
            m_table.clear();
            std::vector<DriveRow> rows;
            for (const DriveInfo& d : m_lister())
                rows.push_back(driveRowOf(d));
            m_table.addAll(std::move(rows));
            m_model->flushPending();
            // Every row, 0 to size-1, gets measured.
            std::vector<std::size_t> all(m_table.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = i;
            measure(all);
        }
        // A height is asked for after the drives and again after the saved folders, as each can
        // change the row count.
        emit tableHeightWanted();
        loadSavedFolders();
        emit tableHeightWanted();
        resizeColumns(true);
    });
}

std::size_t DriveTableController::addFolderRow(const std::string& path, const MountFacts& mounts) {
    // The new row is the last one, so its index is size-1.
    m_table.add(folderRowOf(path, mounts, systemDriveSources()));
    m_model->flushPending();
    return m_table.size() - 1;
}

bool DriveTableController::addNetworkFolder(std::string path) {
    return trap({.routine = "Drives_AddUNCpath", .module = kModule}, false, [&] {
        const MountFacts mounts = m_mountFacts();
        // Only an empty path is asked for and checked against the network mounts; a given path is
        // added as it is.
        if (path.empty()) {
            bool ok = false;
            const QString answer = QInputDialog::getText(
                m_view.window(), QGuiApplication::applicationDisplayName(),
                QString::fromStdString(
                    TL(3722, "Pfad eines Ordners auf einer eingehängten Netzwerkfreigabe:")),
                QLineEdit::Normal, QStringLiteral("/"), &ok);
            // A cancelled box adds nothing.
            if (!ok) return false;
            // A folder on no network mount is refused as the box's empty answer is: nothing added.
            const std::optional<std::string> folder = folderFromAnswer(answer.toStdString(), mounts);
            if (!folder) return false;
            path = *folder;
        }
        // The row is shown and its columns fitted before the probe runs; they are fitted again
        // once the space is in.
        const std::size_t row = addFolderRow(path, mounts);
        emit tableHeightWanted();
        resizeColumns(false);
        measure({row});
        resizeColumns(true);
        return true;
    });
}

void DriveTableController::loadSavedFolders() {
    trap({.routine = "Drives_LoadSavedNetworkFolders", .module = kModule}, [&] {
        std::vector<std::size_t> added;
        const std::vector<std::string> folders = loadDriveFolders(m_iniFile);
        // Set even when nothing was saved, so that saveFolders may write from now on.
        m_foldersLoaded = true;
        // Mount facts are read once, and only when there are folders.
        const MountFacts mounts = folders.empty() ? MountFacts{} : m_mountFacts();
        for (const std::string& folder : folders) {
            // An empty value asks for the folder, as the add command does.
            if (folder.empty())
                addNetworkFolder(folder);
            else
                added.push_back(addFolderRow(folder, mounts));
        }
        // Folders that went through the question were measured there; only the rows added here are
        // measured, together.
        if (added.empty()) return;
        emit tableHeightWanted();
        measure(added);
        resizeColumns(true);
    });
}

bool DriveTableController::saveFolders() {
    // Until loading has run, it reports success without writing, so a table never filled cannot
    // overwrite the saved list.
    return trap({.routine = "Drives_SaveNetworkFolders", .module = kModule}, false,
                [&] { return !m_foldersLoaded || saveDriveFolders(m_table, m_iniFile); });
}

void DriveTableController::remeasureRowOf(const std::string& scannedFolder) {
    trap({.routine = "Drives_RefreshDrive", .module = kModule}, [&] {
        // A folder that belongs to no row changes nothing.
        const long row = rowOfFolder(m_table, scannedFolder);
        if (row < 0) return;
        measure({static_cast<std::size_t>(row)});
        resizeColumns(false);
    });
}

void DriveTableController::resizeColumns(bool suspendRedraw) {
    trap({.routine = "Drives_Resize_Columns", .module = kModule}, [&] {
        RedrawPause pause(suspendRedraw ? &m_view : nullptr);
        m_view.fitColumns();
    });
}

// ---------------------------------------------------------------------------------------------
// Selection, scanning, keys and mouse

long DriveTableController::firstSelectedRow() const {
    const QModelIndexList selected = m_view.selectedRowsInOrder();
    // -1 when nothing is selected, else the first selected row in order.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void DriveTableController::selectDriveOf(const std::string& folder) {
    trap({.routine = "Drives_SelectDrive", .module = kModule}, [&] {
        const long row = driveRowHolding(m_table, folder);
        // A row the model does not hold is not selected.
        if (row < 0 || row >= m_model->rowCount()) return;
        m_view.selectOnly(m_model->index(static_cast<int>(row), 0));
    });
}

void DriveTableController::scanRows(bool selectedOnly) {
    trap({.routine = "Drives_ScanDrives", .module = kModule}, [&] {
        std::vector<std::string> folders;
        // Foreign entries name no folder of this machine.
        auto take = [&](std::size_t i) {
            // Shares that are down are still handed on; only foreign entries are left out.
            if (m_table.at(i).kind != DriveRowKind::ForeignEntry) folders.push_back(m_table.at(i).path);
        };
        if (selectedOnly) {
            const long row = firstSelectedRow();
            if (row < 0 || static_cast<std::size_t>(row) >= m_table.size()) return;
            take(static_cast<std::size_t>(row));
        } else {
            for (std::size_t i = 0; i < m_table.size(); ++i)
                take(i);
        }
        // When nothing scannable was found, e.g. a selected foreign entry, no signal is sent.
        if (!folders.empty()) emit scanWanted(folders);
    });
}

void DriveTableController::onKeyReleased(int key, Qt::KeyboardModifiers) {
    trap({.routine = "lvwDiskinfo_KeyUp", .module = kModule}, [&] {
        if (key != Qt::Key_Delete || m_table.empty()) return;
        const long row = firstSelectedRow();
        if (row < 0 || static_cast<std::size_t>(row) >= m_table.size()) return;
        // Only added folders go, without asking; the saved list is written at close.
        if (m_table.at(static_cast<std::size_t>(row)).kind != DriveRowKind::NetworkFolder) return;
        m_table.removeAt(static_cast<std::size_t>(row));
        // Removing a row changes the height the table needs.
        emit tableHeightWanted();
        resizeColumns(true);
    });
}

void DriveTableController::onMouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers,
                                           const QPoint& viewportPos) {
    trap({.routine = "lvwDiskinfo_MouseUp", .module = kModule}, [&] {
        // Clicks are ignored on an empty table, while updates are paused, or while busy() reports
        // work.
        if (m_table.empty() || !m_view.updatesEnabled() || busy()) return;
        const QModelIndex hit = m_view.hitTest(viewportPos);
        if (!hit.isValid()) return;
        // The clicked row is selected first, so that the menu's scan command finds it through
        // firstSelectedRow.
        m_view.selectForMenu(hit);
        if (button == Qt::RightButton) {
            const DriveRow& row = m_table.at(static_cast<std::size_t>(hit.row()));
            if (row.kind != DriveRowKind::ForeignEntry) {
                ItemMenuRequest request;
                request.controlName = QStringLiteral("lvwDiskinfo");
                request.items = {row.path};
                const int chosen =
                    popUpItemMenu(m_view.window(), request, m_view.viewport()->mapToGlobal(viewportPos));
                // Only the scan choice is acted on here.
                if (chosen == MenuScanDrive) scanRows(true);
            }
        }
        m_view.setFocus();
    });
}
