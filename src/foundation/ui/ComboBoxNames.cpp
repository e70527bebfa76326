/*
 * Gives every QComboBox an accessible interface of its own. Its name comes from the accessible
 * name or buddy label, and its value is the text on show. nameComboBoxesByTheirLabels installs the
 * factory once; after that Qt asks the factory whenever it creates an interface for an object. The
 * interface keeps no state and answers name, children, state and actions from the live box on each
 * call.
 */
#include "foundation/ui/ComboBoxNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Qt's own interface of a combo box, but for the name: children (the list, and the text of an
// editable box), the value and the actions as Qt gives them.
class LabelledComboBox : public QAccessibleWidget {
public:
    explicit LabelledComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString name = QAccessibleWidget::text(t); // accessible name, else the buddy label
            // The box's text is used as its name only when there is neither a name nor a label.
            return name.isEmpty() ? currentText() : name;
        }
        case QAccessible::Value:
            return currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // Child 0 is always the popup list, and child 1 exists only while the box is editable. The
    // count, child() and indexOfChild() must change together.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }

    QAccessibleInterface* focusChild() const override {
        // An editable box takes the focus for its text field, which is its child.
        return box()->isEditable() ? child(1) : nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded follows whether the popup list is on screen at this moment.
        s.expanded = box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    // Both action names toggle the popup: a shown list is hidden and a hidden one is shown. Any
    // other name does nothing.
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QString currentText() const {
        return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
    }
};

QAccessibleInterface* comboBoxFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new LabelledComboBox(static_cast<QComboBox*>(object));
    // Returning null leaves every other object to other factories and to Qt's own interfaces.
    return nullptr;
}

} // namespace

void nameComboBoxesByTheirLabels() {
    // The static local runs the lambda only once, so repeated calls never install the factory
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(comboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
