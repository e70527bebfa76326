#pragma once
// The widget of one bar: a tool bar whose controls wrap onto further lines when the bar is
// narrower than they need, up to a bound of lines. When even those lines cannot hold every
// control, the last line ends with the overflow button, whose menu offers the controls that did
// not fit: the same actions (captions, icons, check marks, enabled states, the same command when
// chosen), a split button as a submenu with its own command first, and the widgets of edit boxes,
// labels and hosted controls themselves, lent to the menu while it is open. A control wider than
// the whole bar is the only thing that can be cut.
//
// It keeps the tool bar's interface that the command bars use: actions are added and inserted as
// on any widget; each plain action gets a button (BarButton), a widget action shows its default
// widget, a separator action a separator (never at the start or the end of a line); icon size and
// button style apply to every button. Assistive technology sees it as a tool bar named by its
// caption (the window title), or by its accessible name where one is set.
//
// Keys: the bar is one stop of the Tab chain (the button that had the focus last, else the first
// usable one; edit boxes and hosted controls are stops of their own). Within the bar Left and
// Right move the focus to the previous and next control that can be used (an edit box lets them go
// at the start and the end of its text), Home and End to the first and last; Up and Down move
// within a radio group, and Down opens the drop-down of a split button. Enter and Space press a
// button; Escape asks to leave the bar (leaveRequested). Controls that did not fit are reached
// through the overflow button, the last stop. When the control with the focus is disabled or
// hidden, the focus goes to its nearest usable neighbour.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

class FlowToolBar : public QWidget {
    Q_OBJECT

public:
    explicit FlowToolBar(const QString& title, QWidget* parent = nullptr);
    ~FlowToolBar() override;

    // The button or widget that shows the action; nullptr for an action this bar does not hold
    // and for a widget lent to the open overflow menu.
    QWidget* widgetForAction(QAction* action) const;

    QSize iconSize() const { return m_iconSize; }
    void setIconSize(const QSize& size);
    Qt::ToolButtonStyle toolButtonStyle() const { return m_style; }
    void setToolButtonStyle(Qt::ToolButtonStyle style);

    // Lines the bar may take; 0: as many as its controls need.
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);

    // Lines the shown controls take at a width of the bar, within the bar's bound or a given one
    // (0: no bound).
    int lineCount(int width) const;
    int lineCount(int width, int maxLines) const;

    // All controls on one line.
    QSize sizeHint() const override;
    // The widest control: narrower, the bar would cut it.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int heightForWidth(int width, int maxLines) const;

    // The button at the end of the last line; hidden while every control fits.
    QToolButton* overflowButton() const { return m_overflowButton; }
    // The actions of the controls that do not fit now, in their order (no separators).
    std::vector<QAction*> overflowActions() const;
    // The overflow menu, filled each time it opens.
    QMenu* overflowMenu() const { return m_overflowMenu; }
    // Opens the overflow menu below its button and returns at once; false while every control fits.
    bool showOverflowMenu();
    // The overflow button's name for assistive technology, also its tooltip.
    void setOverflowText(const QString& text);

    // Gives the keyboard focus to the control that had it last in this bar, or else to the first
    // usable one; false when no control can take it (all disabled, hidden or labels).
    bool focusControl();

signals:
    // Escape in a control of the bar: the keyboard is to go back to where it came from.
    void leaveRequested();

protected:
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Item {
        QAction* action = nullptr;
        QWidget* widget = nullptr; // a button or separator of ours, or a widget action's widget
        bool separator = false;
        bool borrowed = false; // a widget action's widget: given back, not deleted
        bool lent = false;     // the widget sits in the open overflow menu (widget is nullptr)
        QSize lentSize;        // its size while lent
    };
    struct Placement {
        int item; // index in m_items
        QRect rect;
    };
    // Where the shown items go at a width within a bound of lines, and what overflows.
    struct Plan {
        std::vector<Placement> placed;
        std::vector<int> overflow; // items behind the overflow button, separators between groups too
        QRect button;              // empty while every control fits
        int lines = 0;
        int height = 0;
    };

    void addItem(QAction* action, QAction* before);
    void removeItem(QAction* action);
    void relayout();
    QSize itemSize(const Item& item) const;
    QSize overflowButtonSize() const;
    Plan plan(int width, int maxLines) const;
    void apply(const Plan& plan);
    void fillOverflowMenu();
    // The widgets lent to the overflow menu come back to their places in the bar.
    void takeBackWidgets();

    // Keyboard stops: the items in order, then the overflow button (index m_items.size()).
    // The widget that takes the focus for a stop (nullptr: a separator, a label, a lent widget).
    QWidget* focusTarget(std::size_t stop) const;
    bool usable(std::size_t stop) const;
    // The stop whose target is or holds the widget; -1 for none.
    int stopOf(const QWidget* widget) const;
    // Focuses the next usable stop from `from` in direction step (+1, -1), wrapping once; only
    // stops of the radio group when group is not 0. False when there is none.
    bool moveFocus(int from, int step, int group = 0);
    bool focusStop(std::size_t stop);
    // One button at most is a Tab stop: the one that had the focus last, else the first usable one.
    void updateTabStop();
    bool handleKey(QWidget* target, int stop, QKeyEvent* key);
    void watch(QWidget* target);

    int margin() const;
    int spacing() const;

    std::vector<Item> m_items; // in the order of the actions
    QSize m_iconSize{16, 16};
    Qt::ToolButtonStyle m_style = Qt::ToolButtonIconOnly;
    int m_maxLines = 0;
    QToolButton* m_overflowButton = nullptr; // child
    QPointer<QWidget> m_current;             // the control that had the focus last
    QPointer<QWidget> m_tabStop;             // the button that had the focus last
    QMenu* m_overflowMenu = nullptr;         // child
    std::vector<QPointer<QMenu>> m_subMenus; // split buttons' submenus of the overflow menu
};
