#include "app/ui/PaneLayout.h"

#include "app/WindowPlacement.h"
#include "app/ui/MainBars.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/WindowPanes.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/ScopeExit.h"
#include "grid/ui/GridView.h"
#include "lists/Panes.h"

#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";

constexpr int kNarrowFilesTwips = 3500; // a right side narrower than this squeezes the file bar
constexpr int kNarrowTreeTwips = 2000;  // a tree narrower than this squeezes the tree bar
constexpr int kSqueezedDocking = 33;    // docking flags of a squeezed pane command bar
constexpr int kWideDocking = 0x100001;

// Pixels as twips, at the window's 15 twips a pixel.
int twips(int pixels) {
    return pixels * ::kTwipsPerPixel;
}

std::string splitterText(const VexdalSplitter& s, DispId id) {
    const Variant v = s.get(id);
    const auto* text = std::get_if<std::string>(&v);
    return text ? *text : std::string();
}

} // namespace

PaneLayout::PaneLayout(QWidget& window, const WindowBars& bars, WindowSplitters& splitters,
                       const WindowPanes& panes, QStatusBar& statusBar, StatusPanels& panels,
                       PaneVisibility& paneRules)
    : m_window(window), m_bars(bars), m_spl(splitters), m_panes(panes), m_statusBar(statusBar),
      m_panels(panels), m_paneRules(paneRules) {}

void PaneLayout::layOutWindow() {
    if (!m_bars.mainBar || !m_spl.treeAndRest) return;
    if (std::exchange(m_mainGuard, true)) return; // a resize while this one runs
    const ScopeExit done([this] { m_mainGuard = false; });
    // Each step on its own: a failing step is passed over and the next one still runs.
    const int w = m_window.width(), h = m_window.height();
    int top = 0, statusHeight = 0;
    try {
        statusHeight = m_statusBar.sizeHint().height();
        m_statusBar.setGeometry(0, h - statusHeight, w, statusHeight);
    } catch (...) {
    }
    try {
        // The main bar leaves the panes the room they cannot do without.
        m_bars.mainBar->setHeightLimit(std::max(1, h - statusHeight - 1 - panesMinimum(w)));
        top = m_bars.mainBar->dockedHeight(w);
        m_bars.mainBar->setGeometry(0, 0, w, top);
    } catch (...) {
    }
    try {
        m_spl.treeAndRest.widget()->setGeometry(0, top + 1, w, std::max(0, h - top - 1 - statusHeight));
    } catch (...) {
    }
}

int PaneLayout::panesMinimum(int windowWidth) const {
    const WindowSplitters& s = m_spl;
    if (!s.treeAndRest) return 0;
    using R = PaneVisibility;
    const bool tree = s.treeAndRest.getBool(SplitterDispId::Control1Visible);
    const bool right = s.treeAndRest.getBool(SplitterDispId::Control2Visible);
    const int treeWidth = tree ? s.treeAndRest.getInt(SplitterDispId::SplitterPosition) : 0;
    const int rightWidth =
        std::max(0, windowWidth - (tree && right ? treeWidth + kSplitterBarSize : treeWidth));
    int need = 0;
    // Each pane: its bars on one line each and a few rows of its grid.
    if (tree)
        need = m_bars.treeBar->minimumDockedHeight(right ? treeWidth : windowWidth) +
               R::gridRoom(m_panes.treeView, R::kGridRows);
    if (right) {
        const bool drives = s.drivesAndLists.getBool(SplitterDispId::Control1Visible);
        const bool lists = s.drivesAndLists.getBool(SplitterDispId::Control2Visible);
        int rightNeed = 0;
        if (drives)
            rightNeed += m_bars.driveBar->minimumDockedHeight(rightWidth) +
                         R::gridRoom(m_panes.driveTableView, R::kGridRows);
        if (lists) rightNeed += m_paneRules.listPaneMinimum(rightWidth);
        if (drives && lists) rightNeed += kSplitterBarSize;
        need = std::max(need, rightNeed);
    }
    return need;
}

