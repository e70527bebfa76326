#include "app/ui/MainWindow.h"

#include "app/CommandLine.h"
#include "app/FolderHistory.h"
#include "app/ProductPages.h"
#include "app/ui/FolderBrowser.h"
#include "app/ui/MainCommands.h"
#include "app/ui/OptionMarks.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/WindowPlacementUi.h"
#include "app/ui/dialogs/AboutDialog.h"
#include "app/ui/dialogs/FontChoice.h"
#include "app/ui/dialogs/OptionsDialog.h"
#include "app/ui/preview/PreviewController.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/TreeSaveDialog.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ActionGate.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"
#include "lists/Panes.h"
#include "lists/ui/DriveTableController.h"
#include "lists/ui/FileListController.h"
#include "lists/ui/HardlinkListController.h"
#include "lists/ui/JunctionListController.h"
#include "lists/ui/TopListController.h"
#include "scan/StopStatus.h"
#include "scan/TickPacer.h"
#include "scan/TreeOperations.h"
#include "scan/ui/TreeController.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <utility>

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";

constexpr int kPacingInputMs = 50;         // between two pumps for waiting input during a long loop
constexpr int kActivationFallbackMs = 500; // first activation when no paint came after the show

} // namespace

// ---------------------------------------------------------------------------------------------
// Load

MainWindow::MainWindow(Setup setup, QWidget* parent) : QWidget(parent), m_setup(std::move(setup)) {
    if (m_setup.iniFile.empty()) m_setup.iniFile = INIFile();
    if (m_setup.layoutFile.empty()) m_setup.layoutFile = toolbarLayoutFile();
    setObjectName(QStringLiteral("frmMain"));
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);

    m_history = std::make_unique<FolderHistory>();
    m_results.levelSorts = makeTreeLevelSorts();
    m_browser = &chooseFolder;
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
        loadWindow();
        m_loadDone = true;
    });
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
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
    for (GridView* v : grids())
        if (v) v->setModel(nullptr);
}

std::vector<GridView*> MainWindow::grids() const {
    std::vector<GridView*> grids;
    for (const PaneDescriptor* pane : kPanes)
        grids.push_back(m_panes.grid(pane->pane));
    return grids;
}

QAbstractItemModel* MainWindow::treeModel() const {
    return m_treeModel.get();
}

QString MainWindow::panelText(int panel) const {
    return m_panels ? m_panels->text(panel) : QString();
}

bool MainWindow::restartOnUnload() const {
    return m_commands && m_commands->restartOnUnload();
}

// ---------------------------------------------------------------------------------------------
// First activation, keys, close

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first activation follows the first paint, so the window is on the screen before a scan
    // switches the views' painting off; a platform that never paints gets it a little later.
    if (!m_activated) QTimer::singleShot(kActivationFallbackMs, this, [this] { activateOnce(); });
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!m_activated) QTimer::singleShot(0, this, [this] { activateOnce(); });
}

void MainWindow::activateOnce() {
    if (m_activated) return;
    // A hand-over can start a run before the first activation: the activation waits for its end.
    if (m_isBusy || m_scan->running()) {
        QTimer::singleShot(kActivationFallbackMs, this, [this] { activateOnce(); });
        return;
    }
    m_activated = true;
    onFirstActivation();
}

void MainWindow::onFirstActivation() {
    trap({.routine = "Form_Activate", .module = kModule}, [&] {
        applyWindowShowState(this, m_startState); // a window closed minimised opens normal
        fitTreeView(true);
        if (m_drives) m_drives->fillTable();
        fitDriveTable();
        addDrivesToFolderBox();
        loadFolderBox();
        EnableControls();
        while (m_waitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitCursors;
        }
        GetFoldersFromCommand(m_setup.arguments, folderQueue(), m_setup.workingFolder);
        if (!folderQueue().empty()) scanQueuedFolders();
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        const auto sets = m_bars.all();
        for (size_t i = 0; i < sets.size(); ++i)
            if (watched == sets[i] && m_layout) m_layout->scheduleBarResize(static_cast<int>(i));
    }
    // Escape anywhere in this window asks the file walk to stop. It never lowers a
    // stop request that is already pending.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && w && w->window() == this) {
            int expected = StopNone;
            StopStatus().compare_exchange_strong(expected, StopEscape);
        }
    }
    if (event->type() == QEvent::KeyPress && m_folderBox &&
        (watched == m_folderBox || watched == m_folderBox->lineEdit() || watched == m_folderBox->view())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_folderBox->view()) return false; // picking an entry from the list
            return folderBoxKey(13);
        }
        if (key == Qt::Key_Delete) return folderBoxKey(46);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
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

