#include "app/ui/MainWindow.h"

#include "app/CommandLine.h"
#include "app/FolderHistory.h"
#include "app/ProductPages.h"
#include "app/ProgramStart.h"
#include "app/ui/FolderBoxIcons.h"
#include "app/ui/FolderBrowser.h"
#include "app/ui/IconTable.h"
#include "app/ui/MainCommands.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/WindowPlacementUi.h"
#include "app/ui/dialogs/AboutDialog.h"
#include "app/ui/dialogs/FontChoice.h"
#include "app/ui/dialogs/OptionsDialog.h"
#include "app/ui/preview/PicturePreview.h"
#include "app/ui/preview/PreviewController.h"
#include "commandbars/BarBuilding.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "export/ui/ListOutput.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/SaveDialog.h"
#include "foundation/desktop/Drives.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/SettingNumbers.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/NumberFormat.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "grid/ui/ListTableModel.h"
#include "grid/ui/RedrawPause.h"
#include "lists/ListColumns.h"
#include "lists/ui/DriveTableController.h"
#include "lists/ui/FileListController.h"
#include "lists/ui/HardlinkListController.h"
#include "lists/ui/JunctionListController.h"
#include "lists/ui/TopListController.h"
#include "scan/StopStatus.h"
#include "scan/TickPacer.h"
#include "scan/TreeChanges.h"
#include "scan/TreeOperations.h"
#include "scan/ui/TreeController.h"
#include "scan/ui/TreeLayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <cmath>
#include <utility>

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";

// Design values of the window (pixels).
constexpr int kFolderBoxWidth = 300;       // the folder box in the main bar
constexpr int kInfoStartHeight = 170;      // drive pane above the lists until the drive table fits it
constexpr int kSplitterBarSize = 5;        // the draggable bars between tree, drives, list and preview
constexpr int kPacingInputMs = 50;         // between two pumps for waiting input during a long loop
constexpr int kActivationFallbackMs = 500; // first activation when no paint came after the show
constexpr int kNarrowFilesTwips = 3500;    // a right side narrower than this squeezes the file bar
constexpr int kNarrowTreeTwips = 2000;     // a tree narrower than this squeezes the tree bar
constexpr int kSqueezedDocking = 33;       // docking flags of a squeezed pane command bar
constexpr int kWideDocking = 0x100001;

// Pixels as twips, at the window's 15 twips a pixel.
int twips(int pixels) {
    return pixels * ::kTwipsPerPixel;
}

// A resize handler's re-entry guard: taken when free, released when the scope ends.
class ResizeGuard {
public:
    explicit ResizeGuard(bool& flag) : m_flag(flag), m_taken(!flag) { m_flag = true; }
    ~ResizeGuard() {
        if (m_taken) m_flag = false;
    }
    ResizeGuard(const ResizeGuard&) = delete;
    ResizeGuard& operator=(const ResizeGuard&) = delete;
    explicit operator bool() const { return m_taken; }

private:
    bool& m_flag;
    bool m_taken;
};

QString fromPath(const std::string& path) {
    return QString::fromStdString(path);
}

// A font size from the settings: a whole number of points, 9 when the text is no number, at
// least 1 (a size of 0 or below would leave a view without readable text).
int fontSizeOf(const std::string& text, const char* key) {
    std::optional<double> n = parseSettingNumber(text);
    if (!n || !std::isfinite(*n)) {
        LogDebug("Malformed setting, default used", {std::string(kOptionsSection), key, text});
        return 9;
    }
    const double r = std::nearbyint(*n);
    return r < 1 ? 1 : r > 400 ? 400 : static_cast<int>(r);
}

GridView* makeGrid(const char* name) {
    auto* view = new GridView;
    view->setObjectName(QString::fromLatin1(name));
    return view;
}

// The pane above a grid that holds a bar set: the set at the top, as high as its bars are at the
// pane's width, at once when the pane or the bars change (the pane handler makes the pane as high).
class BarPane : public QWidget {
public:
    explicit BarPane(CommandBars* set) : m_set(set) {
        if (set) set->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) place(); // the set needs another height
        return QWidget::event(event);
    }

private:
    void place() {
        if (m_set) m_set->setGeometry(0, 0, width(), m_set->heightForWidth(width()));
    }
    QPointer<CommandBars> m_set;
};

QWidget* makeBarPane(const char* name, CommandBars* set) {
    auto* pane = new BarPane(set);
    pane->setObjectName(QString::fromLatin1(name));
    return pane;
}

VexdalSplitter makeSplitter(QWidget* parent, const char* name, std::int32_t orientation) {
    std::string error;
    VexdalSplitter s = VexdalSplitter::create(parent, &error);
    if (!s) throw std::runtime_error("Vexdal.Splitter (" + std::string(name) + "): " + error);
    s.widget()->setObjectName(QString::fromLatin1(name));
    s.put(SplitterDispId::SplitterOrientation, orientation);
    return s;
}

// A splitter whose pane 1 holds a bar pane: fixed height, no bar to drag.
void fixBarPane(VexdalSplitter& s) {
    s.put(SplitterDispId::Control1MaxSize, std::int32_t(50));
    s.put(SplitterDispId::Control1MinSize, std::int32_t(50));
    s.put(SplitterDispId::SplitterSize, std::int32_t(0));
}

// A splitter the user drags.
void showBar(VexdalSplitter& s) {
    s.put(SplitterDispId::SplitterSize, std::int32_t(kSplitterBarSize));
    s.put(SplitterDispId::SplitterShowBar, true);
    s.put(SplitterDispId::SplitterShowGripper, true);
}

std::string splitterText(const VexdalSplitter& s, DispId id) {
    const Variant v = s.get(id);
    const auto* text = std::get_if<std::string>(&v);
    return text ? *text : std::string();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Load

frmMain::frmMain(Setup setup, QWidget* parent) : QWidget(parent), m_setup(std::move(setup)) {
    if (m_setup.iniFile.empty()) m_setup.iniFile = INIFile();
    if (m_setup.layoutFile.empty()) m_setup.layoutFile = toolbarLayoutFile();
    setObjectName(QStringLiteral("frmMain"));
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);

    m_history = std::make_unique<FolderHistory>();
    m_results.levelSorts = makeTreeLevelSorts();
    m_browser = &xBrowse;
    // Pump when the interval has passed; in between, whenever kPacingInputMs have passed, so that
    // input (Stop, Escape, a close) is never kept waiting long.
    auto lastInputPump = std::make_shared<std::int64_t>(TickPacer::steadyMilliseconds());
    m_pacer = std::make_unique<TickPacer>(
        [lastInputPump] {
            // An error report whose user chose to quit ends the run as a stop would.
            if (quitRequestedAfterError()) StopStatus() = StopRequested;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            *lastInputPump = TickPacer::steadyMilliseconds();
        },
        [lastInputPump] { return TickPacer::steadyMilliseconds() - *lastInputPump >= kPacingInputMs; },
        TickPacer::Clock{}, m_setup.pacingIntervalMs);
    m_scan = std::make_unique<WindowScan>(m_results, m_scanOptions, static_cast<ScanHost&>(*this), *m_pacer);

    trap({.routine = "Form_Load", .module = kModule}, [&] {
        createControls();
        Form_Load();
        m_loadDone = true;
    });
    qApp->installEventFilter(this);
}

frmMain::~frmMain() {
    if (m_filterInstalled) RemoveExceptionFilter();
    while (m_waitCursors > 0) {
        QApplication::restoreOverrideCursor();
        --m_waitCursors;
    }
    // The controllers go first, then the views let go of the models the members hold.
    m_drives.reset();
    m_junctions.reset();
    m_hardlinks.reset();
    m_top.reset();
    m_files.reset();
    m_tree.reset();
    for (QAbstractItemView* v : grids())
        if (v) v->setModel(nullptr);
}

