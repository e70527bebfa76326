/*
 * Lays out a bar's actions as controls that wrap onto several lines, and sends the controls that
 * do not fit to an overflow menu. Each action becomes an Item: a button made here, a separator, or
 * a widget action's widget. plan() computes placements from a width and a line bound without
 * touching any widget, and apply() moves, shows and hides the widgets; each resize, action event
 * and layout request goes through plan and then apply. The overflow menu is refilled from a fresh
 * plan each time it opens, lends widget-action widgets to itself, and gives them back after it
 * closes. Keyboard handling watches controls through an event filter, maps widgets to stops (the
 * items in order, then the overflow button) and keeps one button as the bar's Tab stop.
 */
#include "commandbars/FlowToolBar.h"

#include "commandbars/BarButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

namespace {

// The line between two groups of controls, drawn as the style draws a tool bar's separator.
class BarSeparator : public QWidget {
public:
    explicit BarSeparator(QWidget* parent) : QWidget(parent) {}

    // The width is the style's separator extent, at least 2 pixels; the height of 16 is only a
    // hint, since plan() stretches a separator to its line's height.
    QSize sizeHint() const override {
        const int extent = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this);
        return {std::max(extent, 2), 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        // State_Horizontal tells the style that the bar runs horizontally, which every line of
        // this bar does.
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }
};

// What assistive technology sees of a bar: a tool bar, named by its caption (the bar's title),
// or by an accessible name the program gave it.
class BarAccessible : public QAccessibleWidget {
public:
    explicit BarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

    // Only the name is changed, and a set accessible name wins: a bar titled "Format" with no
    // accessible name is announced as "Format".
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? widget()->windowTitle() : name;
    }
};

// Qt asks each installed factory for an interface by class name; this one answers only for
// FlowToolBar widgets and returns nullptr otherwise, so the default interfaces still apply.
QAccessibleInterface* barAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("FlowToolBar") && object && object->isWidgetType())
        return new BarAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

FlowToolBar::FlowToolBar(const QString& title, QWidget* parent) : QWidget(parent) {
    // The factory is installed once per process, on the first bar built, through a function-local
    // static initialised by a lambda.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(barAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setWindowTitle(title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a parent layout ask heightForWidth(), which answers with the height
    // the wrapped lines take at that width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_overflowMenu = new QMenu(this);
    // The menu is filled only as it opens, from a plan at the current width, so its entries match
    // what is hidden right then.
    connect(m_overflowMenu, &QMenu::aboutToShow, this, &FlowToolBar::fillOverflowMenu);
    // The lent widgets come back once the menu has closed, not while it is still closing.
    connect(m_overflowMenu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &FlowToolBar::takeBackWidgets); });
    // The overflow button is a child but not an Item; it is watched so its keys and focus reach
    // eventFilter, and stays hidden until a plan gives it a rect.
    m_overflowButton = new BarButton(this);
    m_overflowButton->setObjectName(QStringLiteral("overflow"));
    watch(m_overflowButton);
    m_overflowButton->setIcon(
        style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, this));
    m_overflowButton->hide();
    connect(m_overflowButton, &QToolButton::clicked, this, &FlowToolBar::showOverflowMenu);
}

FlowToolBar::~FlowToolBar() {
    // A widget lent to the menu goes back to its action (which deletes it) before the menu, a
    // child, is destroyed with it.
    for (const Item& item : m_items)
        if (item.lent) m_overflowMenu->removeAction(item.action);
}

QWidget* FlowToolBar::widgetForAction(QAction* action) const {
    for (const Item& item : m_items)
        if (item.action == action) return item.widget;
    return nullptr;
}

// Borrowed widgets keep their own icon size; only buttons made by addItem follow it, and the
// layout is redone at once for the new sizes.
void FlowToolBar::setIconSize(const QSize& size) {
    m_iconSize = size;
    for (const Item& item : m_items)
        if (auto* button = qobject_cast<QToolButton*>(item.widget); button && !item.borrowed)
            button->setIconSize(size);
    relayout();
}

