#pragma once
// The owner of a pane bar's commands. Each bar set above a pane (treeBar, driveBar, fileListBar,
// largestFilesBar, hardlinkBar, junctionBar) sends its Execute to exactly one controller, the controller
// of that pane, which dispatches on the control's id by its bar's enum of CommandIds.h. The
// window only binds the two; it never looks at a pane bar's ids itself.
//
// Binding: controller.bindBar(*bars.treeBar). Every Execute of the set then runs
// executeBarCommand inside the error trap named after the set ("cbrReport_Execute"), so an
// exception ends the command with an error report and no handler needs its own trap. The binding
// ends when the controller is destroyed or bound to another set.
#include "commandbars/CommandBars.h"

#include <QMetaObject>
#include <QModelIndex>
#include <QPointer>
#include <functional>
#include <string>

class CommandControl;
class GridView;

class PaneBarController {
public:
    PaneBarController() = default;
    virtual ~PaneBarController();
    PaneBarController(const PaneBarController&) = delete;
    PaneBarController& operator=(const PaneBarController&) = delete;

    void bindBar(CommandBars& set);
    // The bound set (its check marks, its edit boxes); nullptr before binding or after the set
    // was destroyed.
    CommandBars* bar() const { return m_bar; }

    // Flips the check mark of the bound set's control with that id and returns the new mark
    // (false without such a control).
    bool toggleBarMark(int id);

    // The window's busy state around a long command (a walk, a save, a print): on disables the
    // window's controls, Stop staying usable when stopUsable; off enables them again. Unset: nothing.
    using WindowBusy = std::function<void(bool on, bool stopUsable)>;
    void setWindowBusy(WindowBusy busy) { m_windowBusy = std::move(busy); }

    // The next row after `from` (invalid: from the top) that holds the text, wrapping to the top
    // once; invalid when none does.
    using RowFinder = std::function<QModelIndex(const QModelIndex& from, const std::string& text)>;
    // The bar's search (Enter in the search box boxId, or its find button) over the pane's view: the
    // hit after the view's current row (else its first selected one) becomes the only selected and
    // the current row, scrolled to, and picked(hit) follows; then the focus goes back to the box.
    // Nothing without text in the box or rows in the view.
    void searchFromBar(int boxId, GridView& view, const RowFinder& next,
                       const std::function<void(const QModelIndex& hit)>& picked);

protected:
    // Runs the command of a control of the bound set (a button, a popup entry, Enter in an edit box).
    virtual void executeBarCommand(CommandControl& control) = 0;
    // The set was just bound (to connect what else the controller takes from it).
    virtual void barBound(CommandBars&) {}
    // Enters or leaves the window's busy state (setWindowBusy).
    void windowBusy(bool on, bool stopUsable) const;
    // windowBusy with Stop usable or not, for a dialog that reports its busy state itself.
    std::function<void(bool on)> windowBusyHandler(bool stopUsable) const;

private:
    void execute(CommandControl* control);

    QPointer<CommandBars> m_bar;
    QMetaObject::Connection m_connection;
    WindowBusy m_windowBusy;
};
