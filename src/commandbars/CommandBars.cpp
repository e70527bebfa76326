/*
 * Implements a widget that stacks its bars' tool bars in rows and fits them to its width. It also
 * keeps the set's context popups and key bindings. m_bars keeps creation order; layoutBars
 * rebuilds m_order, sorted by row and place, and every layout pass walks m_order. placeBars first
 * measures, lowering the line bounds of wrapping bars until the height limit is met, and only then
 * applies geometry. sizeHint, heightForWidth and the docked heights use the same measuring pass,
 * so they agree with what is shown. Lookups search bars before context popups, and drop-downs
 * depth-first.
 */
#include "commandbars/CommandBars.h"

#include "commandbars/CommandBar.h"
#include "commandbars/CommandControl.h"
#include "commandbars/FlowToolBar.h"

#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <algorithm>

namespace {

// Adds each control and then, right after it, the controls of its drop-down (depth-first).
void collect(const CommandBar* list, std::vector<CommandControl*>& out) {
    for (CommandControl* c : list->controls()) {
        out.push_back(c);
        if (c->popup()) collect(c->popup(), out);
    }
}

QKeySequence keySequence(int modifierFlags, int keyCode) {
    Qt::KeyboardModifiers mods;
    // The flags are mapped to Qt modifiers bit by bit, and any other bits are ignored.
    if (modifierFlags & kKeyFlagShift) mods |= Qt::ShiftModifier;
    if (modifierFlags & kKeyFlagControl) mods |= Qt::ControlModifier;
    if (modifierFlags & kKeyFlagAlt) mods |= Qt::AltModifier;
    // Codes 112 to 123 become F1 to F12, so 115 gives Key_F4. Any other code is used unchanged as
    // a Qt key value.
    int key = keyCode >= 112 && keyCode <= 123 ? Qt::Key_F1 + (keyCode - 112) : keyCode;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace

CommandBars::CommandBars(const QString& name, QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<CommandControl*>(); // the events' argument, also across queued connections
    setObjectName(name);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height depends on the width because bars wrap, so layouts ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Every set starts with one untitled bar at row 0, place 0, so bar(1) exists from the start.
    m_bars.push_back(new CommandBar(this, CommandBar::Kind::Bar, QString(), 0, nullptr));
    layoutBars();
}

CommandBars::~CommandBars() {
    // m_order is cleared first so that no layout pass can touch a bar being deleted. Context
    // popups are deleted before the bars.
    m_order.clear();
    std::vector<CommandBar*> lists;
    lists.swap(m_contextMenus);
    lists.insert(lists.end(), m_bars.begin(), m_bars.end());
    m_bars.clear();
    for (CommandBar* b : lists)
        delete b;
}

CommandBar* CommandBars::addBar(const QString& name) {
    int row = 0;
    // The new bar takes the row after the lowest one in use: with bars in rows 0 and 1 it goes to
    // row 2.
    for (CommandBar* b : m_bars)
        row = std::max(row, b->row() + 1);
    auto* bar = new CommandBar(this, CommandBar::Kind::Bar, name, 0, nullptr);
    bar->setPlacement(row, 0);
    // Bars added after setOverflowText get the same text. Bars that existed at the time got it
    // from setOverflowText itself.
    if (!m_overflowText.isEmpty()) bar->toolBar()->setOverflowText(m_overflowText);
    m_bars.push_back(bar);
    layoutBars();
    return bar;
}

CommandBar* CommandBars::bar(int position) const {
    // Counted from 1 in creation order, not in layout order.
    if (position < 1 || position > barCount()) return nullptr;
    return m_bars[size_t(position - 1)];
}

CommandBar* CommandBars::addContextMenu(int id, const QString& caption) {
    auto* popup = new CommandBar(this, CommandBar::Kind::Popup, caption, id, nullptr);
    m_contextMenus.push_back(popup);
    return popup;
}

CommandBar* CommandBars::contextMenu(int id) const {
    // The first popup with the id wins, so a later popup with the same id is never returned here.
    for (CommandBar* p : m_contextMenus)
        if (p->id() == id) return p;
    return nullptr;
}

bool CommandBars::showContextMenu(int id, const QPoint& globalPos) {
    CommandBar* popup = contextMenu(id);
    // Returns false for an unknown id. QMenu::popup shows the menu without waiting for it to
    // close.
    if (!popup || !popup->menu()) return false;
    popup->menu()->popup(globalPos);
    return true;
}

CommandControl* CommandBars::findControl(int id) const {
    // Bars are searched before context popups, so an id used in both returns the bar's control.
    for (CommandBar* b : m_bars)
        if (CommandControl* c = b->findControl(id, true)) return c;
    for (CommandBar* p : m_contextMenus)
        if (CommandControl* c = p->findControl(id, true)) return c;
    return nullptr;
}

std::vector<CommandControl*> CommandBars::allControls() const {
    std::vector<CommandControl*> out;
    for (CommandBar* b : m_bars)
        collect(b, out);
    for (CommandBar* p : m_contextMenus)
        collect(p, out);
    return out;
}

void CommandBars::attachImageList(CommandIconLookup lookup) {
    m_iconLookup = std::move(lookup);
    // Every existing control refreshes its icon, so controls added before the lookup was attached
    // get theirs too.
    for (CommandControl* c : allControls())
        c->refreshIcon();
}

QIcon CommandBars::iconFor(int iconId) const {
    // -1 and kNoIcon both mean no icon, and with no lookup attached every icon is empty.
    if (iconId == -1 || iconId == kNoIcon || !m_iconLookup) return QIcon();
    return m_iconLookup(iconId);
}

void CommandBars::setIconSize(int width, int height) {
    // Only existing bars are updated here. Later bars read iconSize() in the CommandBar
    // constructor.
    m_iconSize = QSize(width, height);
    for (CommandBar* b : m_bars)
        if (b->toolBar()) b->toolBar()->setIconSize(m_iconSize);
}

void CommandBars::setTextBelowIcons(bool on) {
    for (CommandBar* b : m_bars)
        b->setTextBelowIcons(on);
}

void CommandBars::layoutBars() {
    m_order = m_bars;
    // stable_sort keeps creation order among bars with the same row and place.
    std::stable_sort(m_order.begin(), m_order.end(), [](const CommandBar* a, const CommandBar* b) {
        return a->row() != b->row() ? a->row() < b->row() : a->position() < b->position();
    });
    // Rows are renumbered from 0 and places within a row from 0, so saved values stay small.
    int rowIndex = -1, lastRow = 0, place = 0;
    for (CommandBar* b : m_order) {
        if (rowIndex < 0 || b->row() != lastRow) {
            lastRow = b->row();
            ++rowIndex;
            place = 0;
        }
        b->setPlacement(rowIndex, place++);
        // Hidden bars have their tool bars hidden here, and placeBars skips them.
        b->toolBar()->setHidden(!b->isVisible());
    }
    placeBars(width(), true);
}

int CommandBars::placeBars(int width, bool apply) const {
    std::vector<int> bounds(m_order.size()), lines;
    // Wrapping bars may use up to the line limit; all others get one line.
    for (size_t i = 0; i < m_order.size(); ++i)
        bounds[i] = m_order[i]->wraps() ? m_lineLimit : 1;
    int height = placeBars(width, bounds, false, &lines);
    // Lines are taken away one at a time until the bars fit or no bar has more than one line. In
    // the second case the height may still exceed the limit.
    while (m_heightLimit > 0 && height > m_heightLimit) {
        // The bar with the most lines gives one up (the lower one of two alike).
        size_t most = bounds.size();
        // With lines {3, 3} the second bar's bound becomes 2. If the height is still too great,
        // the next pass sees {3, 2} and sets the first bar's bound to 2.
        for (size_t i = 0; i < bounds.size(); ++i)
            if (lines[i] > 1 && (most == bounds.size() || lines[i] >= lines[most])) most = i;
        if (most == bounds.size()) break;
        // The bound comes from the lines actually used, so a bar using fewer lines than its bound
        // allows still gives up a real line.
        bounds[most] = lines[most] - 1;
        height = placeBars(width, bounds, false, &lines);
    }
    // Geometry is applied only once, with the final bounds.
    if (apply) placeBars(width, bounds, true, nullptr);
    return height;
}

int CommandBars::placeBars(int width, const std::vector<int>& bounds, bool apply,
                           std::vector<int>* lines) const {
    // Each row starts a new line. A bar that does not fit beside the bars before it in its row
    // goes to the next line; a bar wider than the whole set takes the whole width and wraps its
    // own controls.
    if (lines) lines->assign(m_order.size(), 0);
    // row starts at -1, so the first visible bar opens a line at y = 0.
    int y = 0, x = 0, lineHeight = 0, row = -1;
    bool lineEmpty = true;
    auto newLine = [&] {
        y += lineHeight;
        x = lineHeight = 0;
        lineEmpty = true;
    };
    for (size_t i = 0; i < m_order.size(); ++i) {
        const CommandBar* b = m_order[i];
        if (!b->isVisible()) continue;
        FlowToolBar* bar = b->toolBar();
        if (b->row() != row) {
            newLine();
            row = b->row();
        }
        // A bar gets its preferred width, but never more than the set's width. A negative width
        // counts as 0.
        const int w = std::min(bar->sizeHint().width(), std::max(width, 0));
        // With width 500 and two bars of 300 and 250 in one row, the second bar starts a new line
        // below the first.
        if (!lineEmpty && x + w > width) newLine();
        // The height is measured at the width the bar actually gets, within its line bound.
        const int h = bar->heightForWidth(w, bounds[i]);
        if (lines) (*lines)[i] = bar->lineCount(w, bounds[i]);
        if (apply) {
            bar->setMaxLines(bounds[i]);
            bar->setGeometry(x, y, w, h);
        }
        x += w;
        lineHeight = std::max(lineHeight, h);
        lineEmpty = false;
    }
    // The total height is the top of the last line plus the height of its tallest bar.
    return y + lineHeight;
}

QSize CommandBars::sizeHint() const {
    // The width is that of the widest row with every bar at its preferred width: rows of 100 + 200
    // and of 250 give 300.
    int width = 0, rowWidth = 0, row = -1;
    for (const CommandBar* b : m_order) {
        if (!b->isVisible()) continue;
        if (b->row() != row) rowWidth = 0, row = b->row();
        rowWidth += b->toolBar()->sizeHint().width();
        width = std::max(width, rowWidth);
    }
    return {width, placeBars(width, false)};
}

QSize CommandBars::minimumSizeHint() const {
    // The width is the largest minimum width of any shown bar, and the height is laid out at that
    // width.
    int width = 0;
    for (const CommandBar* b : m_order)
        if (b->isVisible()) width = std::max(width, b->toolBar()->minimumSizeHint().width());
    return {width, placeBars(width, false)};
}

int CommandBars::heightForWidth(int width) const {
    return placeBars(width, false);
}

bool CommandBars::event(QEvent* event) {
    // A bar changed the room it needs: the set's height and the bars' places follow.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeBars(width(), true);
    }
    return QWidget::event(event);
}

void CommandBars::recalcLayout() {
    layoutBars();
    updateGeometry();
    emit resized();
}

int CommandBars::dockedHeight() const {
    // Before the set has a width, the width from sizeHint is used.
    return dockedHeight(width() > 0 ? width() : sizeHint().width());
}

int CommandBars::dockedHeight(int width) const {
    return placeBars(width, false);
}

int CommandBars::minimumDockedHeight(int width) const {
    // Every bar is held to one line, ignoring the line and height limits.
    return placeBars(width, std::vector<int>(m_order.size(), 1), false, nullptr);
}

void CommandBars::setLineLimit(int lines) {
    lines = std::max(lines, 0);
    if (lines == m_lineLimit) return;
    m_lineLimit = lines;
    updateGeometry();
    placeBars(width(), true);
}

void CommandBars::setHeightLimit(int pixels) {
    // Negative values are stored as 0, and 0 turns the height limit off, because placeBars
    // enforces only a positive limit.
    pixels = std::max(pixels, 0);
    if (pixels == m_heightLimit) return;
    m_heightLimit = pixels;
    updateGeometry();
    placeBars(width(), true);
}

void CommandBars::setOverflowText(const QString& text) {
    m_overflowText = text;
    for (CommandBar* b : m_bars)
        if (b->toolBar()) b->toolBar()->setOverflowText(text);
}

bool CommandBars::focusControl() {
    if (!isVisible()) return false;
    for (CommandBar* b : m_order)
        if (b->isVisible() && b->toolBar()->focusControl()) return true;
    return false;
}

void CommandBars::addKeyBinding(int modifierFlags, int keyCode, int id) {
    m_keyBindings.push_back({modifierFlags, keyCode, id});
    auto* shortcut = new QShortcut(keySequence(modifierFlags, keyCode), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, id] {
        // The id is looked up at each press, so the control may be added after its binding. A
        // missing or disabled control makes the key do nothing.
        CommandControl* c = findControl(id);
        if (c && c->isEnabled()) c->execute();
    });
}