void frmMain::createControls() {
    m_bars = createWindowBars(this);

    m_cboOrdner = new QComboBox;
    m_cboOrdner->setObjectName(QStringLiteral("cboOrdner"));
    m_cboOrdner->setEditable(true);
    m_cboOrdner->setInsertPolicy(QComboBox::NoInsert);
    m_cboOrdner->setMinimumWidth(kFolderBoxWidth);
    m_cboOrdner->setMaxVisibleItems(20);
    m_cboOrdner->setAccessibleName(QString::fromStdString(TL(4423, "Ordner zum Einlesen")));
    m_cboOrdner->lineEdit()->setAccessibleName(m_cboOrdner->accessibleName());
    // Completion must never change the letter case of what is typed: names differ by case.
    if (QCompleter* completer = m_cboOrdner->completer()) completer->setCaseSensitivity(Qt::CaseSensitive);
    m_cboOrdner->installEventFilter(this);
    m_cboOrdner->lineEdit()->installEventFilter(this);
    m_cboOrdner->view()->installEventFilter(this);
    connect(m_cboOrdner, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_history->select(index); });

    Panes& p = m_panes;
    p.picReport = makeBarPane("picReport", m_bars.cbrReport);
    p.picDrives = makeBarPane("picDrives", m_bars.cbrDrives);
    p.picFiles = makeBarPane("picFiles", m_bars.cbrFiles);
    p.picTOP = makeBarPane("picTOP", m_bars.cbrTOP);
    p.picHardlinks = makeBarPane("picHardlinks", m_bars.cbrHardlinks);
    p.picJunctions = makeBarPane("picJunctions", m_bars.cbrJunctions);
    p.tvwPL = makeGrid("tvwPL");
    p.lvwDiskinfo = makeGrid("lvwDiskinfo");
    p.lvwFiles = makeGrid("lvwFiles");
    p.lvwTOP = makeGrid("lvwTOP");
    p.lvwHardlinks = makeGrid("lvwHardlinks");
    p.lvwJunctions = makeGrid("lvwJunctions");
    // Each grid is named as its pane's heading.
    const std::pair<GridView*, std::string> gridNames[] = {
        {p.tvwPL, TL(3640, "Ordner")},           {p.lvwDiskinfo, TL(3642, "Laufwerke")},
        {p.lvwFiles, TL(3644, "Dateien")},       {p.lvwTOP, TL(3721, "Größten Dateien")},
        {p.lvwHardlinks, TL(3740, "Hardlinks")}, {p.lvwJunctions, TL(3748, "Links")},
    };
    for (const auto& [grid, name] : gridNames)
        grid->setAccessibleName(QString::fromStdString(name));
    // Outermost first, so each splitter can be given to its parent's pane.
    m_spl.splMain = makeSplitter(this, "splMain", kVertical);
    m_spl.splReport = makeSplitter(nullptr, "splReport", kHorizontal);
    m_spl.splInfo = makeSplitter(nullptr, "splInfo", kHorizontal);
    m_spl.splDrives = makeSplitter(nullptr, "splDrives", kHorizontal);
    m_spl.splFiles = makeSplitter(nullptr, "splFiles", kHorizontal);
    m_spl.splFilesAndPreview = makeSplitter(nullptr, "splFilesAndPreview", kHorizontal);
    for (VexdalSplitter* s : {&m_spl.splMain, &m_spl.splInfo, &m_spl.splFilesAndPreview})
        showBar(*s);
    for (VexdalSplitter* s : {&m_spl.splReport, &m_spl.splDrives, &m_spl.splFiles})
        fixBarPane(*s);
    m_preview = std::make_unique<PreviewController>(m_spl.splFilesAndPreview);
    p.picVorschau = m_preview->picVorschau();

    m_sbrMain = new QStatusBar(this);
    m_sbrMain->setObjectName(QStringLiteral("sbrMain"));
    m_panels = new StatusPanels(*m_sbrMain);
    m_panels->setTree(p.tvwPL);

    m_commands = std::make_unique<MainCommands>(*this, m_options, m_setup.iniFile);
    PaneVisibility::Hooks hooks;
    hooks.busy = [this] { return m_isBusy; };
    hooks.resizeTreeBar = [this] { paneBarResize(ReportBar); };
    hooks.fileListShown = [this](bool shown) {
        if (m_files) m_files->setPaneShown(shown);
    };
    hooks.listShown = [this](GridView* view) {
        if (ListController* list = listControllerOf(view)) list->listShown();
    };
    hooks.listPickedFolder = [this] {
        if (!m_treeModel || !m_files) return;
        const NodeId picked = firstSelectedTreeRow();
        if (picked == kNoNode) return;
        // The own-files row lists its parent folder; the list skips the folder it shows.
        const NodeId row = TreeController::folderOf(m_results.tree, picked);
        if (row != kNoNode) m_files->List_Files_ScanFolder(m_results.tree.fullPath(row, false), true);
    };
    m_paneRules =
        std::make_unique<PaneVisibility>(m_spl, m_panes, m_bars, m_options, *m_panels, std::move(hooks));
}

void frmMain::Form_Load() {
    // Theme colours the grids use for their cells.
    m_gridColor1 = palette().color(QPalette::Base);
    m_gridColor2 = palette().color(QPalette::AlternateBase);
    m_activated = false;

    // Caption.
    std::string caption = "Quolmar " + programVersionText();
    if (m_setup.portable.value_or(dataFolders().portable)) caption += " (Portable Edition)";
    setWindowTitle(QString::fromStdString(caption));

    // Crash capture; the hand-over arrives through listenForHandOver.
    m_filterInstalled = InstallExceptionFilter();

    // Options.
    if (m_setup.options)
        m_options = *m_setup.options;
    else
        OptionenLadenMain(m_options, false, m_setup.iniFile);

    // The seven bar sets.
    buildWindowBars(m_bars, windowBarOptions(m_options), m_cboOrdner);

    connect(m_bars.cbrMain, &CommandBars::execute, this, &frmMain::cbrMain_Execute);
    connect(m_bars.cbrMain, &CommandBars::resized, this, &frmMain::cbrMain_Resize);
    // A bar whose buttons change their size (captions, icon size, a font) lays itself out later
    // than it reports: its layout request is a resize too.
    for (CommandBars* set : m_bars.all())
        set->installEventFilter(this);
    // A pane bar's commands go to its pane's controller, bound when the controller is made.
    const CommandBars* paneSets[kPaneBars] = {m_bars.cbrReport, m_bars.cbrDrives,    m_bars.cbrFiles,
                                              m_bars.cbrTOP,    m_bars.cbrHardlinks, m_bars.cbrJunctions};
    for (int i = 0; i < kPaneBars; ++i)
        connect(paneSets[i], &CommandBars::resized, this, [this, i] { paneBarResize(PaneBar(i)); });

    // Bar layout.
    restoreToolbarLayout(m_bars, m_setup.layoutFile);

    // Bind the panes.
    Splitters& s = m_spl;
    const Panes& p = m_panes;
    s.splReport.setControl1(p.picReport);
    s.splReport.setControl2(p.tvwPL);
    s.splDrives.setControl1(p.picDrives);
    s.splDrives.setControl2(p.lvwDiskinfo);
    s.splMain.setControl1(s.splReport.widget());
    s.splMain.setControl2(s.splInfo.widget());
    s.splInfo.setControl1(s.splDrives.widget());
    s.splInfo.setControl2(s.splFiles.widget());
    s.splFiles.setControl2(s.splFilesAndPreview.widget());
    s.splFiles.setControl1(p.picTOP);
    s.splFiles.setControl1(p.picFiles);
    s.splFilesAndPreview.setControl2(p.picVorschau);
    for (GridView* list : {p.lvwHardlinks, p.lvwJunctions, p.lvwTOP, p.lvwFiles})
        s.splFilesAndPreview.setControl1(list);
    // The bar panes bound later wait, hidden, in the splitter that will show them.
    for (QWidget* w : {p.picHardlinks, p.picJunctions}) {
        w->setParent(s.splFiles.widget());
        w->hide();
    }
    s.splInfo.onAfterResize([this] { splInfo_AfterResize(); });
    s.splMain.onAfterResize([this] { splMain_AfterResize(); });

    // Placement.
    const WindowPlacement placement = loadWindowPlacement(this, m_setup.iniFile);
    m_startState = placement.state;
    m_startTreeWidth = placement.treeWidth;
    cbrMain_Resize();
    layOutPanes();

    // Type names and icons, the views and their columns, units, fonts, widths.
    m_images = std::make_unique<SystemImageList>();
    m_images->setIconSizeX(16);
    m_images->setIconSizeY(16);
    m_images->Create();
    setUpTree();
    setUpLists();
    applyFonts();
    Report_Resize_Columns(true);
    for (ListController* list : listControllers())
        list->resizeColumns(true);

    // Panes, preview.
    Change_Info_Visibility();
    Init_FilePreview();

    // Splitter positions.
    s.splMain.put(SplitterDispId::SplitterPosition, std::int32_t(m_startTreeWidth));
    s.splInfo.put(SplitterDispId::SplitterPosition, std::int32_t(kInfoStartHeight));
    layOutPanes();
    s.splFilesAndPreview.put(SplitterDispId::SplitterPosition,
                             std::int32_t(s.splFilesAndPreview.widget()->height() / 2));

    // Icon size and captions.
    Change_ToolbarIconSize();
    Change_Toolbar_IconText();

    // Pane visibility from the option bytes.
    m_paneRules->applyStartOptions();
}

