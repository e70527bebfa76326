/*
 * Implements a control list that is either a bar backed by a FlowToolBar or a popup backed by a
 * QMenu. Both widgets are created as children of the set widget. Controls are created through
 * addControl, kept in order in m_controls and owned by the list, which deletes them before the
 * widget that holds their actions. Showing or hiding a bar asks the set to lay out all its bars
 * again.
 */
#include "commandbars/CommandBar.h"

#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/FlowToolBar.h"

#include <QMenu>

// The QObject parent is the split button for a drop-down and the set otherwise, so the list is
// deleted along with its owner.
CommandBar::CommandBar(CommandBars* set, Kind kind, const QString& title, int id,
                       CommandControl* parentControl)
    : QObject(parentControl ? static_cast<QObject*>(parentControl) : static_cast<QObject*>(set)), m_set(set),
      m_kind(kind), m_title(title), m_id(id), m_parentControl(parentControl) {
    if (kind == Kind::Bar) {
        m_toolBar = new FlowToolBar(title, set);
        // A signal-to-signal connection. The tool bar's request to leave is re-emitted as the
        // set's leaveRequested, which BarKeyboard connects to leaveBars.
        QObject::connect(m_toolBar, &FlowToolBar::leaveRequested, set, &CommandBars::leaveRequested);
        m_toolBar->setIconSize(set->iconSize());
        m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        m_menu = new QMenu(title, set);
    }
}

CommandBar::~CommandBar() {
    // Controls first: their actions still sit in the tool bar or menu.
    std::vector<CommandControl*> controls;
    // The vector is swapped out first, so the list is already empty while its controls are being
    // deleted.
    controls.swap(m_controls);
    for (CommandControl* c : controls)
        delete c;
    // Each QPointer is null if the widget was already deleted, and deleting null does nothing.
    delete m_toolBar.data();
    delete m_menu.data();
}

void CommandBar::setTitle(const QString& title) {
    m_title = title;
    if (m_toolBar) m_toolBar->setWindowTitle(title);
    if (m_menu) m_menu->setTitle(title);
}

FlowToolBar* CommandBar::toolBar() const {
    return m_toolBar.data();
}

QMenu* CommandBar::menu() const {
    return m_menu.data();
}

QWidget* CommandBar::container() const {
    if (m_toolBar) return m_toolBar.data();
    return m_menu.data();
}

CommandControl* CommandBar::addControl(int type, int id, const QString& caption) {
    // Only the six listed types are accepted. Any other value returns nullptr and creates nothing.
    switch (type) {
    case int(CommandControlType::Button):
    case int(CommandControlType::SplitButtonPopup):
    case int(CommandControlType::Edit):
    case int(CommandControlType::Custom):
    case int(CommandControlType::Label):
    case int(CommandControlType::CheckBox):
        break;
    default:
        return nullptr;
    }
    // Also yields nullptr if the tool bar or menu has already been deleted, because the QPointer
    // then reads null.
    if (!container()) return nullptr;
    auto* control = new CommandControl(this, CommandControlType(type), id, caption);
    m_controls.push_back(control);
    // A new control can change which separators are shown, so all of them are refreshed.
    refreshSeparators();
    return control;
}

CommandControl* CommandBar::addControl(CommandControlType type, int id, const QString& caption) {
    return addControl(int(type), id, caption);
}

CommandControl* CommandBar::control(int position) const {
    if (position < 1 || position > count()) return nullptr;
    // Positions count from 1, so position 1 is m_controls[0].
    return m_controls[size_t(position - 1)];
}

CommandControl* CommandBar::findControl(int id, bool recursive) const {
    for (CommandControl* c : m_controls) {
        if (c->id() == id) return c;
        // Depth-first: a control's drop-down is searched before the controls that follow it.
        if (recursive && c->popup())
            if (CommandControl* found = c->popup()->findControl(id, true)) return found;
    }
    return nullptr;
}

void CommandBar::setVisible(bool visible) {
    // Popups ignore this call, and an unchanged value triggers no relayout.
    if (m_kind != Kind::Bar || m_visible == visible) return;
    m_visible = visible;
    m_set->recalcLayout();
}

void CommandBar::setTextBelowIcons(bool on) {
    m_textBelowIcons = on;
    if (m_toolBar) m_toolBar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void CommandBar::setPlacement(int row, int position) {
    m_row = row;
    m_position = position;
}

void CommandBar::refreshSeparators() {
    bool shownBefore = false;
    for (CommandControl* c : m_controls) {
        // With controls A (hidden), B and C, A and B get showSeparator(false) and C gets
        // showSeparator(true), because B is the only shown control before it.
        c->showSeparator(shownBefore && c->isVisible());
        if (c->isVisible()) shownBefore = true;
    }
}
