/*
 * Implements the bar's tool button, the accessibility interface that describes it to assistive
 * technology, and helpers that tag a QAction with a radio group or as a switch through dynamic
 * properties. The first BarButton built installs barButtonFactory once. From then on Qt asks that
 * factory for every object's interface and gets a BarButtonAccessible for each BarButton. That
 * interface reads the button's default action through barRadioGroup and isBarSwitch to choose its
 * role and check state, so the tags take effect as soon as they are set on the action.
 */
#include "commandbars/BarButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPainter>

namespace {

// These are dynamic property names on the QAction. An unset property reads as 0 or false, which
// means no group and no switch.
constexpr const char* kRadioGroupProperty = "barRadioGroup";
constexpr const char* kSwitchProperty = "barSwitch";

// Removes every ampersand, so a caption "&Save" is read as "Save".
QString withoutMnemonic(QString text) {
    text.remove(QLatin1Char('&'));
    return text;
}

// What a screen reader learns of a bar button. The role follows what the button is, not whether
// it is marked now: the program makes unmarked buttons uncheckable, and Qt's tool-button
// interface would then call a size unit or a switch a push button until it is marked.
class BarButtonAccessible : public QAccessibleWidget {
public:
    explicit BarButtonAccessible(BarButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    BarButton* button() const { return static_cast<BarButton*>(widget()); }

    QAccessible::Role role() const override {
        const QAction* action = button()->defaultAction();
        // The tests run in this order, so a grouped action that also has a menu reports
        // RadioButton, and a checkable split button reports ButtonMenu.
        if (action && barRadioGroup(action) != 0) return QAccessible::RadioButton;
        if (button()->menu() || (action && action->menu())) return QAccessible::ButtonMenu;
        if (button()->isCheckable() || isBarSwitch(action)) return QAccessible::CheckBox;
        return QAccessible::PushButton;
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            // An explicit accessible name wins; otherwise the visible text is used without its
            // mnemonic marks.
            if (!button()->accessibleName().isEmpty()) return button()->accessibleName();
            return withoutMnemonic(button()->text());
        case QAccessible::Description:
            if (!button()->accessibleDescription().isEmpty()) return button()->accessibleDescription();
            // A tooltip equal to the caption adds nothing. Text "Stop" with tooltip "Stop" gives
            // an empty description.
            return button()->toolTip() == button()->text() ? QString() : button()->toolTip();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // The bar hands the focus from button to button by the arrow keys, whatever the button's
        // Tab policy.
        s.focusable = true;
        // Radio buttons and switches report a check state even while the button itself is not
        // checkable. An unmarked unit is then announced as not checked, because isChecked is
        // false.
        if (role() == QAccessible::RadioButton || button()->isCheckable() ||
            isBarSwitch(button()->defaultAction())) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        if (role() == QAccessible::ButtonMenu) s.hasPopup = true;
        if (button()->isDown()) s.pressed = true;
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        // A disabled button offers no actions, and doAction ignores any request while it is
        // disabled.
        if (!widget()->isEnabled()) return names;
        names << pressAction();
        if (role() == QAccessible::ButtonMenu) names << showMenuAction();
        if (role() == QAccessible::CheckBox || role() == QAccessible::RadioButton) names << toggleAction();
        return names;
    }

    void doAction(const QString& name) override {
        if (!widget()->isEnabled()) return;
        // Toggle is handled as a click too, so a radio button or switch changes through the same
        // path as a mouse click.
        if (name == pressAction() || name == toggleAction())
            button()->click();
        else if (name == showMenuAction())
            button()->showMenu();
    }

    // No key bindings are reported for any action.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* barButtonFactory(const QString& className, QObject* object) {
    // Qt passes the object's class name. Only that exact name gets this interface; any other
    // object gets nullptr, so Qt tries its other factories.
    if (className == QLatin1String("BarButton") && object && object->isWidgetType())
        return new BarButtonAccessible(static_cast<BarButton*>(object));
    return nullptr;
}

} // namespace

BarButton::BarButton(QWidget* parent) : QToolButton(parent) {
    // A function-local static, so the factory is installed once per process, by the first button
    // built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(barButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAutoRaise(true);
    // The bar decides which of its buttons Tab reaches; a click leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void BarButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    // The frame is drawn over the styled button only while it has the focus. The focus handlers
    // below call update so that the frame appears and vanishes at once.
    if (!hasFocus()) return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by one pixel so the 2-pixel pen stays inside the widget. A 24×24 button gets a frame
    // from (1,1) to (23,23).
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void BarButton::focusInEvent(QFocusEvent* event) {
    QToolButton::focusInEvent(event);
    update();
}

void BarButton::focusOutEvent(QFocusEvent* event) {
    QToolButton::focusOutEvent(event);
    update();
}

void setBarRadioGroup(QAction* action, int group) {
    // A null action is ignored. Group 0 stores "no group".
    if (action) action->setProperty(kRadioGroupProperty, group);
}

int barRadioGroup(const QAction* action) {
    // A null action, or an action without the property, gives 0.
    return action ? action->property(kRadioGroupProperty).toInt() : 0;
}

void setBarSwitch(QAction* action) {
    if (action) action->setProperty(kSwitchProperty, true);
}

bool isBarSwitch(const QAction* action) {
    return action && action->property(kSwitchProperty).toBool();
}