void MainWindow::saveOnClose() {
    // Every write to the settings file is collected and the file replaced once, at the end.
    ProfileWriteBatch batch(m_setup.iniFile);
    trap({.routine = "FensterpositionSpeichern", .module = kModule}, [&] {
        saveWindowPlacement(this, m_spl.treeAndRest.getInt(SplitterDispId::SplitterPosition),
                            m_setup.iniFile);
    });
    trap({.routine = "Form_QueryUnload", .module = kModule},
         [&] { saveToolbarLayout(m_bars, m_setup.layoutFile, false); });
    // A load or a first activation that failed midway has not read everything back: what it
    // missed is not written over.
    if (m_loadDone)
        trap({.routine = "OptionenSpeichernMain", .module = kModule},
             [&] { writeOptions(optionsFromMarks(), m_setup.iniFile); });
    if (m_historyLoaded) saveFolderBox(m_setup.iniFile);
    if (m_drives) m_drives->saveFolders();
    batch.commit();
}

void MainWindow::listenForHandOver(SingleInstance& instance) {
    QObject::disconnect(m_handOver);
    m_handOver = connect(&instance, &SingleInstance::foldersHandedOver, this, &MainWindow::handOver);
}

void MainWindow::handOver(const std::vector<std::string>& folders) {
    // While a question about an action on the disk is open (and its action runs) the folders wait:
    // their scan must not change what the question named, nor the window cover the question.
    if (ActionGate::shut()) {
        ActionGate::whenOpen(this, [this, folders] { handOver(folders); });
        return;
    }
    trap({.routine = "ISubclass_WindowProc", .module = kModule}, [&] {
        SingleInstance::bringToFront(this);
        GetFoldersFromCommand(folders, folderQueue());
        // While busy the running scan takes the new folders in the same run.
        if (!m_isBusy && !m_scan->running() && !folderQueue().empty()) scanQueuedFolders();
    });
}

// ---------------------------------------------------------------------------------------------
// Options

Options MainWindow::optionsFromMarks() const {
    Options o = m_options;
    OptionMarks::read(m_bars, o);
    for (const PaneDescriptor* pane : kPanes)
        if (const GridView* view = m_panes.grid(pane->pane)) {
            o.font(pane->pane).size = std::to_string(std::max(1, view->font().pointSize()));
            o.font(pane->pane).name = view->font().family().toStdString();
        }
    if (m_folderBox) o.ComboText = m_folderBox->currentText().toStdString();
    return o;
}

// ---------------------------------------------------------------------------------------------
// Main bar, fonts, bar looks

void MainWindow::executeMainCommand(CommandControl* control) {
    if (m_commands) m_commands->execute(control);
}

void MainWindow::ChangeFontAll() {
    trap({.routine = "ChangeFontAll", .module = kModule}, [&] {
        QFont font = m_panes.treeView->font();
        if (!chooseGridFont(font, this)) return;
        for (GridView* v : grids())
            v->setFont(font);
        for (ListController* list : listControllers())
            list->resizeColumns(true);
        if (m_drives) m_drives->resizeColumns(true);
        fitTreeView(true);
    });
}

void MainWindow::ChangeFont(GridView* grid) {
    trap({.routine = "ChangeFont", .module = kModule}, [&] {
        if (!grid) return;
        QFont font = grid->font();
        if (!chooseGridFont(font, this)) return;
        grid->setFont(font);
        if (grid == m_panes.treeView) {
            fitTreeView(true);
            return;
        }
        if (ListController* list = listControllerOf(grid))
            list->resizeColumns(true);
        else
            grid->fitColumns();
    });
}

void MainWindow::ChangeFontSize(bool bigger) {
    trap({.routine = "ChangeFontSize", .module = kModule}, [&] {
        CommandControl* smaller = m_bars.mainBar->findControl(cmdId(MainCommand::SmallerFont));
        CommandControl* larger = m_bars.mainBar->findControl(cmdId(MainCommand::LargerFont));
        if (smaller) smaller->setEnabled(false);
        if (larger) larger->setEnabled(false);
        // The two commands come back on every path, also after an error.
        const ScopeExit reenable([&] {
            if (smaller) smaller->setEnabled(true);
            if (larger) larger->setEnabled(true);
        });
        {
            std::vector<std::unique_ptr<RedrawPause>> locks;
            const std::vector<GridView*> views = grids();
            for (GridView* v : views)
                locks.push_back(std::make_unique<RedrawPause>(v));
            for (GridView* v : views) {
                QFont f = v->font();
                f.setPointSize(std::max(1, f.pointSize() + (bigger ? 1 : -1)));
                v->setFont(f);
            }
            fitTreeView(false);
            if (m_drives) m_drives->resizeColumns(false);
            fitDriveTable();
            for (ListController* list : listControllers())
                list->resizeColumns(false);
        }
        m_spl.drivesAndLists.layOut();
    });
}