void frmMain::layOutPanes() {
    // Before the window is shown the splitters get no resize events: lay them out from the
    // outside in, so each one knows its size before a position is given to it.
    for (VexdalSplitter* s : {&m_spl.splMain, &m_spl.splReport, &m_spl.splInfo, &m_spl.splDrives,
                              &m_spl.splFiles, &m_spl.splFilesAndPreview})
        s->userControlResize();
}

void frmMain::setUpTree() {
    const Options& o = m_options;
    m_treeModel = std::make_unique<FolderTreeModel>(
        m_results.tree,
        makeTreeColumns({o.ColPercentVisible != 0, o.ColFileVisible != 0, o.ColFolderVisible != 0}));
    // Root rows show the folder box's picture of their source, other rows the bars' pictures.
    m_treeModel->setPictureProvider([](int picture, FolderRowKind kind) {
        return kind == FolderRowKind::Root ? folderBoxIcon(picture) : toolbarIcon(picture);
    });
    m_treeModel->setShowPercentBars(o.FolderShowPercentBar == 1);
    GridView& view = *m_panes.tvwPL;
    Init_Tree(view, *m_treeModel);

    m_tree = std::make_unique<TreeController>(view, *m_treeModel, m_results.levelSorts);
    m_tree->bindBar(*m_bars.cbrReport);
    m_tree->setOptions(&m_options);
    m_tree->setPacer(m_pacer.get());
    m_tree->setScanSession(&m_scan->session());
    m_tree->setBusyTest([this] { return m_isBusy; });
    m_tree->setFileListShown([this] { return m_files && m_files->paneShown(); });
    m_tree->setSplitterPositionSetter([this](int pixels) { setTreeWidth(pixels); });
    m_tree->setSizeFormat(o.FileSizeFormat, o.SizeFormatNachkommastellenFolders == 1);
    connect(m_tree.get(), &TreeController::statusTextChanged, m_panels, &StatusPanels::setPanel1Text);
    connect(m_tree.get(), &TreeController::listStatusChanged, m_panels, &StatusPanels::setPanel2Text);
    connect(m_tree.get(), &TreeController::busyChanged, this, [this](bool on) { setBusy(on); });
    connect(m_tree.get(), &TreeController::fileListCleared, this, [this] {
        if (m_files) m_files->clear();
    });
    // The tree's full view leaves the tree and the link lists: the drive table, the file list and
    // the largest files go.
    connect(m_tree.get(), &TreeController::fullViewWanted, this, [this] {
        m_paneRules->fullView({cmdId(MainCommand::cmdLaufwerksliste), cmdId(MainCommand::cmdDateiliste),
                               cmdId(MainCommand::cmdGroessteDateien)});
    });
    connect(m_tree.get(), &TreeController::fontWanted, this, [this] { ChangeFont(m_panes.tvwPL); });
    connect(m_tree.get(), &TreeController::queueWanted, this, &frmMain::Ordnerliste_Abarbeiten);
    connect(m_tree.get(), &TreeController::saveWanted, this, &frmMain::Report_SaveToFile);
    connect(m_tree.get(), &TreeController::printWanted, this, &frmMain::Report_print);
    connect(m_tree.get(), &TreeController::fileListWanted, this, [this](const std::string& folder) {
        if (m_files) m_files->List_Files_ScanFolder(folder, true);
    });
    connect(m_tree.get(), &TreeController::markedFoldersMenuWanted, this, [this](const QPoint& at) {
        m_bars.cbrMain->showContextMenu(cmdId(MainCommand::cmdContextmenu), at);
    });
    connect(m_tree.get(), &TreeController::previewWanted, this, &frmMain::Preview_ShowFile);
}

