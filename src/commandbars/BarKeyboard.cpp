/*
 * Connects window-wide keys that move the focus between the command bars and the window's other
 * parts. The constructor creates the F10, F6 and Shift+F6 shortcuts on the window and connects
 * each bar set's leaveRequested to leaveBars. A focusChanged hook records the last focused widget
 * outside the bars, so that leaveBars can return there. focusNextPart asks the Parts callback
 * afresh at every press and tries the parts in turn, starting after the one that holds the focus.
 */
#include "commandbars/BarKeyboard.h"

#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"

#include <QApplication>
#include <QShortcut>

namespace {

bool canTakeFocus(const QWidget* w) {
    // Only widgets that Tab could reach count. A widget with Qt::NoFocus, such as a BarButton,
    // never does.
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// Gives the focus to a part: a bar set to one of its controls, any other part to itself or to the
// first control in it that Tab would reach.
bool enter(QWidget* part) {
    if (!part || !part->isVisible() || !part->isEnabled()) return false;
    // A bar set picks its control through CommandBars::focusControl, because its buttons take no
    // Tab focus.
    if (auto* set = qobject_cast<CommandBars*>(part)) return set->focusControl();
    if (canTakeFocus(part)) {
        part->setFocus(Qt::TabFocusReason);
        return true;
    }
    // findChildren searches all descendants, and the first focusable one it returns gets the
    // focus.
    for (QWidget* w : part->findChildren<QWidget*>())
        if (canTakeFocus(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

} // namespace

BarKeyboard::BarKeyboard(QWidget& window, const std::vector<CommandBars*>& sets, Parts parts)
    : QObject(&window), m_window(window), m_parts(std::move(parts)) {
    // The first set is the F10 target. With an empty list m_mainBar stays null, and F10 can only
    // reach the foremost control.
    if (!sets.empty()) m_mainBar = sets.front();
    auto key = [this](QKeySequence sequence, auto slot) {
        auto* shortcut = new QShortcut(sequence, &m_window);
        shortcut->setContext(Qt::WindowShortcut);
        // Auto-repeat is off, so holding F6 down moves one part, not many.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_F10), [this] { focusMainBar(); });
    key(QKeySequence(Qt::Key_F6), [this] { focusNextPart(true); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { focusNextPart(false); });
    for (CommandBars* set : sets)
        if (set) connect(set, &CommandBars::leaveRequested, this, &BarKeyboard::leaveBars);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only widgets of this window outside every bar set are remembered, so Escape never leads
        // back into the bars.
        if (now && now->window() == &m_window && !inBars(now)) m_lastOutside = now;
    });
}

bool BarKeyboard::inBars(const QWidget* widget) const {
    // Walks up the parent chain and stops at the window.
    for (const QWidget* w = widget; w && w != &m_window; w = w->parentWidget())
        if (qobject_cast<const CommandBars*>(w)) return true;
    return false;
}

void BarKeyboard::focusMainBar() {
    // The foremost control, such as Stop during a run, is tried first. If there is none, or it
    // cannot take the focus, the main bar chooses its control.
    if (CommandControl* first = m_foremost ? m_foremost() : nullptr; first && first->takeFocus()) return;
    if (m_mainBar) m_mainBar->focusControl();
}

void BarKeyboard::focusNextPart(bool forward) {
    const std::vector<QWidget*> parts = m_parts ? m_parts() : std::vector<QWidget*>{};
    const int count = static_cast<int>(parts.size());
    if (count == 0) return;
    const QWidget* focus = QApplication::focusWidget();
    // When no part holds the focus, the search starts just outside the list, so forward begins at
    // part 0 and backward at the last part.
    int at = forward ? -1 : count;
    for (int i = 0; i < count; ++i)
        if (parts[size_t(i)] && focus &&
            (parts[size_t(i)] == focus || parts[size_t(i)]->isAncestorOf(focus))) {
            at = i;
            break;
        }
    for (int k = 1; k <= count; ++k) {
        // The double modulo keeps negative indices in range. With count 3, at 0, going back, k = 1
        // gives ((-1) % 3 + 3) % 3 = 2.
        const int i = ((at + (forward ? k : -k)) % count + count) % count;
        // There are at most count tries, and the last one is the current part itself. A single
        // usable part is entered again, and a list with no usable part does nothing.
        if (enter(parts[size_t(i)])) return;
    }
}

void BarKeyboard::leaveBars() {
    QWidget* back = m_lastOutside;
    // By now the remembered widget may be deleted (the QPointer is then null), hidden or disabled.
    // In any of those cases the forward F6 step is used instead.
    if (back && back->isVisible() && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusNextPart(true);
}
