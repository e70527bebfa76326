// The window's load: its controls, the bar sets, the pane tree and the views made and wired
// together (MainWindow's constructor runs these).
#include "app/ui/MainWindow.h"

#include "app/ProgramStart.h"
#include "app/ui/BarPane.h"
#include "app/ui/FolderBox.h"
#include "app/ui/FolderBoxIcons.h"
#include "app/ui/IconTable.h"
#include "app/ui/MainCommands.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/WindowPlacementUi.h"
#include "app/ui/preview/PicturePreview.h"
#include "app/ui/preview/PreviewController.h"
#include "commandbars/BarKeyboard.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/settings/SettingNumbers.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "lists/Panes.h"
#include "lists/ui/DriveTableController.h"
#include "lists/ui/FileListController.h"
#include "lists/ui/HardlinkListController.h"
#include "lists/ui/JunctionListController.h"
#include "lists/ui/TopListController.h"
#include "scan/TickPacer.h"
#include "scan/TreeChanges.h"
#include "scan/ui/TreeController.h"

#include <QComboBox>
#include <QStatusBar>

using namespace vexdal;

namespace {

// Design value of the window: the drive pane's height above the lists until the drive table fits
// it (pixels).
constexpr int kInfoStartHeight = 170;

// A font size from the settings: a whole number of points, 9 when the text is no number, at
// least 1 (a size of 0 or below would leave a view without readable text).
int fontSizeOf(const std::string& text, const char* key) {
    std::optional<double> n = parseSettingNumber(text);
    if (!n || !std::isfinite(*n)) {
        logDebugEntry("Malformed setting, default used", {std::string(kOptionsSection), key, text});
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
    s.put(SplitterDispId::SplitterSize, std::int32_t(PaneLayout::kSplitterBarSize));
    s.put(SplitterDispId::SplitterShowBar, true);
    s.put(SplitterDispId::SplitterShowGripper, true);
}

} // namespace

void MainWindow::createControls() {
    m_bars = createWindowBars(this);

    Panes& p = m_panes;
    for (const PaneDescriptor* pane : kPanes) {
        p.barPane(pane->pane) = makeBarPane(pane->barPaneName, m_bars.of(pane->pane));
        GridView* grid = p.grid(pane->pane) = makeGrid(pane->gridName);
        // Each grid is named as its pane's heading.
        grid->setAccessibleName(QString::fromStdString(pane->heading.text()));
    }
    // Outermost first, so each splitter can be given to its parent's pane.
    m_spl.treeAndRest = makeSplitter(this, "splMain", kVertical);
    m_spl.treeBarAndTree = makeSplitter(nullptr, "splReport", kHorizontal);
    m_spl.drivesAndLists = makeSplitter(nullptr, "splInfo", kHorizontal);
    m_spl.driveBarAndTable = makeSplitter(nullptr, "splDrives", kHorizontal);
    m_spl.listBarAndList = makeSplitter(nullptr, "splFiles", kHorizontal);
    m_spl.listAndPreview = makeSplitter(nullptr, "splFilesAndPreview", kHorizontal);
    for (VexdalSplitter* s : {&m_spl.treeAndRest, &m_spl.drivesAndLists, &m_spl.listAndPreview})
        showBar(*s);
    for (VexdalSplitter* s : {&m_spl.treeBarAndTree, &m_spl.driveBarAndTable, &m_spl.listBarAndList})
        fixBarPane(*s);
    m_preview = std::make_unique<PreviewController>(m_spl.listAndPreview);
    p.previewPane = m_preview->pictureViewer();

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("sbrMain"));
    m_panels = new StatusPanels(*m_statusBar);
    m_panels->setTree(p.treeView);

