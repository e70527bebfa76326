#pragma once
// The main window's resize handling: the main bar, the pane tree and the status bar placed in the
// window, the main bar kept to the height the shown panes leave it, each pane's bar set as high as
// its bars at the pane's width, and the pane bars squeezed when the tree or the right side gets
// narrow. layOutWindow, paneBarResize and afterRightSideResize ignore a call that comes while
// they run.
#include "grid/PaneDescriptor.h"

struct WindowBars;
struct WindowPanes;
struct WindowSplitters;
class PaneVisibility;
class QStatusBar;
class QWidget;
class StatusPanels;

class PaneLayout {
public:
    // The draggable bars between tree, drives, list and preview (pixels).
    static constexpr int kSplitterBarSize = 5;

    PaneLayout(QWidget& window, const WindowBars& bars, WindowSplitters& splitters, const WindowPanes& panes,
               QStatusBar& statusBar, StatusPanels& panels, PaneVisibility& paneRules);

    void layOutWindow();
    // A bar set asked for a layout: its handler runs once the events now waiting are through.
    void scheduleBarResize(int set); // position in WindowBars::all()
    // The bar set above this pane changed its size.
    void paneBarResize(Pane which);
    void afterRightSideResize();
    void afterTreeWidthChange();

private:
    // The height the shown panes cannot do without at a window width: their bars on one line
    // each and a few rows of each grid.
    int panesMinimum(int windowWidth) const;

    QWidget& m_window;
    const WindowBars& m_bars;
    WindowSplitters& m_spl;
    const WindowPanes& m_panes;
    QStatusBar& m_statusBar;
    StatusPanels& m_panels;
    PaneVisibility& m_paneRules;
    // Re-entry guards of the resize handlers; true while the handler runs.
    bool m_paneGuard[kPaneCount] = {};
    bool m_mainGuard = false;
    unsigned m_pendingBarResizes = 0; // bit i: set i of WindowBars::all() asked for a layout
    bool m_infoGuard = false;
};
