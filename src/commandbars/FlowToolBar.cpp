#include "commandbars/FlowToolBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

namespace {

// The line between two groups of controls, drawn as the style draws a tool bar's separator.
class BarSeparator : public QWidget {
public:
    explicit BarSeparator(QWidget* parent) : QWidget(parent) {}

    QSize sizeHint() const override {
        const int extent = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this);
        return {std::max(extent, 2), 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }
};

// What assistive technology sees of a bar: a tool bar, named by its caption (the bar's title),
// or by an accessible name the program gave it.
class BarAccessible : public QAccessibleWidget {
public:
    explicit BarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? widget()->windowTitle() : name;
    }
};

QAccessibleInterface* barAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("FlowToolBar") && object && object->isWidgetType())
        return new BarAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

FlowToolBar::FlowToolBar(const QString& title, QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(barAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setWindowTitle(title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QWidget* FlowToolBar::widgetForAction(QAction* action) const {
    for (const Item& item : m_items)
        if (item.action == action) return item.widget;
    return nullptr;
}

void FlowToolBar::setIconSize(const QSize& size) {
    m_iconSize = size;
    for (const Item& item : m_items)
        if (auto* button = qobject_cast<QToolButton*>(item.widget); button && !item.borrowed)
            button->setIconSize(size);
    relayout();
}

void FlowToolBar::setToolButtonStyle(Qt::ToolButtonStyle style) {
    m_style = style;
    for (const Item& item : m_items)
        if (auto* button = qobject_cast<QToolButton*>(item.widget); button && !item.borrowed)
            button->setToolButtonStyle(style);
    relayout();
}

void FlowToolBar::actionEvent(QActionEvent* event) {
    QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded:
        addItem(action, event->before());
        break;
    case QEvent::ActionChanged:
        for (const Item& item : m_items)
            if (item.action == action && item.widget) item.widget->setVisible(action->isVisible());
        break;
    case QEvent::ActionRemoved:
        removeItem(action);
        break;
    default:
        break;
    }
    relayout();
}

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
    if (!item.widget) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(m_iconSize);
        button->setToolButtonStyle(m_style);
        button->setDefaultAction(action);
        if (action->menu()) button->setPopupMode(QToolButton::MenuButtonPopup);
        item.widget = button;
        item.borrowed = false;
    }
    item.widget->setVisible(action->isVisible());
    auto at = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.action == before; });
    m_items.insert(at, item);
}

void FlowToolBar::removeItem(QAction* action) {
    auto at = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.action == action; });
    if (at == m_items.end()) return;
    const Item item = *at;
    m_items.erase(at);
    if (item.borrowed) {
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(item.action))
            widgetAction->releaseWidget(item.widget);
    } else {
        delete item.widget;
    }
}

void FlowToolBar::relayout() {
    updateGeometry();
    flow(width(), true);
}

bool FlowToolBar::event(QEvent* event) {
    // A control changed its size (a caption, a font, an icon size): the lines are made anew.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

void FlowToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    flow(width(), true);
}

int FlowToolBar::margin() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
           style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
}

int FlowToolBar::spacing() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
}

QSize FlowToolBar::itemSize(const Item& item) const {
    const QWidget* w = item.widget;
    QSize s = w->sizeHint().expandedTo(w->minimumSizeHint());
    s = s.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    return s.expandedTo(QSize(0, 0));
}

FlowToolBar::Flow FlowToolBar::flow(int width, bool apply) const {
    const int m = margin(), gap = spacing();
    const int right = std::max(width, 0) - m;
    struct Placed {
        const Item* item;
        int x;
        QSize size;
    };
    Flow result;
    std::vector<Placed> line; // the line being filled
    int x = m, y = m, lineHeight = 0;
    const Item* pendingSeparator = nullptr; // placed only when an item follows it on its line
    auto hide = [&](const Item* item) {
        if (apply && item) item->widget->hide();
    };
    auto endLine = [&] {
        if (line.empty()) return;
        if (apply)
            for (const Placed& p : line) {
                // Centred in the line; a separator is as high as its line.
                const int h = p.item->separator ? lineHeight : p.size.height();
                p.item->widget->setGeometry(p.x, y + (lineHeight - h) / 2, p.size.width(), h);
                p.item->widget->show();
            }
        y += lineHeight;
        ++result.lines;
        line.clear();
        x = m;
        lineHeight = 0;
    };
    for (const Item& item : m_items) {
        if (!item.action->isVisible()) continue;
        if (item.separator) {
            hide(pendingSeparator); // two in a row: the first goes
            pendingSeparator = line.empty() ? nullptr : &item;
            if (line.empty()) hide(&item);
            continue;
        }
        const QSize size = itemSize(item);
        const int separatorWidth = pendingSeparator ? itemSize(*pendingSeparator).width() + gap : 0;
        if (!line.empty() && x + separatorWidth + size.width() > right) {
            hide(pendingSeparator);
            pendingSeparator = nullptr;
            endLine();
        }
        if (pendingSeparator) {
            line.push_back({pendingSeparator, x, itemSize(*pendingSeparator)});
            x += separatorWidth;
            pendingSeparator = nullptr;
        }
        line.push_back({&item, x, size});
        x += size.width() + gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    hide(pendingSeparator); // nothing follows it
    endLine();
    result.height = result.lines == 0 ? 0 : y + m;
    return result;
}

int FlowToolBar::heightForWidth(int width) const {
    return flow(width, false).height;
}

int FlowToolBar::lineCount(int width) const {
    return flow(width, false).lines;
}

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