void CommandBars::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The height can change with the width, so every resize places the bars again and announces
    // it.
    placeBars(width(), true);
    emit resized();
}

void CommandBars::contextMenuEvent(QContextMenuEvent* event) {
    // Lets the user show and hide the bars of a set with more than one; the last shown bar stays.
    if (m_bars.size() < 2) {
        // A set with a single bar keeps the default context-menu handling.
        QWidget::contextMenuEvent(event);
        return;
    }
    int shown = 0;
    for (CommandBar* b : m_bars)
        shown += b->isVisible() ? 1 : 0;
    QMenu menu(this);
    for (size_t i = 0; i < m_bars.size(); ++i) {
        CommandBar* b = m_bars[i];
        // A bar is offered by the name it has for the user where it has one.
        QString name = b->toolBar()->accessibleName();
        if (name.isEmpty()) name = b->title().isEmpty() ? QString::number(i + 1) : b->title();
        QAction* a = menu.addAction(name);
        a->setCheckable(true);
        a->setChecked(b->isVisible());
        // The only shown bar cannot be unchecked, so at least one bar always stays visible.
        a->setEnabled(!(b->isVisible() && shown == 1));
        // Goes through CommandBar::setVisible, which calls recalcLayout.
        connect(a, &QAction::triggered, this, [b] { b->setVisible(!b->isVisible()); });
    }
    // exec blocks until the menu closes, and the local menu and its actions are deleted on return.
    menu.exec(event->globalPos());
}
