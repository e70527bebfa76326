#pragma once
// MainWindow, the program's main window: it builds the folder box, the seven bar sets, the pane
// tree of six splitters (WindowPanes.h), the status bar and the pane controllers, wires them and
// lays them out; its load, first activation, close and restart, the busy state, and the window
// around a scan run (ScanHost). Its member functions are spread over MainWindow.cpp (activation,
// close, options, busy state, the lists, the preview), MainWindowBuild.cpp (the load: controls
// made and wired) and MainWindowScanHost.cpp (the scan's host). Commands are not the window's:
// the main bar's are MainCommands', each pane bar's its controller's, the folder box's
// FolderBox's. The bar and splitter resize handling is PaneLayout's, the pane rules
// PaneVisibility's, the marks that carry options OptionMarks', the status texts StatusPanels'.
#include "app/WindowPlacement.h"
#include "app/ui/MainBars.h"
#include "app/ui/PaneLayout.h"
#include "app/ui/WindowPanes.h"
#include "app/ui/WindowScan.h"
#include "foundation/desktop/Drives.h"
#include "options/Options.h"
#include "scan/ScanResults.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CommandControl;
class DriveTableController;
class FileListController;
class FileRowListController;
class FolderBox;
class HardlinkListController;
class JunctionListController;
class ListController;
class TopListController;
class FolderTreeModel;
class GridView;
class MainCommands;
class PaneVisibility;
class PreviewController;
class StatusPanels;
class SystemImageList;
class TreeController;
class QAbstractItemModel;
class QAbstractItemView;
class QStatusBar;
class SingleInstance;
class TickPacer;

// What a window starts from besides the settings file.
struct MainWindowSetup {
    std::vector<std::string> arguments;   // the command line without the program: folders to scan
    std::string workingFolder;            // relative folders are taken against it; "": as given
    std::string iniFile;                  // "" : the program's settings file
    std::string layoutFile;               // "" : the program's "Toolbar.dat"
    std::optional<bool> portable;         // title suffix; unset: whether the data sit beside the program
    std::int64_t pacingIntervalMs = 1500; // longest time between two pumps of a long loop
    std::optional<Options> options;       // read already by the start; unset: the load reads them
    // The drives of the drive table and the folder box; null: this machine's (listDrives).
    std::function<std::vector<DriveInfo>()> drives;
};

class MainWindow : public QWidget, private ScanHost {
    Q_OBJECT

public:
    using Setup = MainWindowSetup;

