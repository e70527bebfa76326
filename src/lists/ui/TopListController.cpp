/*
 * Drives the largest-files pane on top of the shared file-row list controller. It hands the base
 * the pane kind, view, list and columns, adds a row tip, and turns the list and its selection into
 * status text, but only while the pane is shown. The count box in its bar is settled through
 * topCountBoxText at two points: when the box gains or loses focus, and when its bar command runs.
 */
#include "lists/ui/TopListController.h"

#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Trap.h"
#include "lists/ListColumns.h"
#include "lists/ListStatusTexts.h"
#include "options/Options.h"

namespace {

constexpr std::string_view kModule = "frmMain";

} // namespace

TopListController::TopListController(GridView& view, ListTable<FileRow>& list, ColumnSchema columns,
                                     SystemImageList* images, QObject* parent)
    : FileRowListController(kLargestFilesPane, view, &list, std::move(columns), images, parent) {
    // The folder of a file as its tip, with a blank on each side.
    model().setToolTipProvider([this](int row) {
        // A row outside the list, such as -1 or one past a list that shrank, gives an empty tip
        // instead of reaching at().
        if (row < 0 || static_cast<std::size_t>(row) >= this->list().size()) return QString();
        return QStringLiteral(" %1 ").arg(
            QString::fromStdString(this->list().at(static_cast<std::size_t>(row)).path));
    });
}

void TopListController::showFileStat() {
    trap({.routine = "List_TOP_ShowFileStat", .module = kModule}, [&] {
        if (!shown()) return;
        // Nothing is emitted while the pane is hidden; showSelectionSize keeps the same guard.
        emitStatus(topListStatusText(list().size(), unit(), selectionOf(list(), selectedRows())));
    });
}

void TopListController::showSelectionSize() {
    trap({.routine = "Toplist_ShowSelectedFilesize", .module = kModule}, [&] {
        if (!shown()) return;
        emitStatus(selectionStatusText(selectionOf(list(), selectedRows()), unit()));
    });
}

void TopListController::cursorKey() {
    showSelectionSize();
    emit previewWanted(true);
}

void TopListController::setCaption(const std::string& caption) {
    // Without a bar, its bar 1 or that bar's control 1, the caption is dropped without a sign.
    if (CommandBar* heading = bar() ? bar()->bar(1) : nullptr)
        if (CommandControl* label = heading->control(1)) label->setCaption(QString::fromStdString(caption));
}

void TopListController::barBound(CommandBars& set) {
    // The set notifies for all of its controls; onCountBoxNotify picks out the count box by its
    // id.
    connect(&set, &CommandBars::controlNotify, this, &TopListController::onCountBoxNotify);
}

void TopListController::runBarCommand(const BarCommand& command, CommandControl& control) {
    if (control.id() == cmdId(ListCommand::TopCount))
        normaliseCountBox(control);
    else
        FileRowListController::runBarCommand(command, control);
}

void TopListController::onCountBoxNotify(CommandControl* control, int code) {
    trap({.routine = "cbrTOP_ControlNotify", .module = kModule}, [&] {
        if (!control || control->id() != cmdId(ListCommand::TopCount)) return;
        // While the user types, the text stays as typed (a number of several digits must be
        // typable digit by digit); leaving the box settles it.
        if (code == kNotifyKillFocus || code == kNotifySetFocus) normaliseCountBox(*control);
    });
}

void TopListController::normaliseCountBox(CommandControl& box) {
    const std::string text = box.text().toStdString();
    const std::string kept = topCountBoxText(text);
    // The text is written back only on a change: "3" becomes "5", "abc" becomes "100", and "250"
    // is left alone with no setText.
    if (kept != text) box.setText(QString::fromStdString(kept));
}