void frmMain::setUpLists() {
    const Options& o = m_options;
    m_files = std::make_unique<FileListController>(
        *m_panes.lvwFiles, makeFileListColumns(o.FileColumn, o.DateFormat), m_images.get(), m_pacer.get());
    m_top = std::make_unique<TopListController>(
        *m_panes.lvwTOP, m_results.topList, makeTopListColumns(o.TopColumn, o.DateFormat), m_images.get());
    m_hardlinks = std::make_unique<HardlinkListController>(
        *m_panes.lvwHardlinks, m_results.hardlinkList,
        makeHardlinkListColumns(o.HardlinkColumn, o.DateFormat), m_images.get());
    m_junctions = std::make_unique<JunctionListController>(*m_panes.lvwJunctions, m_results.junctionList,
                                                           makeJunctionListColumns());
    m_junctions->setRowPictures(&toolbarIcon);
    for (FileRowListController* list :
         std::initializer_list<FileRowListController*>{m_files.get(), m_top.get(), m_hardlinks.get()})
        list->setScannedRoots(&m_results.roots);

    const std::pair<ListController*, CommandBars*> bound[] = {{m_files.get(), m_bars.cbrFiles},
                                                              {m_top.get(), m_bars.cbrTOP},
                                                              {m_hardlinks.get(), m_bars.cbrHardlinks},
                                                              {m_junctions.get(), m_bars.cbrJunctions}};
    const PaneBar paneBars[] = {FilesBar, TopBar, HardlinksBar, JunctionsBar};
    for (std::size_t i = 0; i < std::size(bound); ++i) {
        ListController* list = bound[i].first;
        const PaneBar which = paneBars[i];
        list->bindBar(*bound[i].second);
        list->setOptions(&m_options);
        list->setBusyTest([this] { return m_isBusy; });
        connect(list, &ListController::statusTextChanged, m_panels, &StatusPanels::setPanel2Text);
        connect(list, &ListController::previewWanted, this, &frmMain::Preview_ShowFile);
        connect(list, &ListController::fontWanted, this, [this, list] { ChangeFont(&list->view()); });
        // A list's full view leaves only the list pane with this list: the drive table and the tree go.
        connect(list, &ListController::fullViewWanted, this, [this] {
            m_paneRules->fullView(
                {cmdId(MainCommand::cmdLaufwerksliste), cmdId(MainCommand::cmdOrdnerliste)});
        });
        list->setPreviewButtons([this, which](CommandControl& control, bool previewButton) {
            m_preview->listBarCommand(control, previewButton);
            paneBarResize(which);
        });
    }
    // Saving and printing a list as its grid shows it.
    const auto output = [this](ListController* list, const auto& table) {
        connect(list, &ListController::saveWanted, this, [this, list, &table] {
            Save_Files(ListTableRows(table), list->listModel().columns(), this);
        });
        connect(list, &ListController::printWanted, this, [this, list, &table] {
            Print_Files(ListTableRows(table), list->listModel().columns(),
                        {.parent = this,
                         .font = list->view().font(),
                         .pacer = m_pacer.get(),
                         .busy = [this](bool on) { setControlsDisabled(on, false); }});
        });
    };
    output(m_files.get(), m_files->list());
    output(m_top.get(), m_top->list());
    output(m_hardlinks.get(), m_hardlinks->list());
    output(m_junctions.get(), m_junctions->list());
    // A list's status text goes to panel 2 only while that list is in the list pane.
    const auto shownWhen = [this](const std::uint8_t& flag) {
        return [this, &flag] { return flag == 1 && m_paneRules && m_paneRules->listPaneShown(); };
    };
    m_files->setShownTest(shownWhen(m_options.FilelistVisible));
    m_top->setShownTest(shownWhen(m_options.ToplistVisible));
    m_hardlinks->setShownTest(shownWhen(m_options.HardlinksVisible));
    m_junctions->setShownTest(shownWhen(m_options.JunctionsVisible));

    // Units and icons as the options hold them (the bars' marks follow).
    for (FileRowListController* list : fileRowLists())
        list->applyOptionFormats();

    // A file deleted or renamed in one list is followed by the others.
    for (const FileRowListController* from : fileRowLists())
        for (FileRowListController* to : fileRowLists()) {
            if (to == from) continue;
            connect(from, &FileRowListController::filesDeleted, to, &FileRowListController::followDeletion);
            connect(from, &FileRowListController::fileRenamed, to, &FileRowListController::followRename);
        }
    connect(m_files.get(), &FileListController::folderFilesDeleted, this, &frmMain::listFolderFilesDeleted);
    // The file walk stops on Escape, so Stop stays disabled meanwhile.
    connect(m_files.get(), &FileListController::busyChanged, this,
            [this](bool busy) { setControlsDisabled(busy, true); });
    connect(m_tree.get(), &TreeController::folderRenamed, m_files.get(), &FileListController::folderRenamed);
    connect(m_tree.get(), &TreeController::folderRenamed, m_panels, &StatusPanels::folderRenamed);

    // The drive table: its rows come at the first activation.
    m_drives = std::make_unique<DriveTableController>(*m_panes.lvwDiskinfo, m_options, m_setup.iniFile,
                                                      &folderBoxIcon);
    m_drives->bindBar(*m_bars.cbrDrives);
    m_drives->setBusyTest([this] { return m_isBusy; });
    m_drives->Drives_ChangeSizeFormat();
    connect(m_drives.get(), &DriveTableController::fontWanted, this,
            [this] { ChangeFont(m_panes.lvwDiskinfo); });
    connect(m_drives.get(), &DriveTableController::tableHeightWanted, this,
            &frmMain::Drives_ResizeTableHeight);
    connect(m_drives.get(), &DriveTableController::scanWanted, this,
            [this](const std::vector<std::string>& folders) {
                Ordnerliste().insert(Ordnerliste().end(), folders.begin(), folders.end());
                Ordnerliste_Abarbeiten();
            });
    connect(m_tree.get(), &TreeController::driveRowWanted, m_drives.get(), [this](NodeId row) {
        const NodeId folder = TreeController::folderOf(m_results.tree, row);
        if (folder != kNoNode) m_drives->Drives_SelectDrive(m_results.tree.fullPath(folder, false));
    });
    // After a rescan or a deletion the drive of the row's source is measured again.
    connect(m_tree.get(), &TreeController::driveRefreshWanted, m_drives.get(), [this](NodeId row) {
        const NodeId root = rootOf(m_results.tree, row);
        if (root != kNoNode) m_drives->Drives_RefreshDrive(m_results.tree.fullPath(root, false));
    });
}

void frmMain::setTreeWidth(int pixels) {
    // A fit never leaves the right side narrower than its minimum: a long root path would squeeze
    // the lists away (the user may still drag the splitter further).
    if (m_spl.splMain.getBool(SplitterDispId::Control2Visible))
        pixels = std::min(pixels, widestTreeWidth(m_spl.splMain.widget()->width() - kSplitterBarSize));
    m_spl.splMain.put(SplitterDispId::SplitterPosition, std::int32_t(pixels));
}

void frmMain::applyFonts() {
    const Options& o = m_options;
    struct Entry {
        GridView* view;
        const std::string& size;
        const std::string& name;
        const char* key;
    };
    const Entry entries[] = {
        {m_panes.tvwPL, o.FontSize, o.FontName, "FontSize"},
        {m_panes.lvwDiskinfo, o.FontSizeDisk, o.FontNameDisk, "FontSizeDisk"},
        {m_panes.lvwFiles, o.FontSizeFiles, o.FontNameFiles, "FontSizeFiles"},
        {m_panes.lvwTOP, o.FontSizeTOP, o.FontNameTOP, "FontSizeTOP"},
        {m_panes.lvwHardlinks, o.FontSizeHardlinks, o.FontNameHardlinks, "FontSizeHardlinks"},
        {m_panes.lvwJunctions, o.FontSizeJunctions, o.FontNameJunctions, "FontSizeJunctions"}};
    for (const Entry& e : entries) {
        QFont f = e.view->font();
        f.setPointSize(fontSizeOf(e.size, e.key));
        if (!e.name.empty()) f.setFamily(QString::fromStdString(e.name));
        e.view->setFont(f);
    }
}

std::vector<QAbstractItemView*> frmMain::grids() const {
    // The busy state's order.
    return {m_panes.lvwFiles, m_panes.tvwPL,        m_panes.lvwDiskinfo,
            m_panes.lvwTOP,   m_panes.lvwHardlinks, m_panes.lvwJunctions};
}

QAbstractItemModel* frmMain::treeModel() const {
    return m_treeModel.get();
}

QString frmMain::panelText(int panel) const {
    return m_panels ? m_panels->text(panel) : QString();
}

bool frmMain::restartOnUnload() const {
    return m_commands && m_commands->restartOnUnload();
}

// ---------------------------------------------------------------------------------------------
// First activation, keys, close

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first activation follows the first paint, so the window is on the screen before a scan
    // switches the views' painting off; a platform that never paints gets it a little later.
    if (!m_activated) QTimer::singleShot(kActivationFallbackMs, this, [this] { activateOnce(); });
}

void frmMain::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!m_activated) QTimer::singleShot(0, this, [this] { activateOnce(); });
}

void frmMain::activateOnce() {
    if (m_activated) return;
    // A hand-over can start a run before the first activation: the activation waits for its end.
    if (m_isBusy || m_scan->running()) {
        QTimer::singleShot(kActivationFallbackMs, this, [this] { activateOnce(); });
        return;
    }
    m_activated = true;
    Form_Activate();
}

void frmMain::Form_Activate() {
    trap({.routine = "Form_Activate", .module = kModule}, [&] {
        applyWindowShowState(this, m_startState); // a window closed minimised opens normal
        Report_Resize_Columns(true);
        if (m_drives) m_drives->Drives_GetAllDrives();
        Drives_ResizeTableHeight();
        GetAllDrives();
        GetAllSavedComboFolders();
        EnableControls();
        while (m_waitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitCursors;
        }
        GetFoldersFromCommand(m_setup.arguments, Ordnerliste());
        if (!Ordnerliste().empty()) Ordnerliste_Abarbeiten();
    });
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        const auto sets = m_bars.all();
        for (size_t i = 0; i < sets.size(); ++i)
            if (watched == sets[i]) scheduleBarResize(static_cast<int>(i));
    }
    // Form_KeyUp: Escape anywhere in this window asks the file walk to stop. It never lowers a
    // stop request that is already pending.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && w && w->window() == this) {
            int expected = StopNone;
            StopStatus().compare_exchange_strong(expected, StopEscape);
        }
    }
    if (event->type() == QEvent::KeyPress && m_cboOrdner &&
        (watched == m_cboOrdner || watched == m_cboOrdner->lineEdit() || watched == m_cboOrdner->view())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_cboOrdner->view()) return false; // picking an entry from the list
            return cboOrdner_KeyDown(13);
        }
        if (key == Qt::Key_Delete) return cboOrdner_KeyDown(46);
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A run lives inside the handler that started it: closing now only asks it to stop.
    if (m_isBusy || m_scan->running()) {
        event->ignore();
        StopStatus() = StopRequested;
        return;
    }
    trap({.routine = "Form_QueryUnload", .module = kModule}, [&] {
        if (!quitRequestedAfterError()) saveOnClose();
    });
    QObject::disconnect(m_handOver);
    if (m_filterInstalled) {
        RemoveExceptionFilter();
        m_filterInstalled = false;
    }
    m_closed = true;
    event->accept();
}

