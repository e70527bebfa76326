#include "app/ui/MainWindow.h"

#include "app/CommandLine.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainCommands.h"
#include "app/ui/OptionMarks.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/WindowPlacementUi.h"
#include "app/ui/preview/PreviewController.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Trap.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/Settings.h"
#include "foundation/ui/ActionGate.h"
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
#include "scan/StopStatus.h"
#include "scan/TickPacer.h"
#include "scan/ui/TreeController.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <utility>

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";

constexpr int kPacingInputMs = 50;         // between two pumps for waiting input during a long loop
constexpr int kActivationFallbackMs = 500; // first activation when no paint came after the show

// What assistive technology sees of the window: a frame named by its title (a plain widget would
// read as a filler).
QAccessibleInterface* windowAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("MainWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Load

MainWindow::MainWindow(Setup setup, QWidget* parent) : QWidget(parent), m_setup(std::move(setup)) {
    if (m_setup.iniFile.empty()) m_setup.iniFile = settingsFilePath();
    if (m_setup.layoutFile.empty()) m_setup.layoutFile = toolbarLayoutFile();
    setObjectName(QStringLiteral("frmMain"));
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(windowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    // A log that cannot be written is said in the status bar, never in a dialog, so the work that
    // wrote the entry goes on. Said at once on the window's thread; from another thread, or before
    // the bar is there, when events are next handled.
    setLogFailureReporter([this](const LogFailure& failure) {
        const bool now = QThread::currentThread() == thread() && m_panels;
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                if (m_panels) m_panels->addLogFailure(failure);
            },
            now ? Qt::DirectConnection : Qt::QueuedConnection);
    });

    m_results.levelSorts = makeTreeLevelSorts();
    // Pump when the interval has passed; in between, whenever kPacingInputMs have passed, so that
    // input (Stop, Escape, a close) is never kept waiting long.
    auto lastInputPump = std::make_shared<std::int64_t>(TickPacer::steadyMilliseconds());
    m_pacer = std::make_unique<TickPacer>(
        [lastInputPump] {
            // An error report whose user chose to quit ends the run as a stop would.
            if (quitRequestedAfterError()) stopStatus() = StopRequested;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            *lastInputPump = TickPacer::steadyMilliseconds();
        },
        [lastInputPump](std::int64_t now) { return now - *lastInputPump >= kPacingInputMs; },
        TickPacer::Clock{}, m_setup.pacingIntervalMs);
    // A run starts from the options as the marks hold them then (the largest-files count too).
    m_scan = std::make_unique<WindowScan>(m_results, static_cast<ScanHost&>(*this), *m_pacer, *this, [this] {
        m_options.TOPmaxcount = optionsFromMarks().TOPmaxcount;
        return toScanOptions(m_options);
    });
    m_folderBox = new FolderBox(*m_scan, this);

    trap({.routine = "Form_Load", .module = kModule}, [&] {
        createControls();
        loadWindow();
        m_loadDone = true;
    });
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    setLogFailureReporter(nullptr);
    if (m_filterInstalled) removeExceptionFilter();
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
        if (m_tree) m_tree->resizeColumns(true);
        if (m_drives) m_drives->fillTable();
        m_paneRules->fitDriveTableHeight();
        m_folderBox->addDrives(m_setup.drives ? m_setup.drives() : listDrives(), m_options.ComboText);
        m_folderBox->load(m_setup.iniFile, m_options.ComboText);
        enableControls();
        while (m_waitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitCursors;
        }
        queueArgumentFolders(m_setup.arguments, m_scan->queue(), m_setup.workingFolder);
        if (!m_scan->queue().empty()) m_scan->scanQueue();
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
            stopStatus().compare_exchange_strong(expected, StopEscape);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run lives inside the handler that started it: closing now only asks it to stop.
    if (m_isBusy || m_scan->running()) {
        event->ignore();
        stopStatus() = StopRequested;
        return;
    }
    trap({.routine = "Form_QueryUnload", .module = kModule}, [&] {
        if (!quitRequestedAfterError()) saveOnClose();
    });
    QObject::disconnect(m_handOver);
    if (m_filterInstalled) {
        removeExceptionFilter();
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
    if (m_folderBox->loaded()) m_folderBox->save(m_setup.iniFile);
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
        queueArgumentFolders(folders, m_scan->queue());
        // While busy the running scan takes the new folders in the same run.
        if (!m_isBusy && !m_scan->running() && !m_scan->queue().empty()) m_scan->scanQueue();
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
    o.ComboText = m_folderBox->comboBox()->currentText().toStdString();
    return o;
}

// ---------------------------------------------------------------------------------------------
// Resize handling

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_layout) m_layout->layOutWindow();
    repaintWhileBusy();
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

void MainWindow::disableControls(bool keepStopDisabled) {
    trap({.routine = "DisableControls", .module = kModule}, [&] {
        // Disabled one by one, the controls would hand the keyboard focus on from one to the
        // next: it leaves them first and comes back after. In the folder box, which stays usable
        // (read-only), it stays, so no key meant for the box reaches Stop; Stop is one key away
        // (F10).
        m_folderBox->setBusy(true);
        if (!m_isBusy) {
            QWidget* focus = QApplication::focusWidget();
            QComboBox* box = m_folderBox->comboBox();
            const bool inBox = focus && (focus == box || box->isAncestorOf(focus));
            m_focusBeforeBusy = focus && isAncestorOf(focus) && !inBox ? focus : nullptr;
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
        QCoreApplication::processEvents();
    });
}

void MainWindow::setControlsDisabled(bool on, bool keepStopDisabled) {
    if (on)
        disableControls(keepStopDisabled);
    else
        enableControls();
}

void MainWindow::enableControls() {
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
        m_folderBox->setBusy(false);
        if (back && back->isVisible() && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
    });
    m_isBusy = false;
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
