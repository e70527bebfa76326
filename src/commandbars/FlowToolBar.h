#pragma once
// The widget of one bar: a tool bar whose controls wrap onto further lines when the bar is
// narrower than they need, so that no control is ever hidden behind an overflow arrow. A control
// wider than the whole bar is the only thing that can be cut.
//
// It keeps the tool bar's interface that the command bars use: actions are added and inserted as
// on any widget; each plain action gets a button, a widget action shows its default widget, a
// separator action a separator (never at the start or the end of a line); icon size and button
// style apply to every button. Assistive technology sees it as a tool bar named by its caption
// (the window title), or by its accessible name where one is set.
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

class QAction;

class FlowToolBar : public QWidget {
    Q_OBJECT

public:
    explicit FlowToolBar(const QString& title, QWidget* parent = nullptr);

    // The button or widget that shows the action; nullptr for an action this bar does not hold.
    QWidget* widgetForAction(QAction* action) const;

    QSize iconSize() const { return m_iconSize; }
    void setIconSize(const QSize& size);
    Qt::ToolButtonStyle toolButtonStyle() const { return m_style; }
    void setToolButtonStyle(Qt::ToolButtonStyle style);

    // Lines the shown controls take at a width of the bar.
    int lineCount(int width) const;

    // All controls on one line.
    QSize sizeHint() const override;
    // The widest control: narrower, the bar would cut it.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Item {
        QAction* action = nullptr;
        QWidget* widget = nullptr; // a button or separator of ours, or a widget action's widget
        bool separator = false;
        bool borrowed = false; // a widget action's widget: given back, not deleted
    };
    struct Flow {
        int height = 0;
        int lines = 0;
    };

    void addItem(QAction* action, QAction* before);
    void removeItem(QAction* action);
    void relayout();
    QSize itemSize(const Item& item) const;
    // Places the shown items line by line within width; moves the widgets when apply is set.
    Flow flow(int width, bool apply) const;
    int margin() const;
    int spacing() const;

    std::vector<Item> m_items; // in the order of the actions
    QSize m_iconSize{16, 16};
    Qt::ToolButtonStyle m_style = Qt::ToolButtonIconOnly;
};