void frmMain::saveOnClose() {
    // Every write to the settings file is collected and the file replaced once, at the end.
    ProfileWriteBatch batch(m_setup.iniFile);
    trap({.routine = "FensterpositionSpeichern", .module = kModule}, [&] {
        saveWindowPlacement(this, m_spl.splMain.getInt(SplitterDispId::SplitterPosition), m_setup.iniFile);
    });
    trap({.routine = "Form_QueryUnload", .module = kModule},
         [&] { saveToolbarLayout(m_bars, m_setup.layoutFile, false); });
    // A load or a first activation that failed midway has not read everything back: what it
    // missed is not written over.
    if (m_loadDone)
        trap({.routine = "OptionenSpeichernMain", .module = kModule},
             [&] { OptionenSpeichernMain(optionsFromMarks(), m_setup.iniFile); });
    if (m_historyLoaded) SaveAllComboFolders(m_setup.iniFile);
    if (m_drives) m_drives->Drives_SaveNetworkFolders();
    batch.commit();
}

void frmMain::listenForHandOver(SingleInstance& instance) {
    QObject::disconnect(m_handOver);
    m_handOver = connect(&instance, &SingleInstance::foldersHandedOver, this, &frmMain::handOver);
}

void frmMain::handOver(const std::vector<std::string>& folders) {
    trap({.routine = "ISubclass_WindowProc", .module = kModule}, [&] {
        SingleInstance::bringToFront(this);
        GetFoldersFromCommand(folders, Ordnerliste());
        // While busy the running scan takes the new folders in the same run.
        if (!m_isBusy && !m_scan->running() && !Ordnerliste().empty()) Ordnerliste_Abarbeiten();
    });
}

// ---------------------------------------------------------------------------------------------
// Options

Options frmMain::optionsFromMarks() const {
    Options o = m_options;
    // A mark found by its id gives the flag; without the control (a load that failed before the
    // bars were built) the live value stays, so such a close does not clear the options.
    auto flag = [](const CommandBars* set, int id, std::uint8_t& value) {
        if (const CommandControl* c = set ? set->findControl(id) : nullptr) value = c->isChecked() ? 1 : 0;
    };
    const CommandBars* m = m_bars.cbrMain;
    flag(m, 60, o.CreateListTOP);
    flag(m, 61, o.CreateListHardlink);
    flag(m, 62, o.CreateListJunction);
    flag(m, 63, o.NoHardlinks);
    flag(m, 64, o.FolderColorFade);
    flag(m, 65, o.AddHardlinksOnlyOnce);
    flag(m, 66, o.FolderShowPercentBar);
    flag(m, 68, o.ScanHardlinks);
    flag(m_bars.cbrFiles, 305, o.ShowIcons);
    flag(m_bars.cbrTOP, 305, o.ShowIconsTop);
    flag(m_bars.cbrHardlinks, 305, o.ShowIconsHardlinks);
    flag(m, 21, o.DiskinfoVisible);
    flag(m, 306, o.FilelistVisible);
    flag(m, 307, o.ToplistVisible);
    flag(m, 308, o.HardlinksVisible);
    flag(m, 309, o.JunctionsVisible);
    flag(m_bars.cbrReport, 22, o.ColFileVisible);
    flag(m_bars.cbrReport, 23, o.ColFolderVisible);
    flag(m_bars.cbrReport, 35, o.ColPercentVisible);
    flag(m_bars.cbrReport, 33, o.SizeFormatNachkommastellenFolders);
    flag(m_bars.cbrDrives, 205, o.SizeFormatNachkommastellenDrive);
    flag(m_bars.cbrFiles, 309, o.SizeFormatNachkommastellenFiles);
    flag(m_bars.cbrTOP, 309, o.SizeFormatNachkommastellenTop);
    flag(m_bars.cbrHardlinks, 309, o.SizeFormatNachkommastellenHardlinks);
    for (size_t i = 0; i < o.FileColumn.size(); ++i)
        flag(m_bars.cbrFiles, 310 + int(i), o.FileColumn[i]);
    for (size_t i = 0; i < o.TopColumn.size(); ++i)
        flag(m_bars.cbrTOP, 310 + int(i), o.TopColumn[i]);
    for (size_t i = 0; i < o.HardlinkColumn.size(); ++i)
        flag(m_bars.cbrHardlinks, 310 + int(i), o.HardlinkColumn[i]);
    auto font = [](const GridView* view, std::string& size, std::string& name) {
        if (!view) return;
        size = std::to_string(std::max(1, view->font().pointSize()));
        name = view->font().family().toStdString();
    };
    font(m_panes.tvwPL, o.FontSize, o.FontName);
    font(m_panes.lvwDiskinfo, o.FontSizeDisk, o.FontNameDisk);
    font(m_panes.lvwFiles, o.FontSizeFiles, o.FontNameFiles);
    font(m_panes.lvwTOP, o.FontSizeTOP, o.FontNameTOP);
    font(m_panes.lvwHardlinks, o.FontSizeHardlinks, o.FontNameHardlinks);
    font(m_panes.lvwJunctions, o.FontSizeJunctions, o.FontNameJunctions);
    if (m_cboOrdner) o.ComboText = m_cboOrdner->currentText().toStdString();
    flag(m, 27, o.BigIcons);
    flag(m, 34, o.SymbolText);
    flag(m_bars.cbrFiles, 318, o.FilePreview);
    flag(m_bars.cbrFiles, 319, o.FilelistTile);
    flag(m_bars.cbrTOP, 318, o.FilePreviewTOP);
    flag(m_bars.cbrTOP, 319, o.FilelistTileTOP);
    flag(m_bars.cbrHardlinks, 322, o.HardlinkPreview);
    flag(m_bars.cbrHardlinks, 323, o.HardlinksTile);
    if (m_bars.cbrTOP)
        if (const CommandControl* count = m_bars.cbrTOP->findControl(322))
            o.TOPmaxcount = count->text().toStdString();
    return o;
}

// ---------------------------------------------------------------------------------------------
// Main bar, fonts, bar looks

void frmMain::cbrMain_Execute(CommandControl* control) {
    if (m_commands) m_commands->execute(control);
}

void frmMain::ChangeFontAll() {
    trap({.routine = "ChangeFontAll", .module = kModule}, [&] {
        QFont font = m_panes.tvwPL->font();
        if (!chooseGridFont(font, this)) return;
        for (GridView* v : {m_panes.tvwPL, m_panes.lvwDiskinfo, m_panes.lvwFiles, m_panes.lvwTOP,
                            m_panes.lvwHardlinks, m_panes.lvwJunctions})
            v->setFont(font);
        for (ListController* list : listControllers())
            list->resizeColumns(true);
        if (m_drives) m_drives->Drives_Resize_Columns(true);
        Report_Resize_Columns(true);
    });
}