void MainWindow::showPercentBars(bool on) {
    if (!m_treeModel) return;
    m_treeModel->setShowPercentBars(on);
    m_panes.treeView->viewport()->update(); // rows below the roots paint their name cells anew too
}

void MainWindow::applyBarIconSize() {
    trap({.routine = "Change_ToolbarIconSize", .module = kModule}, [&] {
        applyToolbarIconSize(m_bars);
        fitDriveTable();
        for (GridView* v : grids())
            v->viewport()->update();
    });
}

void MainWindow::applyBarIconCaptions() {
    trap({.routine = "Change_Toolbar_IconText", .module = kModule}, [&] {
        applyToolbarIconText(m_bars);
        fitDriveTable();
    });
}

// ---------------------------------------------------------------------------------------------
// Panes

void MainWindow::updatePanes() {
    if (m_paneRules) m_paneRules->applyViewMarks();
}

void MainWindow::fitDriveTable() {
    if (m_paneRules) m_paneRules->fitDriveTableHeight();
}

// ---------------------------------------------------------------------------------------------
// Resize handling

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    onMainBarResized();
    repaintWhileBusy();
}

void MainWindow::onMainBarResized() {
    if (m_layout) m_layout->layOutWindow();
}

void MainWindow::paneBarResize(Pane which) {
    if (m_layout) m_layout->paneBarResize(which);
}

