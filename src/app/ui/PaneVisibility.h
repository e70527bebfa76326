#pragma once
// Which panes of the main window show: the main bar's six view marks (tree, drive table and the
// four lists) turned into the pane tree, the list bound into the list pane with its preview and
// tile settings, and the drive table's height.
#include "grid/PaneDescriptor.h"

#include <functional>
#include <optional>
#include <vector>

struct Options;
struct WindowBars;
struct WindowPanes;
struct WindowSplitters;
class CommandBars;
class GridView;
class StatusPanels;

class PaneVisibility {
public:
    // What the rules need of the rest of the window.
    struct Hooks {
        std::function<bool()> busy;
        std::function<void()> resizeTreeBar;           // the tree's bar pane takes its bars' height
        std::function<void(bool shown)> fileListShown; // the file list loads only while its pane shows
        std::function<void()> listPickedFolder;        // the file list shows the tree's picked folder
        std::function<void(GridView* list)> listShown; // a list came into the list pane
    };

    PaneVisibility(WindowSplitters& splitters, const WindowPanes& panes, const WindowBars& bars,
                   Options& options, StatusPanels& panels, Hooks hooks);

    // Applies the view marks of mainBar (the tree, the drive table and the four lists; the first
    // checked list wins) and sets the lists' option bytes. With no mark but the tree's, the right
    // side goes and the option bytes and the bound list stay.
    void applyViewMarks();
    // A pane bar's full view: the view marks of mainBar of these panes go off, then the panes
    // follow.
    void fullView(const std::vector<Pane>& hidden);
    // The drive table is as high as its rows (with its frame and a horizontal scroll bar); an
    // empty table leaves the splitter as it is. The list pane below keeps its least height
    // (keepListRows): the splitter holds the table at that when its rows do not fit, and the table
    // scrolls, however many drives there are.
    void fitDriveTableHeight();
    // The splitters keep the list pane at its least height and, while the preview shows below the
    // list, the list and the preview at their few rows each.
    void keepListRows();
    // The least height of the list pane at a width (0 while it is not shown): its bars on one line
    // each and listAndPreviewMinimum().
    int listPaneMinimum(int width) const;
    // The least height below the list's bars: room for a few rows of the list and, while the
    // preview shows below the list, the splitter bar and a few lines of the preview.
    int listAndPreviewMinimum() const;
    // The list in the list pane, and the bar set above it.
    GridView* shownList() const;
    CommandBars* shownListBars() const;
    // Pixels a grid needs for its title row and that many rows, with its frame and room for its
    // horizontal scroll bar (which comes whenever the columns grow wider than the grid).
    static int gridRoom(const GridView* view, int rows);
    // Rows every grid keeps room for below the bars of its pane.
    static constexpr int kGridRows = 3;
    // At load: the panes the option bytes leave off are hidden.
    void applyStartOptions();
    // Whether the list pane shows (both splitters' panes), and whether it shows the file list.
    bool listPaneShown() const;
    bool fileListPaneShown() const;
    void updateFileListPane();

private:
    // The list whose bar pane the list pane holds.
    std::optional<Pane> shownListPane() const;
    // Whether the preview shows below the list (not beside it) and its least height then.
    bool previewBelowList() const;
    int previewMinimum() const;

    WindowSplitters& m_spl;
    const WindowPanes& m_panes;
    const WindowBars& m_bars;
    Options& m_options;
    StatusPanels& m_panels;
    Hooks m_hooks;
};
