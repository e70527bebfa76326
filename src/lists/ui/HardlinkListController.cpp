/*
 * Drives the hard-linked files list over the scan's table. FileRowListController does the rows,
 * the deleting and the renaming; this class adds the status text and the bar's Analyse action.
 * runBarCommand keeps Analyse and passes every other action up.
 */
#include "lists/ui/HardlinkListController.h"

#include "foundation/errors/Trap.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"
#include "lists/ListColumns.h"
#include "lists/ListStatusTexts.h"

namespace {

constexpr std::string_view kModule = "frmMain";

} // namespace

HardlinkListController::HardlinkListController(GridView& view, ListTable<FileRow>& list, ColumnSchema columns,
                                               SystemImageList* images, QObject* parent)
    : FileRowListController(kHardlinkPane, view, &list, std::move(columns), images, parent) {}

void HardlinkListController::showFileStat() {
    trap({.routine = "List_Hardlinks_ShowFileStat", .module = kModule}, [&] {
        if (!shown()) return;
        emitStatus(hardlinkListStatusText(list().size(), unit(), selectionOf(list(), selectedRows())));
    });
}

void HardlinkListController::showLinkGroups() {
    // With fewer than two rows there is no group to sort or shade, so the busy pointer and redraw
    // pause are skipped too.
    if (list().size() < 2) return;
    RedrawPause pause(&view(), RedrawPause::BusyPointer);
    shadeLinkGroups(list());
}

void HardlinkListController::runBarCommand(const BarCommand& command, CommandControl& control) {
    if (command.action == BarAction::Analyse)
        showLinkGroups();
    else
        FileRowListController::runBarCommand(command, control);
}
