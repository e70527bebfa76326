#pragma once
// The button that shows a plain action of a bar: a flat tool button that draws a frame in the
// highlight colour while it has the keyboard focus (flat buttons of most styles show no focus at
// all), and that assistive technology sees with a role that does not change with its mark: a
// radio button when its action belongs to a radio group (the size units), a button with a menu for
// a split button, a check box while it can carry a mark, else a push button.
//
// The bar moves the focus between its buttons (FlowToolBar); a click never takes the focus away
// from the view the user works in.
#include <QToolButton>

class QAction;

class BarButton : public QToolButton {
    Q_OBJECT
public:
    explicit BarButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The radio group of a bar action: actions with the same non-zero group are one group, exactly one
// of them marked (the program keeps it so). 0: none.
void setBarRadioGroup(QAction* action, int group);
int barRadioGroup(const QAction* action);
// Whether a bar action is a switch (CommandControl::setSwitch).
void setBarSwitch(QAction* action);
bool isBarSwitch(const QAction* action);