void PaneLayout::scheduleBarResize(int set) {
    const bool queued = m_pendingBarResizes != 0;
    m_pendingBarResizes |= 1u << set;
    if (queued) return;
    QTimer::singleShot(0, &m_window, [this] {
        const unsigned pending = std::exchange(m_pendingBarResizes, 0u);
        if (pending & 1u) layOutWindow();
        for (int i = 0; i < kPaneCount; ++i)
            if (pending & (1u << (i + 1))) paneBarResize(Pane(i));
    });
}

void PaneLayout::paneBarResize(Pane which) {
    trap({.routine = paneDescriptor(which).barSetName + std::string("_Resize"), .module = kModule}, [&] {
        const bool tree = which == Pane::Tree, drives = which == Pane::DriveTable;
        VexdalSplitter& spl = tree     ? m_spl.treeBarAndTree
                              : drives ? m_spl.driveBarAndTable
                                       : m_spl.listBarAndList;
        CommandBars* set = m_bars.of(which);
        if (!spl || !set) return;
        // The four lists share listBarAndList: only the list whose bar pane it shows sets its height.
        QWidget* listPane = tree || drives ? nullptr : m_panes.barPane(which);
        if (listPane && splitterText(m_spl.listBarAndList, SplitterDispId::Control1Name) !=
                            listPane->objectName().toStdString())
            return;
        bool& guard = m_paneGuard[static_cast<int>(which)];
        if (std::exchange(guard, true)) return; // a resize while this one runs
        const ScopeExit done([&] { guard = false; });
        // The bars leave the grid below them room for a few rows (a list: and the preview below it
        // its few lines); the drive table's pane is as high as its rows and its bar, which keeps to
        // one line.
        if (tree)
            set->setHeightLimit(
                std::max(1, spl.widget()->height() -
                                PaneVisibility::gridRoom(m_panes.treeView, PaneVisibility::kGridRows)));
        else if (listPane)
            set->setHeightLimit(std::max(1, spl.widget()->height() - m_paneRules.listAndPreviewMinimum()));
        // The bars are measured at the pane's width, which their pane gives them only once shown.
        const int paneWidth = spl.widget()->width();
        if (set->width() != paneWidth) set->resize(paneWidth, set->heightForWidth(paneWidth));
        const int height = set->dockedHeight();
        spl.put(SplitterDispId::Control1MaxSize, std::int32_t(height));
        spl.put(SplitterDispId::Control1MinSize, std::int32_t(spl.getInt(SplitterDispId::Control1MaxSize)));
        spl.layOut();
        if (drives) m_paneRules.fitDriveTableHeight();
    });
}

void PaneLayout::afterRightSideResize() {
    trap({.routine = "splInfo_AfterResize", .module = kModule}, [&] {
        if (std::exchange(m_infoGuard, true)) return; // a resize while this one runs
        const ScopeExit done([&] { m_infoGuard = false; });
        for (int i = 0; i < kPaneCount; ++i)
            paneBarResize(Pane(i));
        // With the lists shown, their icons follow the new size (they come with the lists).
    });
}

void PaneLayout::afterTreeWidthChange() {
    trap({.routine = "splMain_AfterResize", .module = kModule}, [&] {
        m_panels.followTree();
        const int treeTwips = twips(m_panes.treeView->width());
        auto squeeze = [](CommandBars* set, bool narrow) {
            CommandBar* commands = set ? set->bar(2) : nullptr;
            if (!commands) return;
            const int flags = narrow ? kSqueezedDocking : kWideDocking;
            if (commands->dockingFlags() == flags) return;
            commands->setDockingFlags(flags);
            set->recalcLayout();
        };
        squeeze(m_bars.fileListBar, twips(m_window.width()) - treeTwips < kNarrowFilesTwips);
        squeeze(m_bars.treeBar, treeTwips < kNarrowTreeTwips);
        // The tree pane's height changes with this splitter's, not only its width: its bars may
        // take another number of lines.
        paneBarResize(Pane::Tree);
    });
}