    // The window's load: builds everything and places the window; it is shown by the caller.
    explicit MainWindow(Setup setup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The six splitters and the pane widgets (WindowPanes.h).
    using Splitters = WindowSplitters;
    using Panes = WindowPanes;
    Splitters& splitters() { return m_spl; }
    const Panes& panes() const { return m_panes; }
    const WindowBars& bars() const { return m_bars; }
    QStatusBar* statusBar() const { return m_statusBar; }
    // Text of status panel 1 (path, progress, "OK.") or 2 (the lists' status texts).
    QString panelText(int panel) const;
    StatusPanels* statusPanels() const { return m_panels; }
    const ScanResults& results() const { return m_results; }
    QAbstractItemModel* treeModel() const;
    // The tree's controller (its bar, its menu); nullptr when the load failed before it.
    TreeController* treeController() const { return m_tree.get(); }
    // The file list (its rows, its folder) and the three lists the scan fills; nullptr when the
    // load failed before them.
    FileListController* fileList() const { return m_files.get(); }
    TopListController* topList() const { return m_top.get(); }
    HardlinkListController* hardlinkList() const { return m_hardlinks.get(); }
    JunctionListController* junctionList() const { return m_junctions.get(); }
    // The preview pane and its viewers.
    PreviewController* preview() const { return m_preview.get(); }
    // The drive table; nullptr when the load failed before it.
    DriveTableController* driveTable() const { return m_drives.get(); }
    const Options& options() const { return m_options; }

    // The option record as the close writes it: the live option values with every flag that a
    // bar mark carries taken from the mark, the fonts from the views, the folder box's text.
    Options optionsFromMarks() const;

    // Instance hand-over: folders handed over by a later start are queued and scanned (only queued
    // while busy: the running scan takes them). listenForHandOver connects the instance until the
    // window closes.
    void listenForHandOver(SingleInstance& instance);
    void handOver(const std::vector<std::string>& folders);

    // The main bar's folder box, the scan queue and its runs, the rules of which panes show, and
    // the four list controllers (file list first): what the main bar's commands act on.
    FolderBox& folderBox() const { return *m_folderBox; }
    WindowScan& scans() const { return *m_scan; }
    PaneVisibility& paneRules() const { return *m_paneRules; }
    std::vector<ListController*> listControllers() const;

    // Busy state.
    void disableControls(bool keepStopDisabled);
    void enableControls();
    bool isBusy() const { return m_isBusy; }

    // Set by the language commands: the program starts again after this window has closed.
    bool restartOnUnload() const;
    // True once a close was accepted.
    bool closed() const { return m_closed; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void layOutPanes();
    // The load, step by step.
    void loadWindow();
    void setCaption();
    void buildBars();
    void setUpKeyboard();
    void bindPanes();
    void placeWindow();
    void setUpViews();
    void placeSplitters();
    void onFirstActivation();
    void activateOnce();
    void saveOnClose();
    void repaintWhileBusy();

    // Views.
    void setUpTree();
    void setUpLists();
    void makeListControllers();
    void wireList(ListController& list);
    void followChangesAcrossLists();
    void setUpDriveTable();
    void setTreeWidth(int pixels);
    void applyFonts();
    // The six grids, by Pane.
    std::vector<GridView*> grids() const;

    // The preview.
    void setUpPreview();
    // The three list controllers with file rows; the list controller showing in this view
    // (nullptr for none).
    std::vector<FileRowListController*> fileRowLists() const;
    ListController* listControllerOf(const QAbstractItemView* view) const;
    // The grid of the list of files in the list pane (the first whose view option is 1); nullptr
    // for none.
    GridView* shownFileList() const;
    // disableControls(keepStopDisabled) when on, enableControls when off.
    void setControlsDisabled(bool on, bool keepStopDisabled);

    // The scan's host: the window around a run.
    void setBusy(bool on) override;
    void setStatusText(std::string_view text) override;
    void setFiguresIncomplete(bool on) override;
    void setRunNotes(const RunNotes& notes) override;
    ScanRootEntry folderBoxAddOrSelect(const std::string& folder, int image, int selectedImage) override;
    void selectTreeRow(NodeId row) override;
    void fillFileList(const std::string& folder) override;
    void fitTreeColumns(bool duringScan) override;
    void setTopListCaption(const std::string& caption) override;
    void refreshListIcons() override;
    void showListStatus() override;
    std::string typeName(std::string_view name) override;

    Setup m_setup;
    Options m_options;
    ScanResults m_results;
    std::unique_ptr<TickPacer> m_pacer;
    QElapsedTimer m_treeShownDuringScan; // since the tree was last painted during a scan
    std::unique_ptr<WindowScan> m_scan;
    std::unique_ptr<SystemImageList> m_images;
    // Models before their controllers: a controller goes first.
    std::unique_ptr<FolderTreeModel> m_treeModel;
    std::unique_ptr<TreeController> m_tree;
    std::unique_ptr<FileListController> m_files;
    std::unique_ptr<TopListController> m_top;
    std::unique_ptr<HardlinkListController> m_hardlinks;
    std::unique_ptr<JunctionListController> m_junctions;
    std::unique_ptr<DriveTableController> m_drives;
    FolderBox* m_folderBox = nullptr; // child of the window; its box is the main bar's
    std::unique_ptr<MainCommands> m_commands;
    std::unique_ptr<PaneVisibility> m_paneRules;

    WindowBars m_bars;
    Splitters m_spl;
    Panes m_panes;
    std::unique_ptr<PreviewController> m_preview;
    QStatusBar* m_statusBar = nullptr;
    StatusPanels* m_panels = nullptr; // child of the status bar

    WindowShowState m_startState = WindowShowState::Normal;
    int m_startTreeWidth = 0;
    QMetaObject::Connection m_handOver;
    bool m_isBusy = false;
    bool m_activated = false;
    bool m_loadDone = false; // the load ran to its end
    bool m_closed = false;
    bool m_filterInstalled = false;
    int m_waitCursors = 0;                // override cursors this window set and has not restored yet
    QPointer<QWidget> m_focusBeforeBusy;  // the control with the keyboard focus when the busy state began
    std::unique_ptr<PaneLayout> m_layout; // made with the controls; refers to the members above
};