// As with setIconSize, a QToolButton that came from a widget action is left alone.
void FlowToolBar::setToolButtonStyle(Qt::ToolButtonStyle style) {
    m_style = style;
    for (const Item& item : m_items)
        if (auto* button = qobject_cast<QToolButton*>(item.widget); button && !item.borrowed)
            button->setToolButtonStyle(style);
    relayout();
}

void FlowToolBar::setMaxLines(int lines) {
    // Negative bounds clamp to 0 (no bound), and an unchanged bound returns without replanning.
    lines = std::max(lines, 0);
    if (lines == m_maxLines) return;
    m_maxLines = lines;
    // The set that bounds the lines gives the bar its new height right after.
    apply(plan(width(), m_maxLines));
}

// One string serves three places: the button's accessible name and tooltip, and the menu's title.
void FlowToolBar::setOverflowText(const QString& text) {
    m_overflowButton->setAccessibleName(text);
    m_overflowButton->setToolTip(text);
    m_overflowMenu->setTitle(text);
}

void FlowToolBar::actionEvent(QActionEvent* event) {
    QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded:
        addItem(action, event->before());
        break;
    case QEvent::ActionRemoved:
        removeItem(action);
        break;
    default: // ActionChanged: a shown or hidden action takes or gives room
        break;
    }
    // Every action event ends in relayout, ActionChanged included, since a caption, icon or
    // visibility change alters the sizes or the shown set.
    relayout();
}

// Chooses the widget for the action: a separator made here, the widget a QWidgetAction hands out
// (borrowed), or else a BarButton made here. A widget action whose requestWidget gives nullptr
// falls through to a plain button.
void FlowToolBar::addItem(QAction* action, QAction* before) {
    Item item;
    item.action = action;
    if (action->isSeparator()) {
        item.separator = true;
        item.widget = new BarSeparator(this);
    } else if (auto* widgetAction = qobject_cast<QWidgetAction*>(action)) {
        item.widget = widgetAction->requestWidget(this);
        item.borrowed = true;
    }
    if (item.widget) {
        watch(item.widget);
        // Direct children are watched too, so keys and focus inside a composite control reach
        // eventFilter; children added later are caught there on ChildAdded.
        for (QWidget* child : item.widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            watch(child);
    } else {
        auto* button = new BarButton(this);
        watch(button);
        button->setIconSize(m_iconSize);
        button->setToolButtonStyle(m_style);
        button->setDefaultAction(action);
        if (action->menu()) button->setPopupMode(QToolButton::MenuButtonPopup);
        item.widget = button;
        item.borrowed = false;
    }
    item.widget->hide(); // shown where the lines place it
    // Inserted before the item of `before`; a null or unknown `before` matches no item, so the new
    // item goes at the end, keeping the order of the actions.
    auto at = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.action == before; });
    m_items.insert(at, item);
}

// Undoes addItem by ownership: a lent widget returns through the menu, a borrowed one through
// releaseWidget, and buttons and separators made here are deleted. An unknown action is ignored.
void FlowToolBar::removeItem(QAction* action) {
    auto at = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.action == action; });
    if (at == m_items.end()) return;
    const Item item = *at;
    m_items.erase(at);
    if (item.lent) {
        m_overflowMenu->removeAction(action); // the menu gives the widget back to its action
    } else if (item.borrowed) {
        // The widget may be gone already (a widget action deletes it before it leaves the bar):
        // it is not touched. Its events no longer concern this bar.
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(item.action))
            widgetAction->releaseWidget(item.widget);
    } else {
        delete item.widget;
    }
}

void FlowToolBar::relayout() {
    // updateGeometry first, so the parent layout asks for a new size and height; then the current
    // width is planned and applied at once.
    updateGeometry();
    apply(plan(width(), m_maxLines));
}