    m_commands = std::make_unique<MainCommands>(*this, m_options, m_setup.iniFile);
    PaneVisibility::Hooks hooks;
    hooks.busy = [this] { return m_isBusy; };
    hooks.resizeTreeBar = [this] {
        if (m_layout) m_layout->paneBarResize(Pane::Tree);
    };
    hooks.fileListShown = [this](bool shown) {
        if (m_files) m_files->setPaneShown(shown);
    };
    hooks.listShown = [this](GridView* view) {
        if (ListController* list = listControllerOf(view)) list->listShown();
    };
    hooks.listPickedFolder = [this] {
        if (!m_tree || !m_files) return;
        const NodeId picked = m_tree->firstSelectedRow();
        if (picked == kNoNode) return;
        // The own-files row lists its parent folder; the list skips the folder it shows.
        const NodeId row = TreeController::folderOf(m_results.tree, picked);
        if (row != kNoNode) m_files->showFolder(m_results.tree.fullPath(row), true);
    };
    m_paneRules =
        std::make_unique<PaneVisibility>(m_spl, m_panes, m_bars, m_options, *m_panels, std::move(hooks));
    m_layout =
        std::make_unique<PaneLayout>(*this, m_bars, m_spl, m_panes, *m_statusBar, *m_panels, *m_paneRules);
}

void MainWindow::loadWindow() {
    m_activated = false;
    setCaption();
    // Crash capture; the hand-over arrives through listenForHandOver.
    m_filterInstalled = installExceptionFilter();
    if (m_setup.options)
        m_options = *m_setup.options;
    else
        readOptions(m_options, OptionKeys::All, m_setup.iniFile);
    buildBars();
    setUpKeyboard();
    bindPanes();
    placeWindow();
    setUpViews();
    m_paneRules->applyViewMarks();
    setUpPreview();
    placeSplitters();
    m_commands->applyBarIconSize();
    m_commands->applyBarIconCaptions();
    // Pane visibility from the option bytes.
    m_paneRules->applyStartOptions();
}

void MainWindow::setCaption() {
    std::string caption = "Quolmar " + programVersionText();
    if (m_setup.portable.value_or(dataFolders().portable)) caption += " (Portable Edition)";
    setWindowTitle(QString::fromStdString(caption));
}

// The seven bar sets, wired to the commands and the layout, where the layout file puts them.
void MainWindow::buildBars() {
    buildWindowBars(m_bars, windowBarOptions(m_options), m_folderBox->comboBox());

    connect(m_bars.mainBar, &CommandBars::execute, this,
            [this](CommandControl* control) { m_commands->execute(control); });
    connect(m_bars.mainBar, &CommandBars::resized, this, [this] { m_layout->layOutWindow(); });
    // A bar whose buttons change their size (captions, icon size, a font) lays itself out later
    // than it reports: its layout request is a resize too.
    for (CommandBars* set : m_bars.all())
        set->installEventFilter(this);
    // A pane bar's commands go to its pane's controller, bound when the controller is made.
    for (const PaneDescriptor* pane : kPanes)
        connect(m_bars.of(pane->pane), &CommandBars::resized, this,
                [this, which = pane->pane] { m_layout->paneBarResize(which); });
    restoreToolbarLayout(m_bars, m_setup.layoutFile);
}

// F10, F6 and Escape: the parts of the window in the order they lie, each list's bar before the
// list and the preview last (the hidden ones are passed over).
void MainWindow::setUpKeyboard() {
    const auto sets = m_bars.all();
    auto* keyboard = new BarKeyboard(*this, {sets.begin(), sets.end()}, [this] {
        std::vector<QWidget*> parts = {m_bars.mainBar};
        for (Pane pane : {Pane::Tree, Pane::DriveTable}) {
            parts.push_back(m_bars.of(pane));
            parts.push_back(m_panes.grid(pane));
        }
        for (Pane pane : kListPanes)
            parts.push_back(m_bars.of(pane));
        for (Pane pane : kListPanes)
            parts.push_back(m_panes.grid(pane));
        parts.push_back(m_spl.listAndPreview.control2());
        return parts;
    });
    // While a run keeps the window busy, F10 goes to Stop, wherever the focus stays meanwhile.
    keyboard->setForemost([this]() -> CommandControl* {
        CommandControl* stop = m_isBusy ? m_bars.mainBar->findControl(cmdId(MainCommand::Stop)) : nullptr;
        return stop && stop->isEnabled() ? stop : nullptr;
    });
}

