/*
 * Turns the main bar's view marks into the pane tree's splitter settings and keeps the panes'
 * least heights. applyViewMarks reads the six marks and shows or hides the right half, the drive
 * table and the list pane. It binds the first checked list and its bar pane into the list pane,
 * sets its preview and tile layout, and rewrites the lists' option bytes; at load,
 * applyStartOptions does the hiding from those bytes instead. Any change to what the list pane
 * holds or how its preview lies ends in keepListRows, which derives the splitters' minimum sizes
 * from gridRoom and previewMinimum. The Hooks carry results back to the window.
 */
#include "app/ui/PaneVisibility.h"

#include "app/ui/MainBars.h"
#include "app/ui/OptionMarks.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/WindowPanes.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Trap.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"
#include "lists/Panes.h"
#include "options/Options.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";
// Fallback minimum for a splitter pane: used when the preview lies beside the list, when there is
// no preview widget, and when the list pane needs nothing.
constexpr int kSplitterMinSize = 21; // a splitter pane's least size unless it is given another

int scrollBarHeight(const GridView& view) {
    return view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.horizontalScrollBar());
}

// The frame, and the horizontal scroll bar while the columns are wider than the grid: room the
// rows cannot use, or the last row would hide behind them.
int frameAndScrollBar(const GridView& view) {
    // The frame counts twice, once above and once below the rows.
    int height = 2 * view.frameWidth();
    if (view.horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
        view.visibleColumnsWidth() > view.viewport()->width())
        height += scrollBarHeight(view);
    return height;
}

} // namespace

PaneVisibility::PaneVisibility(WindowSplitters& splitters, const WindowPanes& panes, const WindowBars& bars,
                               Options& options, StatusPanels& panels, Hooks hooks)
    : m_spl(splitters), m_panes(panes), m_bars(bars), m_options(options), m_panels(panels),
      m_hooks(std::move(hooks)) {}

// Each hidden pane's view command in mainBar is unchecked when mainBar and the control exist.
// applyViewMarks then reads the marks back, so the panes follow the marks and not the list passed
// in.
void PaneVisibility::fullView(const std::vector<Pane>& hidden) {
    for (Pane pane : hidden)
        if (CommandControl* mark =
                m_bars.mainBar ? m_bars.mainBar->findControl(cmdId(viewCommandOf(pane))) : nullptr)
            mark->setChecked(false);
    applyViewMarks();
}

