#pragma once
// Hosts the drive table above the lists: one row for every mounted file system worth showing and
// one for every folder the user added, with total, free and used space in the table's unit, the
// two shares as bars, label, file system, kind of drive and block size. It owns the drive bar
// (driveBar: every command of that bar comes here through PaneBarController and is dispatched by
// DrivesCommand), the table's menu, its Delete key and mouse.
//
// The sizes are measured off the GUI thread; a file system that does not answer within the
// timeout leaves its row without sizes. What the table asks of the window goes out as signals:
// scanning folders and the table's height.
#include "commandbars/PaneBarController.h"
#include "foundation/desktop/Drives.h"
#include "grid/ListTable.h"
#include "lists/DriveRow.h"
#include "lists/DriveSpaceProbe.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandControl;
class DriveTableModel;
class GridView;
struct Options;

class DriveTableController final : public QObject, public PaneBarController {
    Q_OBJECT
public:
    // The folder box's picture of a number (3 fixed drive, 5 network, ...).
    using IconLookup = std::function<QIcon(int picture)>;
    using DriveLister = std::function<std::vector<DriveInfo>()>;
    using MountFactsSource = std::function<MountFacts()>;

    // How long the table waits for the sizes of a file system.
    static constexpr std::chrono::milliseconds kSpaceTimeout{2000};

    // view: the table's grid (it gets its model here); options: the window's record, whose
    // FileSizeFormatDrive and SizeDecimalsDrive the bar's commands set; iniFile: where
    // the added folders are kept. view and options must outlive the controller. The unit and
    // decimals marks are those of the bar bound with bindBar (driveBar).
    DriveTableController(GridView& view, Options& options, std::string iniFile, IconLookup icons,
                         QObject* parent = nullptr);
    ~DriveTableController() override;

    ListTable<DriveRow>& table() { return m_table; }
    DriveTableModel& model() { return *m_model; }

    // The window's busy test: while it is true, mouse handling does nothing. Default: never busy.
    void setBusyTest(std::function<bool()> isBusy);
    // Where the drives come from and how they are measured (tests); defaults: this machine's drive
    // list, statvfs with kSpaceTimeout.
    void setDriveLister(DriveLister lister);
    void setSpaceQuery(DriveSpaceProbe::Query query, std::chrono::milliseconds timeout);
    // The mounts that tell a network folder from a local one (tests); default: this machine's.
    void setMountFacts(MountFactsSource facts);

public slots:
    // Fills the table anew: the drives, then the saved folders; measures them, fits the columns.
    void fillTable();
    // The unit and decimals options on the size columns and the bar's marks.
    void applySizeFormat();
    // Queues the first selected row's folder (true) or every row's (false) for a scan.
    void scanRows(bool selectedOnly);
    // Adds a folder row. An empty path asks for one (a folder on a network mount; any other answer
    // adds nothing); a path passed in is taken as it is. False when nothing was added.
    bool addNetworkFolder(std::string path);
    // The saved folders as rows (read each time the table is filled).
    void loadSavedFolders();
    // Rewrites the saved folders from the table (at close). A table that never read them (a close
    // before the first fill) leaves them as they are. False when a write failed.
    bool saveFolders();
    // Selects the drive row that holds a folder of the tree (nothing when none does).
    void selectDriveOf(const std::string& folder);
    // Measures again the row that is this scanned folder itself, if there is one.
    void remeasureRowOf(const std::string& scannedFolder);
    void resizeColumns(bool suspendRedraw);

signals:
    // Scan these folders (the row texts) one after the other.
    void scanWanted(const std::vector<std::string>& folders);
    // The rows changed, or their font: the table's pane should take the height of all rows.
    void tableHeightWanted();

protected:
    // Refresh, the units and decimals, scanning the selected row or all rows, adding a folder, the
    // font (the font dialog, then the height and the column widths follow). Other ids do nothing.
    void executeBarCommand(CommandControl& control) override;

private slots:
    void onKeyReleased(int key, Qt::KeyboardModifiers modifiers);
    void onMouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& viewportPos);

private:
    // Measures the rows at these indexes together and writes their sizes.
    void measure(const std::vector<std::size_t>& rows);
    // Appends a folder row as folderRowOf makes it; its index.
    std::size_t addFolderRow(const std::string& path, const MountFacts& mounts);
    long firstSelectedRow() const;
    bool busy() const { return m_isBusy && m_isBusy(); }

    GridView& m_view;
    Options& m_options;
    std::string m_iniFile;
    IconLookup m_icons;
    ListTable<DriveRow> m_table;
    std::unique_ptr<DriveTableModel> m_model;
    std::unique_ptr<DriveSpaceProbe> m_probe;
    std::chrono::milliseconds m_timeout = kSpaceTimeout;
    DriveLister m_lister;
    MountFactsSource m_mountFacts;
    std::function<bool()> m_isBusy;
    bool m_foldersLoaded = false; // the saved folders were read into the table
};