bool FlowToolBar::event(QEvent* event) {
    // A control changed its size (a caption, a font, an icon size): the lines are made anew.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

void FlowToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Each resize replans at the new width; the height the layout grants comes from
    // heightForWidth, which runs the same plan.
    apply(plan(width(), m_maxLines));
}

// The inset from each edge of the bar to its controls: the style's item margin plus its frame
// width.
int FlowToolBar::margin() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
           style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
}

int FlowToolBar::spacing() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
}

QSize FlowToolBar::itemSize(const Item& item) const {
    const QWidget* w = item.widget;
    // A lent item has no widget here, so the size recorded when it was lent is used, which keeps
    // the lines steady while the menu is open.
    if (!w) return item.lentSize;
    // The hint is raised to the minimum hint and the minimum size, capped by the maximum size, and
    // never negative.
    QSize s = w->sizeHint().expandedTo(w->minimumSizeHint());
    s = s.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    return s.expandedTo(QSize(0, 0));
}

QSize FlowToolBar::overflowButtonSize() const {
    return m_overflowButton->sizeHint();
}

// Reads items and style metrics but changes no widget, so heightForWidth, lineCount and the menu
// can call it at any width. It gathers the shown entries, breaks them into lines greedily, trims
// to the bound and places the rects.
FlowToolBar::Plan FlowToolBar::plan(int width, int maxLines) const {
    const int m = margin(), gap = spacing();
    // The x the controls must not pass: a width of 300 with a margin of 4 gives 296.
    const int right = std::max(width, 0) - m;

    // The shown controls, each with the separator before it (-1: none). A separator stands only
    // between two controls of a line: never first, never two in a row, never last.
    struct Entry {
        int item;
        int separator;
        QSize size;
        int separatorWidth;
    };
    std::vector<Entry> entries;
    int pendingSeparator = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (!item.action->isVisible()) continue;
        if (item.separator) {
            // A separator is held pending and attached to the next shown control, so one before
            // the first control or at the end is dropped, and in a run only the last counts.
            if (!entries.empty()) pendingSeparator = int(i);
            continue;
        }
        const int separatorWidth =
            pendingSeparator >= 0 ? itemSize(m_items[size_t(pendingSeparator)]).width() : 0;
        entries.push_back({int(i), pendingSeparator, itemSize(item), separatorWidth});
        pendingSeparator = -1;
    }
    // The room an entry takes after the one before it on its line.
    auto advance = [&](size_t k, size_t lineBegin) {
        const Entry& e = entries[k];
        // A separator counts only after the first entry of a line: a 24-pixel button after a
        // 6-pixel separator with gap 2 advances 6 + 2 + 24 = 32.
        const int separator = k > lineBegin && e.separator >= 0 ? e.separatorWidth + gap : 0;
        return separator + e.size.width();
    };

    // Lines as runs [begin, end) of entries.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t begin = 0;
    int x = m;
    for (size_t k = 0; k < entries.size(); ++k) {
        // The first entry of a line always stays, so a control wider than the bar takes a line of
        // its own and is cut. With m 4, gap 2, right 96 and 30-pixel buttons, x runs 4, 36, 68,
        // and the third wraps since 68 + 30 = 98 > 96.
        if (k > begin && x + advance(k, begin) > right) {
            lines.push_back({begin, k});
            begin = k;
            x = m;
        }
        x += advance(k, begin) + gap;
    }
    if (begin < entries.size()) lines.push_back({begin, entries.size()});

    // Beyond the bound the last line gives room to the overflow button; what does not fit before
    // it, from there on, overflows.
    Plan p;
    // Overflow happens only when a bound is set and exceeded; the lines past it are dropped and
    // the last kept line is refilled against a limit that leaves room for the button and a gap.
    const bool overflow = maxLines > 0 && int(lines.size()) > maxLines;
    const QSize button = overflow ? overflowButtonSize() : QSize();
    size_t shownEnd = entries.size();
    if (overflow) {
        lines.resize(size_t(maxLines));
        const size_t lastBegin = lines.back().first;
        const int limit = right - button.width() - gap;
        size_t k = lastBegin;
        x = m;
        // Here the first entry is not forced in: if even it does not fit before the button, the
        // last line holds only the button.
        for (; k < entries.size(); ++k) {
            if (x + advance(k, lastBegin) > limit) break;
            x += advance(k, lastBegin) + gap;
        }
        lines.back().second = k;
        // From here to the end of the entries everything overflows, including the entries of the
        // dropped lines.
        shownEnd = k;
    }

    int y = m;
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto [from, to] = lines[li];
        const bool last = overflow && li + 1 == lines.size();
        // A line is as tall as its tallest control, or as the overflow button on the last line
        // when that is taller.
        int lineHeight = last ? button.height() : 0;
        for (size_t k = from; k < to; ++k)
            lineHeight = std::max(lineHeight, entries[k].size.height());
        x = m;
        for (size_t k = from; k < to; ++k) {
            const Entry& e = entries[k];
            if (k > from && e.separator >= 0) {
                // As high as its line.
                p.placed.push_back({e.separator, QRect(x, y, e.separatorWidth, lineHeight)});
                x += e.separatorWidth + gap;
            }
            // Centred in the line.
            p.placed.push_back({e.item, QRect(QPoint(x, y + (lineHeight - e.size.height()) / 2), e.size)});
            x += e.size.width() + gap;
        }
        // The button is right-aligned at `right`, but never starts left of the margin when the bar
        // is narrower than the button.
        if (last) p.button = QRect(std::max(right - button.width(), m), y, button.width(), lineHeight);
        y += lineHeight;
    }
    for (size_t k = shownEnd; k < entries.size(); ++k) {
        // Separators stay between overflowing controls, never before the first, so the menu keeps
        // the bar's groups.
        if (k > shownEnd && entries[k].separator >= 0) p.overflow.push_back(entries[k].separator);
        p.overflow.push_back(entries[k].item);
    }
    p.lines = int(lines.size());
    // Two 24-pixel lines with a margin of 4 give 4 + 48 + 4 = 56; a bar with no shown control has
    // height 0.
    p.height = lines.empty() ? 0 : y + m;
    return p;
}