void PaneVisibility::applyViewMarks() {
    trap({.routine = "Change_Info_Visibility", .module = kModule}, [&] {
        const auto mark = [this](std::uint8_t Options::*flag) { return OptionMarks::checked(m_bars, flag); };
        // The tree's mark is read from its mainBar command; the other five come through
        // OptionMarks from their option bytes.
        const bool drives = mark(&Options::DiskinfoVisible), files = mark(&Options::FilelistVisible),
                   tree = markOf(m_bars.mainBar, cmdId(MainCommand::ViewTree)),
                   top = mark(&Options::ToplistVisible), hardlinks = mark(&Options::HardlinksVisible),
                   junctions = mark(&Options::JunctionsVisible);
        WindowSplitters& s = m_spl;
        // With nothing on the right side, only the right half of treeAndRest goes. drivesAndLists,
        // the option bytes and the bound list stay untouched, so the same layout returns once a
        // mark comes back. This early return also skips the status panel mode and keepListRows.
        if (!drives && !files && !top && !hardlinks && !junctions) {
            s.treeAndRest.put(SplitterDispId::Control2Visible, false);
            updateFileListPane();
            m_hooks.resizeTreeBar();
            return;
        }
        {
            // The drive and list panes change visibility several times here; the pause keeps those
            // steps from being drawn one by one.
            RedrawPause pause(s.drivesAndLists.widget());
            s.drivesAndLists.put(SplitterDispId::Control1Visible, true);
            s.drivesAndLists.put(SplitterDispId::Control2Visible, true);
            if (!drives) {
                s.drivesAndLists.put(SplitterDispId::Control1Visible, false);
            } else {
                s.drivesAndLists.put(SplitterDispId::Control1Visible, true);
                // The table's height is fitted only while it shows; fitDriveTableHeight also sets
                // the list pane's minimum first.
                fitDriveTableHeight();
            }
            s.drivesAndLists.put(SplitterDispId::Control2Visible, files || top || hardlinks || junctions);
        }
        // Brings back the right half if the early return above hid it on an earlier call.
        if (!s.treeAndRest.getBool(SplitterDispId::Control2Visible))
            s.treeAndRest.put(SplitterDispId::Control2Visible, true);
        if (s.treeAndRest.getBool(SplitterDispId::Control1Visible) != tree)
            s.treeAndRest.put(SplitterDispId::Control1Visible, tree);

        // While busy, the status bar's first panel keeps its mode.
        if (!m_hooks.busy())
            m_panels.setMode(tree ? StatusPanels::Panel1Mode::TreeWidth : StatusPanels::Panel1Mode::Contents);

        Options& o = m_options;
        // All four bytes are cleared and the loop sets at most one back to 1, so afterwards at
        // most one list counts as visible. With drives checked but no list, all four stay 0.
        o.FilelistVisible = o.ToplistVisible = o.HardlinksVisible = o.JunctionsVisible = 0;
        struct ListPane {
            bool checked;
            std::uint8_t* option;
            QWidget* bar;
            GridView* list;
            CommandBars* set;
            // The junction list has neither preview nor tile, so the loop turns its preview off
            // and lays the splitter out horizontally.
            std::uint8_t Options::*preview; // the bytes of its preview and tile marks; nullptr: none
            std::uint8_t Options::*tile;
        };
        const ListPane lists[] = {
            {files, &o.FilelistVisible, m_panes.fileListBarPane, m_panes.fileListView, m_bars.fileListBar,
             &Options::FilePreview, &Options::FilelistTile},
            {top, &o.ToplistVisible, m_panes.largestFilesBarPane, m_panes.largestFilesView,
             m_bars.largestFilesBar, &Options::FilePreviewTOP, &Options::FilelistTileTOP},
            {hardlinks, &o.HardlinksVisible, m_panes.hardlinkBarPane, m_panes.hardlinkView,
             m_bars.hardlinkBar, &Options::HardlinkPreview, &Options::HardlinksTile},
            {junctions, &o.JunctionsVisible, m_panes.junctionBarPane, m_panes.junctionView,
             m_bars.junctionBar, nullptr, nullptr},
        };
        GridView* shownList = nullptr;
        // Order decides: files, then the largest files, then hardlinks, then junctions. The first
        // checked list is bound and the loop breaks, so later checked lists are not bound.
        for (const ListPane& l : lists) {
            if (!l.checked) continue;
            *l.option = 1;
            s.listBarAndList.setControl1(l.bar);
            s.listAndPreview.setControl1(l.list);
            // For the file list, the loading hook learns its new state before the list is asked to
            // show the tree's picked folder.
            if (l.list == m_panes.fileListView) {
                updateFileListPane();
                m_hooks.listPickedFolder();
            }
            const bool preview = l.preview && mark(l.preview);
            const bool tile = l.tile && mark(l.tile);
            s.listAndPreview.put(SplitterDispId::Control2Visible, preview);
            // Tile turns the splitter vertical, which puts the preview beside the list;
            // previewBelowList treats only horizontal with a visible preview as below.
            s.listAndPreview.put(SplitterDispId::SplitterOrientation, tile ? kVertical : kHorizontal);
            l.list->viewport()->update();
            l.set->recalcLayout();
            shownList = l.list;
            break;
        }
        // Reported again after the loop, because the file list's option byte may have changed in
        // it.
        updateFileListPane();
        if (shownList && m_hooks.listShown) m_hooks.listShown(shownList);
        // The minima depend on the list just bound and on the preview's new orientation, so they
        // come after the loop.
        keepListRows();
        m_hooks.resizeTreeBar();
    });
}

void PaneVisibility::fitDriveTableHeight() {
    trap({.routine = "Drives_ResizeTableHeight", .module = kModule}, [&] {
        // The list pane's minimum first: the splitter keeps it whatever position it is given.
        keepListRows();
        GridView* table = m_panes.driveTableView;
        const QAbstractItemModel* model = table ? table->model() : nullptr;
        // An empty or missing table leaves the splitter position as it is.
        if (!model || model->rowCount() == 0) return;
        int height = table->header()->isHidden() ? 0 : table->header()->sizeHint().height();
        for (int r = 0; r < model->rowCount(); ++r)
            height += table->sizeHintForRow(r);
        // The first splitter position inside the drive pane is the height of the bar pane above
        // the table, so the drive pane's position covers the bars, the rows and the frame. For
        // example, a 22-pixel header, 4 rows of 20, a 1-pixel frame and no scroll bar give 104;
        // with a 30-pixel bar pane the position is 104 + 30 + 5 = 139.
        const int barPane = m_spl.driveBarAndTable.getInt(SplitterDispId::SplitterPosition);
        height += frameAndScrollBar(*table);
        m_spl.drivesAndLists.put(SplitterDispId::SplitterPosition, std::int32_t(height + barPane + 5));
    });
}

std::optional<Pane> PaneVisibility::shownListPane() const {
    // The list pane is recognised by the bar pane in listBarAndList's first control. No match, for
    // example before any list was bound, gives nullopt, and shownList and shownListBars then give
    // nullptr.
    const QWidget* barPane = m_spl.listBarAndList.control1();
    for (Pane pane : kListPanes)
        if (barPane == m_panes.barPane(pane)) return pane;
    return std::nullopt;
}

GridView* PaneVisibility::shownList() const {
    const std::optional<Pane> pane = shownListPane();
    return pane ? m_panes.grid(*pane) : nullptr;
}

CommandBars* PaneVisibility::shownListBars() const {
    const std::optional<Pane> pane = shownListPane();
    return pane ? m_bars.of(*pane) : nullptr;
}

