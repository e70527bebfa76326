/*
 * Each function runs its work inside trap, labelled with its routine name and the "frmMain"
 * module. fitTreeViewColumns and setTreeColumnShown both end in fitTreePaneWidth, so any column
 * change also resizes the tree pane through the splitter callback. setTreeSizeUnit changes a copy
 * of the model's column schema and hands the whole schema back, then refits the size and percent
 * columns only when a view is given.
 */
#include "scan/ui/TreeLayout.h"

#include "foundation/errors/Trap.h"
#include "grid/SizeUnits.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"

namespace {

constexpr std::string_view kModule = "frmMain";

} // namespace

void setUpTreeView(GridView& view, FolderTreeModel& model) {
    trap({.routine = "Init_Tree", .module = kModule}, [&] {
        view.setTreeMode(true);
        view.setModel(&model); // applies the columns' visibility
    });
}

void fitTreePaneWidth(GridView& view, const SplitterPositionSetter& setSplitterPosition) {
    trap({.routine = "Report_Resize_Width", .module = kModule}, [&] {
        // Returns early without a model, without rows or without a setter, so an empty tree keeps
        // its current pane width.
        if (!view.model() || view.model()->rowCount() == 0 || !setSplitterPosition) return;
        // Example: columns 300 wide, scroll bar extent 16, frame width 1 gives 300 + 16 + 2 = 318
        // pixels, the frame counted on both sides.
        setSplitterPosition(view.visibleColumnsWidth() + view.verticalScrollBarExtent() +
                            2 * view.frameWidth());
    });
}

void fitTreeViewColumns(GridView& view, bool suspendRedraw,
                        const SplitterPositionSetter& setSplitterPosition) {
    trap({.routine = "Report_Resize_Columns", .module = kModule}, [&] {
        // The pause lives until the lambda ends, so both the column fit and the pane width fit run
        // inside it.
        RedrawPause pause(suspendRedraw ? &view : nullptr,
                          suspendRedraw ? RedrawPause::BusyPointer : RedrawPause::KeepPointer);
        view.fitColumns();
        fitTreePaneWidth(view, setSplitterPosition);
    });
}

void setTreeColumnShown(GridView& view, FolderTreeModel& model, int position, bool visible,
                        const SplitterPositionSetter& setSplitterPosition) {
    trap({.routine = "Report_ChangeColVisible", .module = kModule}, [&] {
        // Taken before the visibility change so the first selected row can be selected again at
        // the end; only that first row is restored.
        const QModelIndexList selected = view.selectedRowsInOrder();
        model.setColumnVisible(position, visible);
        // Only a newly shown column is fitted; positions are schema positions, mapped to view
        // columns through columnOfPosition.
        if (visible) view.fitColumn(GridView::columnOfPosition(position));
        fitTreePaneWidth(view, setSplitterPosition);
        if (!selected.isEmpty() && view.selectionModel())
            view.selectionModel()->select(selected.first(),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
}

void setTreeSizeUnit(FolderTreeModel& model, GridView* view, int unit, bool decimals) {
    trap({.routine = "Report_Set_SizeFormat", .module = kModule}, [&] {
        ColumnSchema columns = model.columns();
        applyUnitToTree(columns, unit, decimals);
        model.setColumns(std::move(columns));
        // Without a view (a model with no view yet) only the schema changes.
        if (!view) return;
        view->fitColumn(GridView::columnOfPosition(kTreePane.positionOf("size")));
        view->fitColumn(GridView::columnOfPosition(kTreePane.positionOf("percent")));
    });
}