void MainWindow::repaintWhileBusy() {
    if (!m_isBusy) return; // outside a run the splitters lay themselves out
    trap({.routine = "Form_Resize", .module = kModule}, [&] {
        std::vector<GridView*> views = {shownFileList(), m_panes.treeView};
        if (m_options.DiskinfoVisible == 1) views.push_back(m_panes.driveTableView);
        for (GridView* v : views) {
            if (!v) continue;
            // Painting is off while busy: paint this once.
            v->setUpdatesEnabled(true);
            v->repaint();
            v->setUpdatesEnabled(false);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Busy state

void MainWindow::DisableControls(bool keepStopDisabled) {
    trap({.routine = "DisableControls", .module = kModule}, [&] {
        // Disabled one by one, the controls would hand the keyboard focus on from one to the
        // next: it leaves them first, waits on Stop while Stop can be used and comes back after.
        if (!m_isBusy) {
            QWidget* focus = QApplication::focusWidget();
            m_focusBeforeBusy = focus && isAncestorOf(focus) ? focus : nullptr;
            if (m_focusBeforeBusy) m_focusBeforeBusy->clearFocus();
        }
        m_isBusy = true;
        // Each view is painted once in its disabled look, then its painting stays off for the run
        // (what a view shows meanwhile is that last picture).
        for (GridView* v : grids()) {
            v->setEnabled(false);
            if (v->isVisible()) v->repaint();
            v->setUpdatesEnabled(false);
        }
        disableBarControls(m_bars, keepStopDisabled);
        if (m_focusBeforeBusy && !keepStopDisabled)
            if (CommandControl* stop = m_bars.mainBar->findControl(cmdId(MainCommand::Stop)))
                stop->takeFocus();
        QCoreApplication::processEvents();
    });
}

void MainWindow::setControlsDisabled(bool on, bool keepStopDisabled) {
    if (on)
        DisableControls(keepStopDisabled);
    else
        EnableControls();
}

void MainWindow::EnableControls() {
    trap({.routine = "EnableControls", .module = kModule}, [&] {
        const QPointer<QWidget> back = std::exchange(m_focusBeforeBusy, nullptr);
        if (back)
            if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
                focus->clearFocus();
        for (GridView* v : grids())
            v->setUpdatesEnabled(true);
        for (GridView* v : grids())
            v->setEnabled(true);
        enableBarControls(m_bars);
        if (back && back->isVisible() && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
    });
    m_isBusy = false;
}

// ---------------------------------------------------------------------------------------------
// The tree's columns

void MainWindow::fitTreeView(bool suspendRedraw) {
    if (m_panes.treeView && m_treeModel)
        ::fitTreeViewColumns(*m_panes.treeView, suspendRedraw, false,
                             [this](int pixels) { setTreeWidth(pixels); });
}

// ---------------------------------------------------------------------------------------------
// The main bar's commands on the marked tree folders (its popup "Contextmenu").

void MainWindow::deleteMarkedFolders(bool toRecycleBin) {
    if (m_tree) m_tree->deleteSelectedFolders(toRecycleBin);
}

// ---------------------------------------------------------------------------------------------
// The dialogs.

void MainWindow::showOptionsDialog() {
    trap({.routine = "ShowOptionen", .module = kModule}, [&] {
        {
            OptionsDialog dialog(m_setup.iniFile, {}, this);
            dialog.exec();
        }
        // Whatever the dialog did, the lists show the stored date format from now on.
        readOptions(m_options, true, m_setup.iniFile);
        for (ListController* list : listControllers())
            list->setDateFormat(m_options.DateFormat);
    });
}

void MainWindow::showAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::openHomepage() {
    openWebPage("http://" + HomepageURL(LanguageId()), this);
}

// ---------------------------------------------------------------------------------------------
// The tree's export and printing.

NodeId MainWindow::firstSelectedTreeRow() const {
    const QModelIndexList selected = m_panes.treeView->selectedRowsInOrder();
    return selected.isEmpty() ? kNoNode : m_treeModel->nodeOf(selected.first());
}

void MainWindow::saveTree() {
    if (!m_treeModel || m_results.tree.empty()) return;
    const TreeExportSource source{.tree = m_results.tree,
                                  .selectedRow = firstSelectedTreeRow(),
                                  .format = {.sizeUnit = m_options.FileSizeFormat,
                                             .decimals = m_options.SizeDecimalsFolders == 1,
                                             .separators = programSeparators()},
                                  .askFileName = {},
                                  .pace = [this] { m_pacer->pace(); }};
    TreeSaveDialog dialog(source, this);
    // The dialog's own Cancel stops its work: Stop stays disabled.
    dialog.setBusyHandler([this](bool on) { setControlsDisabled(on, true); });
    dialog.exec();
}

void MainWindow::printTree() {
    if (!m_treeModel || m_results.tree.empty()) return;
    const TreePrintSource source{.model = *m_treeModel,
                                 .selectedRow = firstSelectedTreeRow(),
                                 .font = m_panes.treeView->font(),
                                 .indentation = m_panes.treeView->indentation(),
                                 .pacer = m_pacer.get(),
                                 .busy = [this](bool on) { setControlsDisabled(on, true); }};
    PrintDialog dialog(source, this);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------
// The lists.

std::vector<FileRowListController*> MainWindow::fileRowLists() const {
    std::vector<FileRowListController*> lists;
    for (FileRowListController* c :
         std::initializer_list<FileRowListController*>{m_files.get(), m_top.get(), m_hardlinks.get()})
        if (c) lists.push_back(c);
    return lists;
}

std::vector<ListController*> MainWindow::listControllers() const {
    const std::vector<FileRowListController*> fileRows = fileRowLists();
    std::vector<ListController*> lists(fileRows.begin(), fileRows.end());
    if (m_junctions) lists.push_back(m_junctions.get());
    return lists;
}

GridView* MainWindow::shownFileList() const {
    for (FileRowListController* list : fileRowLists())
        if (*listOptionFields(m_options, list->pane().pane).shown == 1) return &list->view();
    return nullptr;
}

ListController* MainWindow::listControllerOf(const QAbstractItemView* view) const {
    for (ListController* list : listControllers())
        if (&list->view() == view) return list;
    return nullptr;
}

void MainWindow::listFolderFilesDeleted(const std::string& folder) {
    trap({.routine = "List_Files_DeleteFiles", .module = kModule}, [&] {
        // The tree's row of the listed folder, whatever row the tree has current now.
        const NodeId row = findFolderRow(m_results.tree, folder);
        if (row != kNoNode && m_tree) {
            m_tree->selectRow(row);
            m_tree->rescanCurrentRow(false);
        } else if (m_files) {
            m_files->refresh();
        }
        resetPreview();
    });
}

// ---------------------------------------------------------------------------------------------
// Preview

void MainWindow::setUpPreview() {
    // The lists the preview shows a file of, in the order it asks them; the links list has none.
    std::vector<PreviewController::Source> sources;
    for (FileRowListController* list : fileRowLists()) {
        const std::uint8_t& visible = *listOptionFields(m_options, list->pane().pane).shown;
        sources.push_back({[&visible] { return visible == 1; }, &list->view(),
                           [list](int row) { return list->rowPath(row); }});
    }
    m_preview->setSources(std::move(sources));
    m_preview->hideViewers();
}

void MainWindow::previewSelectedFile(bool force) {
    m_preview->showSelectedFile(force);
}

void MainWindow::resetPreview() {
    m_preview->resetView();
}