// The panes into their splitters.
void MainWindow::bindPanes() {
    Splitters& s = m_spl;
    const Panes& p = m_panes;
    s.treeBarAndTree.setControl1(p.treeBarPane);
    s.treeBarAndTree.setControl2(p.treeView);
    s.driveBarAndTable.setControl1(p.driveBarPane);
    s.driveBarAndTable.setControl2(p.driveTableView);
    s.treeAndRest.setControl1(s.treeBarAndTree.widget());
    s.treeAndRest.setControl2(s.drivesAndLists.widget());
    s.drivesAndLists.setControl1(s.driveBarAndTable.widget());
    s.drivesAndLists.setControl2(s.listBarAndList.widget());
    s.listBarAndList.setControl2(s.listAndPreview.widget());
    s.listBarAndList.setControl1(p.largestFilesBarPane);
    s.listBarAndList.setControl1(p.fileListBarPane);
    s.listAndPreview.setControl2(p.previewPane);
    for (GridView* list : {p.hardlinkView, p.junctionView, p.largestFilesView, p.fileListView})
        s.listAndPreview.setControl1(list);
    // The bar panes bound later wait, hidden, in the splitter that will show them.
    for (QWidget* w : {p.hardlinkBarPane, p.junctionBarPane}) {
        w->setParent(s.listBarAndList.widget());
        w->hide();
    }
    s.drivesAndLists.onAfterResize([this] {
        if (m_layout) m_layout->afterRightSideResize();
    });
    s.treeAndRest.onAfterResize([this] {
        if (m_layout) m_layout->afterTreeWidthChange();
    });
}

// The window's place and size as saved, and the panes laid out in it.
void MainWindow::placeWindow() {
    const WindowPlacement placement = loadWindowPlacement(this, m_setup.iniFile);
    m_startState = placement.state;
    m_startTreeWidth = placement.treeWidth;
    m_layout->layOutWindow();
    layOutPanes();
}

// Type names and icons, the views and their columns, units, fonts, widths.
void MainWindow::setUpViews() {
    m_images = std::make_unique<SystemImageList>();
    m_images->startOver();
    setUpTree();
    setUpLists();
    setUpDriveTable();
    applyFonts();
    m_tree->resizeColumns(true);
    for (ListController* list : listControllers())
        list->resizeColumns(true);
}

void MainWindow::placeSplitters() {
    Splitters& s = m_spl;
    s.treeAndRest.put(SplitterDispId::SplitterPosition, std::int32_t(m_startTreeWidth));
    s.drivesAndLists.put(SplitterDispId::SplitterPosition, std::int32_t(kInfoStartHeight));
    layOutPanes();
    s.listAndPreview.put(SplitterDispId::SplitterPosition,
                         std::int32_t(s.listAndPreview.widget()->height() / 2));
}

void MainWindow::layOutPanes() {
    // Before the window is shown the splitters get no resize events: lay them out from the
    // outside in, so each one knows its size before a position is given to it.
    for (VexdalSplitter* s : {&m_spl.treeAndRest, &m_spl.treeBarAndTree, &m_spl.drivesAndLists,
                              &m_spl.driveBarAndTable, &m_spl.listBarAndList, &m_spl.listAndPreview})
        s->layOut();
}