void frmMain::ChangeFont(GridView* grid) {
    trap({.routine = "ChangeFont", .module = kModule}, [&] {
        if (!grid) return;
        QFont font = grid->font();
        if (!chooseGridFont(font, this)) return;
        grid->setFont(font);
        if (grid == m_panes.tvwPL) {
            Report_Resize_Columns(true);
            return;
        }
        if (ListController* list = listControllerOf(grid))
            list->resizeColumns(true);
        else
            grid->fitColumns();
    });
}

void frmMain::ChangeFontSize(bool bigger) {
    trap({.routine = "ChangeFontSize", .module = kModule}, [&] {
        CommandControl* smaller = m_bars.cbrMain->findControl(cmdId(MainCommand::cmdKleiner));
        CommandControl* larger = m_bars.cbrMain->findControl(cmdId(MainCommand::cmdGroesser));
        // The two commands come back on every path, also after an error.
        struct Reenable {
            CommandControl *a, *b;
            ~Reenable() {
                if (a) a->setEnabled(true);
                if (b) b->setEnabled(true);
            }
        } reenable{smaller, larger};
        if (smaller) smaller->setEnabled(false);
        if (larger) larger->setEnabled(false);
        {
            std::vector<std::unique_ptr<RedrawPause>> locks;
            const std::vector<GridView*> views = {m_panes.tvwPL,  m_panes.lvwDiskinfo,  m_panes.lvwFiles,
                                                  m_panes.lvwTOP, m_panes.lvwHardlinks, m_panes.lvwJunctions};
            for (GridView* v : views)
                locks.push_back(std::make_unique<RedrawPause>(v));
            for (GridView* v : views) {
                QFont f = v->font();
                f.setPointSize(std::max(1, f.pointSize() + (bigger ? 1 : -1)));
                v->setFont(f);
            }
            Report_Resize_Columns(false);
            if (m_drives) m_drives->Drives_Resize_Columns(false);
            Drives_ResizeTableHeight();
            for (ListController* list : listControllers())
                list->resizeColumns(false);
        }
        m_spl.splInfo.userControlResize();
    });
}

void frmMain::showPercentBars(bool on) {
    if (!m_treeModel) return;
    m_treeModel->setShowPercentBars(on);
    m_panes.tvwPL->viewport()->update(); // rows below the roots paint their name cells anew too
}

void frmMain::Change_ToolbarIconSize() {
    trap({.routine = "Change_ToolbarIconSize", .module = kModule}, [&] {
        applyToolbarIconSize(m_bars);
        Drives_ResizeTableHeight();
        for (QAbstractItemView* v : grids())
            v->viewport()->update();
    });
}

void frmMain::Change_Toolbar_IconText() {
    trap({.routine = "Change_Toolbar_IconText", .module = kModule}, [&] {
        applyToolbarIconText(m_bars);
        Drives_ResizeTableHeight();
    });
}

// ---------------------------------------------------------------------------------------------
// Panes

void frmMain::Change_Info_Visibility() {
    if (m_paneRules) m_paneRules->Change_Info_Visibility();
}

void frmMain::Drives_ResizeTableHeight() {
    if (m_paneRules) m_paneRules->Drives_ResizeTableHeight();
}

// ---------------------------------------------------------------------------------------------
// Resize handling

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    cbrMain_Resize();
    Form_Resize();
}

void frmMain::Form_Resize() {
    if (!m_isBusy) return; // outside a run the splitters lay themselves out
    trap({.routine = "Form_Resize", .module = kModule}, [&] {
        GridView* list = m_options.FilelistVisible == 1    ? m_panes.lvwFiles
                         : m_options.ToplistVisible == 1   ? m_panes.lvwTOP
                         : m_options.HardlinksVisible == 1 ? m_panes.lvwHardlinks
                                                           : nullptr;
        std::vector<GridView*> views = {list, m_panes.tvwPL};
        if (m_options.DiskinfoVisible == 1) views.push_back(m_panes.lvwDiskinfo);
        for (GridView* v : views) {
            if (!v) continue;
            // Painting is off while busy: paint this once.
            v->setUpdatesEnabled(true);
            v->repaint();
            v->setUpdatesEnabled(false);
        }
    });
}

void frmMain::cbrMain_Resize() {
    if (!m_bars.cbrMain || !m_spl.splMain) return;
    ResizeGuard guard(m_mainGuard);
    if (!guard) return;
    // Each step on its own: a failing step is passed over and the next one still runs.
    const int w = width(), h = height();
    int top = 0, statusHeight = 0;
    try {
        statusHeight = m_sbrMain->sizeHint().height();
        m_sbrMain->setGeometry(0, h - statusHeight, w, statusHeight);
    } catch (...) {
    }
    try {
        // The main bar leaves the panes the room they cannot do without.
        m_bars.cbrMain->setHeightLimit(std::max(1, h - statusHeight - 1 - panesMinimum(w)));
        top = m_bars.cbrMain->dockedHeight(w);
        m_bars.cbrMain->setGeometry(0, 0, w, top);
    } catch (...) {
    }
    try {
        m_spl.splMain.widget()->setGeometry(0, top + 1, w, std::max(0, h - top - 1 - statusHeight));
    } catch (...) {
    }
}

int frmMain::panesMinimum(int windowWidth) const {
    const WindowSplitters& s = m_spl;
    if (!m_paneRules || !s.splMain) return 0;
    using R = PaneVisibility;
    const bool tree = s.splMain.getBool(SplitterDispId::Control1Visible);
    const bool right = s.splMain.getBool(SplitterDispId::Control2Visible);
    const int treeWidth = tree ? s.splMain.getInt(SplitterDispId::SplitterPosition) : 0;
    const int rightWidth =
        std::max(0, windowWidth - (tree && right ? treeWidth + kSplitterBarSize : treeWidth));
    int need = 0;
    // Each pane: its bars on one line each and a few rows of its grid.
    if (tree)
        need = m_bars.cbrReport->minimumDockedHeight(right ? treeWidth : windowWidth) +
               R::gridRoom(m_panes.tvwPL, R::kGridRows);
    if (right) {
        const bool drives = s.splInfo.getBool(SplitterDispId::Control1Visible);
        const bool lists = s.splInfo.getBool(SplitterDispId::Control2Visible);
        int rightNeed = 0;
        if (drives)
            rightNeed += m_bars.cbrDrives->minimumDockedHeight(rightWidth) +
                         R::gridRoom(m_panes.lvwDiskinfo, R::kGridRows);
        if (lists) {
            if (CommandBars* bars = m_paneRules->shownListBars())
                rightNeed += bars->minimumDockedHeight(rightWidth) +
                             R::gridRoom(m_paneRules->shownList(), R::kGridRows);
        }
        if (drives && lists) rightNeed += kSplitterBarSize;
        need = std::max(need, rightNeed);
    }
    return need;
}

void frmMain::scheduleBarResize(int set) {
    const bool queued = m_pendingBarResizes != 0;
    m_pendingBarResizes |= 1u << set;
    if (queued) return;
    QTimer::singleShot(0, this, [this] {
        const unsigned pending = std::exchange(m_pendingBarResizes, 0u);
        if (pending & 1u) cbrMain_Resize();
        for (int i = 0; i < kPaneBars; ++i)
            if (pending & (1u << (i + 1))) paneBarResize(PaneBar(i));
    });
}