// Shows each placed widget at its rect and hides all the others, so invisible actions and items on
// dropped or overflowing lines vanish; lent items have no widget and are skipped both ways.
void FlowToolBar::apply(const Plan& p) {
    std::vector<bool> placed(m_items.size(), false);
    for (const Placement& at : p.placed) {
        QWidget* w = m_items[size_t(at.item)].widget;
        if (!w) continue; // lent to the open menu
        w->setGeometry(at.rect);
        w->show();
        placed[size_t(at.item)] = true;
    }
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!placed[i] && m_items[i].widget) m_items[i].widget->hide();
    if (p.button.isEmpty()) {
        m_overflowButton->hide();
    } else {
        m_overflowButton->setGeometry(p.button);
        m_overflowButton->show();
        // The button goes on top of a cut control that may reach under it.
        m_overflowButton->raise();
    }
    // What is shown has changed, so the choice of Tab stop is made again.
    updateTabStop();
}

int FlowToolBar::heightForWidth(int width) const {
    return plan(width, m_maxLines).height;
}

// Lets a caller ask what height another bound would give without changing m_maxLines.
int FlowToolBar::heightForWidth(int width, int maxLines) const {
    return plan(width, maxLines).height;
}

int FlowToolBar::lineCount(int width) const {
    return plan(width, m_maxLines).lines;
}

int FlowToolBar::lineCount(int width, int maxLines) const {
    return plan(width, maxLines).lines;
}

// All visible actions side by side, separators counted at their own width; with none shown, the
// width is the two margins and the height 0.
QSize FlowToolBar::sizeHint() const {
    const int m = margin(), gap = spacing();
    int width = 0, height = 0, shown = 0;
    for (const Item& item : m_items) {
        if (!item.action->isVisible()) continue;
        const QSize s = itemSize(item);
        width += s.width();
        height = std::max(height, s.height());
        ++shown;
    }
    if (shown == 0) return {2 * m, 0};
    return {width + (shown - 1) * gap + 2 * m, height + 2 * m};
}