void MainWindow::setUpTree() {
    const Options& o = m_options;
    m_treeModel = std::make_unique<FolderTreeModel>(m_results.tree, makeColumns(kTreePane, o.TreeColumn));
    // Root rows show the folder box's picture of their source, other rows the bars' pictures.
    m_treeModel->setPictureProvider([](int picture, FolderRowKind kind) {
        return kind == FolderRowKind::Root ? folderBoxIcon(picture) : toolbarIcon(picture);
    });
    m_treeModel->setShowPercentBars(o.FolderShowPercentBar == 1);
    GridView& view = *m_panes.treeView;
    setUpTreeView(view, *m_treeModel);

    m_tree = std::make_unique<TreeController>(view, *m_treeModel, m_results.levelSorts);
    m_tree->bindBar(*m_bars.treeBar);
    m_tree->setOptions(&m_options);
    m_tree->setPacer(m_pacer.get());
    m_tree->setScanSession(&m_scan->session());
    m_tree->setBusyTest([this] { return m_isBusy; });
    m_tree->setWindowBusy([this](bool on, bool stopUsable) { setControlsDisabled(on, !stopUsable); });
    m_tree->setFileListShown([this] { return m_files && m_files->paneShown(); });
    m_tree->setSplitterPositionSetter([this](int pixels) { setTreeWidth(pixels); });
    m_tree->setSizeFormat(o.FileSizeFormat, o.SizeDecimalsFolders == 1);
    connect(m_tree.get(), &TreeController::statusTextChanged, m_panels, &StatusPanels::setPanel1Text);
    connect(m_tree.get(), &TreeController::listStatusChanged, m_panels, &StatusPanels::setPanel2Text);
    connect(m_tree.get(), &TreeController::busyChanged, this, [this](bool on) { setBusy(on); });
    connect(m_tree.get(), &TreeController::fileListCleared, this, [this] {
        if (m_files) m_files->clear();
    });
    connect(m_tree.get(), &TreeController::fullViewWanted, this,
            [this](const std::vector<Pane>& hidden) { m_paneRules->fullView(hidden); });
    connect(m_tree.get(), &TreeController::queueWanted, this, [this] { m_scan->scanQueue(); });
    connect(m_tree.get(), &TreeController::fileListWanted, this, [this](const std::string& folder) {
        if (m_files) m_files->showFolder(folder, true);
    });
    connect(m_tree.get(), &TreeController::markedFoldersMenuWanted, this, [this](const QPoint& at) {
        m_bars.mainBar->showContextMenu(cmdId(MainCommand::MarkedFoldersMenu), at);
    });
    connect(m_tree.get(), &TreeController::previewWanted, m_preview.get(),
            &PreviewController::showSelectedFile);
}

void MainWindow::setUpLists() {
    makeListControllers();
    for (ListController* list : listControllers())
        wireList(*list);
    // Units and icons as the options hold them (the bars' marks follow).
    for (FileRowListController* list : fileRowLists())
        list->applyOptionFormats();
    followChangesAcrossLists();
}

// Each list's columns as its descriptor and the options' shown columns and date format give them.
void MainWindow::makeListControllers() {
    const auto columns = [this](const PaneDescriptor& pane) {
        return makeColumns(pane, m_options.shownColumns(pane.pane), m_options.DateFormat);
    };
    m_files = std::make_unique<FileListController>(*m_panes.fileListView, columns(kFileListPane),
                                                   m_images.get(), m_pacer.get());
    m_top = std::make_unique<TopListController>(*m_panes.largestFilesView, m_results.topList,
                                                columns(kLargestFilesPane), m_images.get());
    m_hardlinks = std::make_unique<HardlinkListController>(*m_panes.hardlinkView, m_results.hardlinkList,
                                                           columns(kHardlinkPane), m_images.get());
    m_junctions = std::make_unique<JunctionListController>(*m_panes.junctionView, m_results.junctionList,
                                                           columns(kJunctionListPane));
    m_junctions->setRowPictures(&toolbarIcon);
    for (FileRowListController* list : fileRowLists())
        list->setScannedRoots(&m_results.roots);
}

// A list's bar, options, busy state, status text, preview and full view.
void MainWindow::wireList(ListController& list) {
    const Pane which = list.pane().pane;
    list.bindBar(*m_bars.of(which));
    list.setOptions(&m_options);
    list.setPacer(m_pacer.get());
    list.setBusyTest([this] { return m_isBusy; });
    list.setWindowBusy([this](bool on, bool stopUsable) { setControlsDisabled(on, !stopUsable); });
    connect(&list, &ListController::statusTextChanged, m_panels, &StatusPanels::setPanel2Text);
    connect(&list, &ListController::previewWanted, m_preview.get(), &PreviewController::showSelectedFile);
    connect(&list, &ListController::fullViewWanted, this,
            [this](const std::vector<Pane>& hidden) { m_paneRules->fullView(hidden); });
    list.setPreviewButtons([this, which](CommandControl& control, bool previewButton) {
        m_preview->listBarCommand(control, previewButton);
        m_layout->paneBarResize(which);
    });
    // Its status text goes to panel 2 only while it is the list in the list pane.
    const std::uint8_t& shown = *listOptionFields(m_options, which).shown;
    list.setShownTest([this, &shown] { return shown == 1 && m_paneRules && m_paneRules->listPaneShown(); });
}