void frmMain::paneBarResize(PaneBar which) {
    static constexpr const char* kRoutines[kPaneBars] = {"cbrReport_Resize",    "cbrDrives_Resize",
                                                         "cbrFiles_Resize",     "cbrTOP_Resize",
                                                         "cbrHardlinks_Resize", "cbrJunctions_Resize"};
    trap({.routine = kRoutines[which], .module = kModule}, [&] {
        CommandBars* sets[kPaneBars] = {m_bars.cbrReport, m_bars.cbrDrives,    m_bars.cbrFiles,
                                        m_bars.cbrTOP,    m_bars.cbrHardlinks, m_bars.cbrJunctions};
        QWidget* listPanes[kPaneBars] = {
            nullptr, nullptr, m_panes.picFiles, m_panes.picTOP, m_panes.picHardlinks, m_panes.picJunctions};
        VexdalSplitter& spl = which == ReportBar   ? m_spl.splReport
                              : which == DrivesBar ? m_spl.splDrives
                                                   : m_spl.splFiles;
        if (!spl || !sets[which]) return;
        // The four lists share splFiles: only the list whose bar pane it shows sets its height.
        if (listPanes[which] && splitterText(m_spl.splFiles, SplitterDispId::Control1Name) !=
                                    listPanes[which]->objectName().toStdString())
            return;
        ResizeGuard guard(m_paneGuard[which]);
        if (!guard) return;
        // The bars leave the grid below them room for a few rows; the drive table's pane is as
        // high as its rows and its bar, which keeps to one line.
        CommandBars* set = sets[which];
        GridView* grids[kPaneBars] = {m_panes.tvwPL,        nullptr,
                                      m_panes.lvwFiles,     m_panes.lvwTOP,
                                      m_panes.lvwHardlinks, m_panes.lvwJunctions};
        if (GridView* grid = grids[which])
            set->setHeightLimit(std::max(1, spl.widget()->height() -
                                                PaneVisibility::gridRoom(grid, PaneVisibility::kGridRows)));
        // The bars are measured at the pane's width, which their pane gives them only once shown.
        const int paneWidth = spl.widget()->width();
        if (set->width() != paneWidth) set->resize(paneWidth, set->heightForWidth(paneWidth));
        const int height = set->dockedHeight();
        spl.put(SplitterDispId::Control1MaxSize, std::int32_t(height));
        spl.put(SplitterDispId::Control1MinSize, std::int32_t(spl.getInt(SplitterDispId::Control1MaxSize)));
        spl.userControlResize();
        if (which == DrivesBar) Drives_ResizeTableHeight();
    });
}

void frmMain::splInfo_AfterResize() {
    trap({.routine = "splInfo_AfterResize", .module = kModule}, [&] {
        ResizeGuard guard(m_infoGuard);
        if (!guard) return;
        for (int i = 0; i < kPaneBars; ++i)
            paneBarResize(PaneBar(i));
        // With the lists shown, their icons follow the new size (they come with the lists).
    });
}

void frmMain::splMain_AfterResize() {
    trap({.routine = "splMain_AfterResize", .module = kModule}, [&] {
        m_panels->followTree();
        const int treeTwips = twips(m_panes.tvwPL->width());
        auto squeeze = [](CommandBars* set, bool narrow) {
            CommandBar* commands = set ? set->bar(2) : nullptr;
            if (!commands) return;
            const int flags = narrow ? kSqueezedDocking : kWideDocking;
            if (commands->dockingFlags() == flags) return;
            commands->setDockingFlags(flags);
            set->recalcLayout();
        };
        squeeze(m_bars.cbrFiles, twips(width()) - treeTwips < kNarrowFilesTwips);
        squeeze(m_bars.cbrReport, treeTwips < kNarrowTreeTwips);
        // The tree pane's height changes with this splitter's, not only its width: its bars may
        // take another number of lines.
        paneBarResize(ReportBar);
    });
}

// ---------------------------------------------------------------------------------------------
// Busy state

void frmMain::DisableControls(bool keepStopDisabled) {
    trap({.routine = "DisableControls", .module = kModule}, [&] {
        m_isBusy = true;
        // Each view is painted once in its disabled look, then its painting stays off for the run
        // (what a view shows meanwhile is that last picture).
        for (QAbstractItemView* v : grids()) {
            v->setEnabled(false);
            if (v->isVisible()) v->repaint();
            v->setUpdatesEnabled(false);
        }
        disableBarControls(m_bars, keepStopDisabled);
        QCoreApplication::processEvents();
    });
}

void frmMain::setControlsDisabled(bool on, bool keepStopDisabled) {
    if (on)
        DisableControls(keepStopDisabled);
    else
        EnableControls();
}

void frmMain::EnableControls() {
    trap({.routine = "EnableControls", .module = kModule}, [&] {
        for (QAbstractItemView* v : grids())
            v->setUpdatesEnabled(true);
        for (QAbstractItemView* v : grids())
            v->setEnabled(true);
        enableBarControls(m_bars);
    });
    m_isBusy = false;
}

// ---------------------------------------------------------------------------------------------
// Folder box and scan queue

std::deque<std::string>& frmMain::Ordnerliste() {
    return m_scan->queue();
}

void frmMain::Ordnerliste_Abarbeiten() {
    if (m_scan->running()) return; // the running scan works the queue
    // A stop asked for earlier (a close during the file walk) is not meant for this run.
    StopStatus() = StopNone;
    m_options.TOPmaxcount = optionsFromMarks().TOPmaxcount;
    m_scanOptions = toScanOptions(m_options);
    m_scan->run();
}

void frmMain::StartSearchViaToolbar() {
    trap({.routine = "StartSearchViaToolbar", .module = kModule}, [&] {
        if (m_scan->running()) return;
        StopStatus() = StopNone;
        Ordnerliste().clear();
        const std::string text = m_cboOrdner->currentText().toStdString();
        if (text.empty()) return;
        const int selected = folderBoxSelection();
        if (selected < 0)
            AddNewSearchPath(false, text);
        else
            m_history->select(selected);
        if (m_history->selected() < 0) return;
        Ordnerliste().push_back(m_history->at(m_history->selected()).tag);
        Ordnerliste_Abarbeiten();
    });
}

void frmMain::AddNewSearchPath(bool browse, const std::string& path) {
    trap({.routine = "AddNewSearchPath", .module = kModule}, [&] {
        std::string folder = path;
        if (browse) {
            folder = m_browser ? m_browser(this, "", QDir::homePath().toStdString()) : std::string();
            if (folder.empty()) return; // cancelled
        }
        if (m_history->addSearchPath(folder) >= 0) refreshFolderBox();
    });
}

void frmMain::GetAllDrives() {
    trap({.routine = "GetAllDrives", .module = kModule}, [&] {
        const std::string& comboText = m_options.ComboText;
        // The box shows the mount point, then " [label]" when the volume has one.
        for (const DriveInfo& d : listDrives())
            m_history->addDrive(d.mountPoint,
                                d.label.empty() ? d.mountPoint : d.mountPoint + " [" + d.label + "]",
                                d.driveType);
        m_history->selectStartEntry(comboText);
        refreshFolderBox();
    });
}

void frmMain::GetAllSavedComboFolders() {
    trap({.routine = "GetAllSavedComboFolders", .module = kModule}, [&] {
        m_history->load(m_setup.iniFile, m_options.ComboText);
        m_historyLoaded = true;
        refreshFolderBox();
    });
}

bool frmMain::SaveAllComboFolders(const std::string& iniFile) {
    return trap({.routine = "SaveAllComboFolders", .module = kModule}, false,
                [&] { return m_history->save(iniFile); });
}

void frmMain::refreshFolderBox() {
    const QString typed = m_cboOrdner->currentText();
    QSignalBlocker block(m_cboOrdner);
    m_cboOrdner->clear();
    for (const FolderBoxEntry& e : m_history->entries())
        m_cboOrdner->addItem(folderBoxIcon(e.image), fromPath(e.text));
    m_cboOrdner->setCurrentIndex(m_history->selected());
    if (m_history->selected() < 0) m_cboOrdner->setEditText(typed);
}

int frmMain::folderBoxSelection() const {
    // An entry counts as selected while the box shows its text unchanged; anything else was typed.
    const int index = m_cboOrdner->currentIndex();
    if (index < 0 || index >= m_history->size()) return -1;
    return m_cboOrdner->currentText() == fromPath(m_history->at(index).text) ? index : -1;
}