// Separators are left out: the widest visible control plus margins, with height 0 when no control
// is shown.
QSize FlowToolBar::minimumSizeHint() const {
    const int m = margin();
    int width = 0, height = 0;
    for (const Item& item : m_items) {
        if (!item.action->isVisible() || item.separator) continue;
        const QSize s = itemSize(item);
        width = std::max(width, s.width());
        height = std::max(height, s.height());
    }
    return {width + 2 * m, height == 0 ? 0 : height + 2 * m};
}

std::vector<QAction*> FlowToolBar::overflowActions() const {
    std::vector<QAction*> actions;
    // Planned at the current width, so the result reflects the layout at the moment of the call.
    for (int i : plan(width(), m_maxLines).overflow)
        if (!m_items[size_t(i)].separator) actions.push_back(m_items[size_t(i)].action);
    return actions;
}

bool FlowToolBar::showOverflowMenu() {
    if (plan(width(), m_maxLines).overflow.empty()) return false;
    // With the button hidden, the menu opens below the bar's bottom left corner instead.
    const QRect button = m_overflowButton->isVisible() ? m_overflowButton->geometry() : rect();
    m_overflowMenu->popup(mapToGlobal(button.bottomLeft()));
    return true;
}

// Starts clean: lent widgets come back first, then the old entries and the split buttons' submenus
// go. A QPointer gives null for a submenu already gone, and deleting null does nothing.
void FlowToolBar::fillOverflowMenu() {
    takeBackWidgets();
    m_overflowMenu->clear();
    for (const QPointer<QMenu>& sub : m_subMenus)
        delete sub.data();
    m_subMenus.clear();

    // Planned before lending, while each item still has its widget; lending then nulls the widget
    // and records lentSize.
    const std::vector<int> overflow = plan(width(), m_maxLines).overflow;
    for (int i : overflow) {
        Item& item = m_items[size_t(i)];
        QAction* action = item.action;
        if (item.separator) {
            m_overflowMenu->addSeparator();
        } else if (auto* widgetAction = qobject_cast<QWidgetAction*>(action); widgetAction && item.borrowed) {
            // The edit box, label or hosted control itself: its text, focus and events stay its own.
            item.lentSize = itemSize(item);
            widgetAction->releaseWidget(item.widget);
            item.widget = nullptr;
            item.lent = true;
            m_overflowMenu->addAction(widgetAction);
        } else if (action->menu()) {
            // A split button: its own command first, then its drop-down's entries.
            QMenu* sub = m_overflowMenu->addMenu(action->icon(), action->text());
            sub->setEnabled(action->isEnabled());
            QAction* own = sub->addAction(action->icon(), action->text());
            // The copy in the submenu triggers the bar's own action, so the command runs just as
            // from the button.
            connect(own, &QAction::triggered, action, [action] { action->trigger(); });
            sub->addSeparator();
            // The drop-down's actions themselves are added, so checks and commands are shared with
            // the button's menu.
            sub->addActions(action->menu()->actions());
            m_subMenus.emplace_back(sub);
        } else {
            m_overflowMenu->addAction(action); // the same action: caption, icon, mark, command
        }
    }
}

// Runs before each fill and, through a zero-delay timer, after the menu hides. Each lent action
// leaves the menu, its widget is requested again and stays hidden until apply places it; one
// relayout follows if anything came back.
void FlowToolBar::takeBackWidgets() {
    bool any = false;
    for (Item& item : m_items) {
        if (!item.lent) continue;
        auto* widgetAction = qobject_cast<QWidgetAction*>(item.action);
        m_overflowMenu->removeAction(widgetAction); // releases the widget
        item.widget = widgetAction->requestWidget(this);
        item.lent = false;
        if (item.widget) item.widget->hide();
        any = true;
    }
    if (any) relayout();
}