// A file deleted or renamed in one list is followed by the others, and a folder renamed in the tree
// by the file list and the status bar.
void MainWindow::followChangesAcrossLists() {
    for (const FileRowListController* from : fileRowLists())
        for (FileRowListController* to : fileRowLists()) {
            if (to == from) continue;
            connect(from, &FileRowListController::filesDeleted, to, &FileRowListController::followDeletion);
            connect(from, &FileRowListController::fileRenamed, to, &FileRowListController::followRename);
        }
    // The tree reads the listed folder's own files again and lists them anew (without a row of
    // the folder the list reads it again itself); the preview empties.
    connect(m_files.get(), &FileListController::folderFilesDeleted, this, [this](const std::string& folder) {
        trap({.routine = "List_Files_DeleteFiles", .module = "frmMain"}, [&] {
            if (!m_tree->rereadFolderFiles(folder)) m_files->refresh();
            m_preview->resetView();
        });
    });
    connect(m_tree.get(), &TreeController::folderRenamed, m_files.get(), &FileListController::folderRenamed);
    connect(m_tree.get(), &TreeController::folderRenamed, m_panels, &StatusPanels::folderRenamed);
}

// The drive table: its rows come at the first activation.
void MainWindow::setUpDriveTable() {
    m_drives = std::make_unique<DriveTableController>(*m_panes.driveTableView, m_options, m_setup.iniFile,
                                                      &folderBoxIcon);
    m_drives->bindBar(*m_bars.driveBar);
    if (m_setup.drives) m_drives->setDriveLister(m_setup.drives);
    m_drives->setBusyTest([this] { return m_isBusy; });
    m_drives->applySizeFormat();
    connect(m_drives.get(), &DriveTableController::tableHeightWanted, this,
            [this] { m_paneRules->fitDriveTableHeight(); });
    connect(m_drives.get(), &DriveTableController::scanWanted, this,
            [this](const std::vector<std::string>& folders) {
                m_scan->queue().insert(m_scan->queue().end(), folders.begin(), folders.end());
                m_scan->scanQueue();
            });
    connect(m_tree.get(), &TreeController::driveRowWanted, m_drives.get(), [this](NodeId row) {
        const NodeId folder = TreeController::folderOf(m_results.tree, row);
        if (folder != kNoNode) m_drives->selectDriveOf(m_results.tree.fullPath(folder));
    });
    // After a rescan or a deletion the drive of the row's source is measured again.
    connect(m_tree.get(), &TreeController::driveRefreshWanted, m_drives.get(), [this](NodeId row) {
        const NodeId root = rootOf(m_results.tree, row);
        if (root != kNoNode) m_drives->remeasureRowOf(m_results.tree.fullPath(root));
    });
}

void MainWindow::setTreeWidth(int pixels) {
    // A fit never leaves the right side narrower than its minimum: a long root path would squeeze
    // the lists away (the user may still drag the splitter further).
    if (m_spl.treeAndRest.getBool(SplitterDispId::Control2Visible))
        pixels = std::min(
            pixels, widestTreeWidth(m_spl.treeAndRest.widget()->width() - PaneLayout::kSplitterBarSize));
    m_spl.treeAndRest.put(SplitterDispId::SplitterPosition, std::int32_t(pixels));
}

void MainWindow::applyFonts() {
    for (const PaneDescriptor* pane : kPanes) {
        const GridFont& font = m_options.font(pane->pane);
        GridView* view = m_panes.grid(pane->pane);
        QFont f = view->font();
        f.setPointSize(fontSizeOf(font.size, pane->fontSizeKey));
        if (!font.name.empty()) f.setFamily(QString::fromStdString(font.name));
        view->setFont(f);
    }
}