bool frmMain::cboOrdner_KeyDown(int key) {
    return trap({.routine = "cboOrdner_KeyDown", .module = kModule}, false, [&] {
        if (key == 13) {
            StartSearchViaToolbar();
            return true;
        }
        if (key == 46) {
            // Only folder entries go; the key edits the text as usual otherwise.
            const QAbstractItemView* list = m_cboOrdner->view();
            const int selected = list->isVisible() ? list->currentIndex().row() : folderBoxSelection();
            if (selected < 0) return false;
            m_history->select(selected);
            if (!m_history->deleteSelected()) return false;
            refreshFolderBox();
            return true;
        }
        return false;
    });
}

// ---------------------------------------------------------------------------------------------
// The scan's host

void frmMain::setBusy(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_waitCursors;
        DisableControls(false);
        m_panels->setMode(StatusPanels::Panel1Mode::Spring);
    } else {
        EnableControls();
        if (m_waitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitCursors;
        }
        m_panels->setMode(markOf(m_bars.cbrMain, cmdId(MainCommand::cmdOrdnerliste))
                              ? StatusPanels::Panel1Mode::TreeWidth
                              : StatusPanels::Panel1Mode::Contents);
    }
}

void frmMain::setStatusText(std::string_view text) {
    m_panels->setPanel1Text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

ScanRootEntry frmMain::folderBoxAddOrSelect(const std::string& folder, int image, int) {
    const int index = m_history->addQueuedFolder(folder);
    refreshFolderBox();
    if (index < 0) {
        std::string f = folder;
        if (f.empty() || f.back() != '/') f += '/';
        return {f, image};
    }
    const FolderBoxEntry& e = m_history->at(index);
    return {e.tag, e.image};
}

void frmMain::selectTreeRow(NodeId row) {
    if (m_tree) m_tree->selectRow(row);
}

void frmMain::fillFileList(const std::string& folder) {
    if (m_files) m_files->List_Files_ScanFolder(folder, false);
}

void frmMain::refreshListIcons() {
    for (FileRowListController* list : fileRowLists())
        list->setFileIcons(list->iconsShown(), false);
    for (ListController* list : listControllers())
        list->resizeColumns(true);
}

void frmMain::showListStatus() {
    // Each list writes its text only while it is the one in the list pane.
    for (ListController* list : listControllers())
        list->showFileStat();
}

std::string frmMain::typeName(std::string_view name) {
    return m_images ? m_images->typeName(name) : std::string();
}

void frmMain::fitTreeColumns(bool duringScan) {
    if (!duringScan) {
        Report_Resize_Columns(true);
        return;
    }
    // A level-1 folder is done: show the tree once, its painting stays off for the run.
    if (m_treeModel) m_treeModel->flushPending();
    GridView* tree = m_panes.tvwPL;
    const bool was = tree->updatesEnabled();
    tree->setUpdatesEnabled(true);
    tree->viewport()->repaint();
    tree->setUpdatesEnabled(was);
}

void frmMain::setTopListCaption(const std::string& caption) {
    if (m_top) m_top->setCaption(caption);
}

void frmMain::Report_Resize_Columns(bool suspendRedraw) {
    if (m_panes.tvwPL && m_treeModel)
        ::Report_Resize_Columns(*m_panes.tvwPL, suspendRedraw, false,
                                [this](int pixels) { setTreeWidth(pixels); });
}

// ---------------------------------------------------------------------------------------------
// The main bar's commands on the marked tree folders (its popup "Contextmenu").

void frmMain::DeleteFolders(bool toRecycleBin) {
    if (m_tree) m_tree->DeleteFolders(toRecycleBin);
}

// ---------------------------------------------------------------------------------------------
// The dialogs.

void frmMain::ShowOptionen() {
    trap({.routine = "ShowOptionen", .module = kModule}, [&] {
        {
            frmOptionen dialog(m_setup.iniFile, {}, this);
            dialog.exec();
        }
        // Whatever the dialog did, the lists show the stored date format from now on.
        OptionenLadenMain(m_options, true, m_setup.iniFile);
        for (ListController* list : listControllers())
            list->setDateFormat(m_options.DateFormat);
    });
}

void frmMain::showAbout() {
    frmInfo dialog(this);
    dialog.exec();
}

void frmMain::openHomepage() {
    openWebPage("http://" + HomepageURL(LanguageId()), this);
}

// ---------------------------------------------------------------------------------------------
// The tree's export and printing.

NodeId frmMain::firstSelectedTreeRow() const {
    const QModelIndexList selected = m_panes.tvwPL->selectedRowsInOrder();
    return selected.isEmpty() ? kNoNode : m_treeModel->nodeOf(selected.first());
}

void frmMain::Report_SaveToFile() {
    if (!m_treeModel || m_results.tree.empty()) return;
    const TreeExportSource source{.tree = m_results.tree,
                                  .selectedRow = firstSelectedTreeRow(),
                                  .format = {.sizeUnit = m_options.FileSizeFormat,
                                             .decimals = m_options.SizeFormatNachkommastellenFolders == 1,
                                             .separators = programSeparators()},
                                  .askFileName = {},
                                  .pace = [this] { m_pacer->pace(); }};
    frmSave dialog(source, this);
    // The dialog's own Cancel stops its work: Stop stays disabled.
    dialog.setBusyHandler([this](bool on) { setControlsDisabled(on, true); });
    dialog.exec();
}

void frmMain::Report_print() {
    if (!m_treeModel || m_results.tree.empty()) return;
    const TreePrintSource source{.model = *m_treeModel,
                                 .selectedRow = firstSelectedTreeRow(),
                                 .font = m_panes.tvwPL->font(),
                                 .indentation = m_panes.tvwPL->indentation(),
                                 .pacer = m_pacer.get(),
                                 .busy = [this](bool on) { setControlsDisabled(on, true); }};
    frmPrint dialog(source, this);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------
// The lists.

std::vector<FileRowListController*> frmMain::fileRowLists() const {
    std::vector<FileRowListController*> lists;
    for (FileRowListController* c :
         std::initializer_list<FileRowListController*>{m_files.get(), m_top.get(), m_hardlinks.get()})
        if (c) lists.push_back(c);
    return lists;
}

std::vector<ListController*> frmMain::listControllers() const {
    const std::vector<FileRowListController*> fileRows = fileRowLists();
    std::vector<ListController*> lists(fileRows.begin(), fileRows.end());
    if (m_junctions) lists.push_back(m_junctions.get());
    return lists;
}

ListController* frmMain::listControllerOf(const QAbstractItemView* view) const {
    for (ListController* list : listControllers())
        if (&list->view() == view) return list;
    return nullptr;
}

void frmMain::listFolderFilesDeleted(const std::string& folder) {
    trap({.routine = "List_Files_DeleteFiles", .module = kModule}, [&] {
        // The tree's row of the listed folder, whatever row the tree has current now.
        const NodeId row = Report_FindFolderRow(m_results.tree, folder);
        if (row != kNoNode && m_tree) {
            m_tree->selectRow(row);
            m_tree->Report_Rescan(false);
        } else if (m_files) {
            m_files->List_Files_Refresh();
        }
        Preview_Reset_View();
    });
}

// ---------------------------------------------------------------------------------------------
// Preview

void frmMain::Init_FilePreview() {
    // The lists the preview shows a file of, in the order it asks them; the links list has none.
    const auto source = [](const std::uint8_t& visible, FileRowListController* list) {
        return PreviewController::Source{[&visible] { return visible == 1; }, &list->view(),
                                         [list](int row) { return list->rowPath(row); }};
    };
    m_preview->setSources({source(m_options.FilelistVisible, m_files.get()),
                           source(m_options.ToplistVisible, m_top.get()),
                           source(m_options.HardlinksVisible, m_hardlinks.get())});
    m_preview->Init_FilePreview();
}

void frmMain::Preview_ShowFile(bool force) {
    m_preview->Preview_ShowFile(force);
}

void frmMain::Preview_Reset_View() {
    m_preview->Preview_Reset_View();
}