// ---- keys -------------------------------------------------------------------------------------

void FlowToolBar::watch(QWidget* target) {
    target->installEventFilter(this);
}

// Stops 0 to size-1 are items, and stop size is the overflow button. A borrowed widget that takes
// no Tab focus is searched for a descendant that does, such as an edit box in a container.
QWidget* FlowToolBar::focusTarget(std::size_t stop) const {
    if (stop == m_items.size()) return m_overflowButton;
    if (stop > m_items.size()) return nullptr;
    const Item& item = m_items[stop];
    if (item.separator || !item.widget) return nullptr;
    if (!item.borrowed || (item.widget->focusPolicy() & Qt::TabFocus)) return item.widget;
    // A hosted control sits in a container of its own.
    for (QWidget* w : item.widget->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus) return w;
    return nullptr;
}

// Usable: a target exists, is enabled, would be visible if the bar were, and its action is
// visible; the overflow button has no action to check.
bool FlowToolBar::usable(std::size_t stop) const {
    const QWidget* target = focusTarget(stop);
    return target && target->isEnabled() && target->isVisibleTo(this) &&
           (stop == m_items.size() || m_items[stop].action->isVisible());
}

// A widget inside a target counts as that stop, so focus in an editable combo box's line edit maps
// to the combo's stop.
int FlowToolBar::stopOf(const QWidget* widget) const {
    if (!widget) return -1;
    for (std::size_t stop = 0; stop <= m_items.size(); ++stop) {
        const QWidget* target = focusTarget(stop);
        if (target && (target == widget || target->isAncestorOf(widget))) return int(stop);
    }
    return -1;
}

bool FlowToolBar::focusStop(std::size_t stop) {
    QWidget* target = focusTarget(stop);
    if (!target) return false;
    target->setFocus(Qt::TabFocusReason);
    return true;
}

bool FlowToolBar::moveFocus(int from, int step, int group) {
    // Wraps modulo the stop count and tries every stop once, `from` last. With 3 items there are 4
    // stops; from 0 with step -1 the order is 3, 2, 1, 0. With a group, the overflow button and
    // other groups are skipped.
    const int stops = int(m_items.size()) + 1;
    for (int k = 1; k <= stops; ++k) {
        const int stop = ((from + step * k) % stops + stops) % stops;
        if (group != 0 && (stop == stops - 1 || barRadioGroup(m_items[size_t(stop)].action) != group))
            continue;
        if (usable(size_t(stop))) return focusStop(size_t(stop));
    }
    return false;
}

bool FlowToolBar::focusControl() {
    if (!isVisible()) return false;
    const int current = stopOf(m_current);
    // The last focused control is used again while it is usable; otherwise the first usable stop
    // from the start.
    if (current >= 0 && usable(size_t(current))) return focusStop(size_t(current));
    return moveFocus(-1, 1);
}

void FlowToolBar::updateTabStop() {
    // Buttons are ours: one of them is the bar's stop. Edit boxes and hosted controls keep theirs.
    const int current = stopOf(m_current);
    auto isButton = [this](std::size_t stop) {
        return stop == m_items.size() || (stop < m_items.size() && !m_items[stop].borrowed &&
                                          !m_items[stop].separator && m_items[stop].widget);
    };
    // The current control becomes the remembered stop only when it is a usable button; focus in an
    // edit box leaves the remembered button as it is.
    if (current >= 0 && isButton(size_t(current)) && usable(size_t(current))) m_tabStop = m_current;
    const int kept = stopOf(m_tabStop);
    int chosen = kept >= 0 && isButton(size_t(kept)) && usable(size_t(kept)) ? kept : -1;
    for (std::size_t stop = 0; chosen < 0 && stop <= m_items.size(); ++stop)
        if (isButton(stop) && usable(stop)) chosen = int(stop);
    // Every button but the chosen one leaves the Tab chain; with no usable button, all of them get
    // NoFocus.
    for (std::size_t stop = 0; stop <= m_items.size(); ++stop)
        if (isButton(stop))
            focusTarget(stop)->setFocusPolicy(int(stop) == chosen ? Qt::TabFocus : Qt::NoFocus);
}