void PaneVisibility::keepListRows() {
    VexdalSplitter& inner = m_spl.listAndPreview;
    const bool below = previewBelowList();
    // Side by side the minimums would be widths: the splitter's own.
    inner.put(SplitterDispId::Control1MinSize,
              std::int32_t(below ? gridRoom(shownList(), kGridRows) : kSplitterMinSize));
    inner.put(SplitterDispId::Control2MinSize, std::int32_t(below ? previewMinimum() : kSplitterMinSize));
    // Without a splitter widget the width is 0, and listPaneMinimum then measures at the bars' own
    // width.
    const int width = m_spl.drivesAndLists.widget() ? m_spl.drivesAndLists.widget()->width() : 0;
    const int listMinimum = listPaneMinimum(width);
    // listPaneMinimum gives 0 while no list is bound or the list pane is hidden; the fallback then
    // takes over.
    m_spl.drivesAndLists.put(SplitterDispId::Control2MinSize,
                             std::int32_t(listMinimum > 0 ? listMinimum : kSplitterMinSize));
}

bool PaneVisibility::previewBelowList() const {
    const VexdalSplitter& inner = m_spl.listAndPreview;
    return inner.getBool(SplitterDispId::Control2Visible) &&
           inner.getInt(SplitterDispId::SplitterOrientation) == kHorizontal;
}

int PaneVisibility::previewMinimum() const {
    const QWidget* preview = m_spl.listAndPreview.control2();
    if (!preview) return kSplitterMinSize;
    const auto* frame = qobject_cast<const QFrame*>(preview);
    // For example, a line spacing of 16 and a 1-pixel frame give 3 * 16 + 2 = 50. A widget that is
    // not a QFrame is counted with a 2-pixel frame, adding 4.
    return kGridRows * preview->fontMetrics().lineSpacing() + 2 * (frame ? frame->frameWidth() : 2);
}

int PaneVisibility::listAndPreviewMinimum() const {
    const int list = gridRoom(shownList(), kGridRows);
    if (!previewBelowList()) return list;
    // The splitter's bar size sits between the list's rows and the preview's lines.
    return list + m_spl.listAndPreview.getInt(SplitterDispId::SplitterSize) + previewMinimum();
}

int PaneVisibility::listPaneMinimum(int width) const {
    GridView* list = shownList();
    CommandBars* bars = shownListBars();
    if (!list || !bars || !m_spl.drivesAndLists.getBool(SplitterDispId::Control2Visible)) return 0;
    return bars->minimumDockedHeight(width > 0 ? width : bars->width()) + listAndPreviewMinimum();
}

int PaneVisibility::gridRoom(const GridView* view, int rows) {
    if (!view) return 0;
    const QAbstractItemModel* model = view->model();
    // Rows are alike in height; an empty grid's row is estimated from its font and a small icon.
    int rowHeight = model && model->rowCount() > 0 ? view->sizeHintForRow(0) : -1;
    // For an empty grid or an unusable hint: with a font 13 pixels high the row counts max(13, 16)
    // + 2 = 18.
    if (rowHeight <= 0) rowHeight = std::max(view->fontMetrics().height(), 16) + 2;
    const int title = view->header()->isHidden() ? 0 : view->header()->sizeHint().height();
    // Unlike frameAndScrollBar, room for the scroll bar counts whenever its policy allows one, so
    // the minimum still holds once the columns outgrow the grid.
    const int scrollBar =
        view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ? scrollBarHeight(*view) : 0;
    return title + rows * rowHeight + 2 * view->frameWidth() + scrollBar;
}

void PaneVisibility::applyStartOptions() {
    const Options& o = m_options;
    const bool anyList =
        o.FilelistVisible == 1 || o.ToplistVisible == 1 || o.HardlinksVisible == 1 || o.JunctionsVisible == 1;
    // These lines only hide panes; a pane whose byte is set keeps the visibility it already has.
    if (o.DiskinfoVisible == 0) m_spl.drivesAndLists.put(SplitterDispId::Control1Visible, false);
    if (!anyList) m_spl.drivesAndLists.put(SplitterDispId::Control2Visible, false);
    if (o.DiskinfoVisible == 0 && !anyList) m_spl.treeAndRest.put(SplitterDispId::Control2Visible, false);
    updateFileListPane();
}

bool PaneVisibility::listPaneShown() const {
    // The list pane shows only when both the lower drivesAndLists pane and the right half of
    // treeAndRest show.
    return m_spl.drivesAndLists.getBool(SplitterDispId::Control2Visible) &&
           m_spl.treeAndRest.getBool(SplitterDispId::Control2Visible);
}

bool PaneVisibility::fileListPaneShown() const {
    return m_options.FilelistVisible == 1 && listPaneShown();
}

void PaneVisibility::updateFileListPane() {
    // The hook gets the state on every call, whether or not it changed.
    m_hooks.fileListShown(fileListPaneShown());
}