bool FlowToolBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // A control hosted after its container was added to the bar.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        const bool container =
            std::any_of(m_items.begin(), m_items.end(), [&](const Item& i) { return i.widget == watched; });
        if (container && child->isWidgetType()) watch(static_cast<QWidget*>(child));
        break;
    }
    case QEvent::FocusIn:
        // Focus entering any watched widget of a stop records that stop's target as current.
        if (auto* w = qobject_cast<QWidget*>(watched); w && stopOf(w) >= 0) {
            m_current = focusTarget(size_t(stopOf(w)));
            updateTabStop();
        }
        break;
    case QEvent::KeyPress:
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            const int stop = stopOf(w);
            // Handled keys are consumed here; all others go on to the watched widget.
            if (stop >= 0 && handleKey(focusTarget(size_t(stop)), stop, static_cast<QKeyEvent*>(event)))
                return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool FlowToolBar::handleKey(QWidget* target, int stop, QKeyEvent* key) {
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Any modifier, other than Alt with Down, leaves the key to the control.
    if (mods != Qt::NoModifier && !(mods == Qt::AltModifier && key->key() == Qt::Key_Down)) return false;
    auto* combo = qobject_cast<QComboBox*>(target);
    QLineEdit* text = qobject_cast<QLineEdit*>(target);
    // An editable combo box is treated as its line edit for the arrow and Home/End rules.
    if (combo && combo->isEditable()) text = combo->lineEdit();
    auto* button = qobject_cast<QAbstractButton*>(target);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int stops = int(m_items.size()) + 1;

    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool forward = (key->key() == Qt::Key_Right) != rightToLeft;
        // An edit box keeps the arrows for its text until its cursor stands at an end.
        if (text && (text->hasSelectedText() ||
                     (forward ? text->cursorPosition() < text->text().size() : text->cursorPosition() > 0)))
            return false;
        moveFocus(stop, forward ? 1 : -1);
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        if (text) return false;
        // Starting outside the stops (-1, or stops) makes moveFocus land on the first or the last
        // usable stop.
        key->key() == Qt::Key_Home ? moveFocus(-1, 1) : moveFocus(stops, -1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!button) return false; // a box's own list
        // The overflow button has no action, so it belongs to no group.
        const int group = stop < stops - 1 ? barRadioGroup(m_items[size_t(stop)].action) : 0;
        // Without a group, or with Alt, Down opens the overflow menu or a split button's
        // drop-down, and Up does nothing.
        if (group != 0 && mods == Qt::NoModifier) {
            moveFocus(stop, key->key() == Qt::Key_Down ? 1 : -1, group);
        } else if (key->key() == Qt::Key_Down) {
            if (target == m_overflowButton)
                showOverflowMenu();
            else if (auto* tool = qobject_cast<QToolButton*>(target);
                     tool && tool->defaultAction() && tool->defaultAction()->menu())
                tool->showMenu();
        }
        return true; // a plain button would otherwise hand the focus out of the bar
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only buttons are pressed; Enter in an edit box stays with the box.
        if (!button) return false;
        button->click();
        return true;
    case Qt::Key_Escape:
        emit leaveRequested();
        return true;
    default:
        return false;
    }
}

bool FlowToolBar::focusNextPrevChild(bool next) {
    // The control with the focus was just disabled or hidden: its neighbour in the bar takes the
    // focus rather than some other part of the window.
    const int stop = stopOf(QApplication::focusWidget());
    // Applies only when the focused control is in the bar and no longer usable; otherwise the
    // window's usual Tab order is followed.
    if (stop >= 0 && !usable(size_t(stop)) && moveFocus(stop, next ? 1 : -1)) return true;
    return QWidget::focusNextPrevChild(next);
}
