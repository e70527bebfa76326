#pragma once
// The keys that take the keyboard to the command bars and from part to part of a window:
//
//   F10        the main bar: the control that had the focus there last, else its first usable one
//   F6         the next part of the window, in the order given (bar sets and the panes under
//              them); a part that is hidden, disabled or has nothing to focus is passed over
//   Shift+F6   the part before
//   Escape     from a bar back to where the focus was before it went to the bars
//
// Within a bar the arrow keys move (FlowToolBar). The keys work while a run keeps the window busy
// too: the disabled controls are passed over, so F10 reaches Stop.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class CommandBars;
class QWidget;

class CommandControl;

class BarKeyboard : public QObject {
    Q_OBJECT
public:
    // The parts of the window in F6 order, asked at every press (panes come and go).
    using Parts = std::function<std::vector<QWidget*>()>;

    // window: where the keys work (the keyboard object is its child); sets: the window's bar sets,
    // the main bar (F10's) first.
    BarKeyboard(QWidget& window, const std::vector<CommandBars*>& sets, Parts parts);

    // A control F10 reaches before the one used there last, while it gives one that can be used
    // (the window's Stop during a run); nullptr: none.
    using Foremost = std::function<CommandControl*()>;
    void setForemost(Foremost foremost) { m_foremost = std::move(foremost); }

    void focusMainBar();
    void focusNextPart(bool forward);
    // Back to the last focused control outside the bars; else to the next part.
    void leaveBars();

private:
    bool inBars(const QWidget* widget) const;

    QWidget& m_window;
    QPointer<CommandBars> m_mainBar;
    Parts m_parts;
    Foremost m_foremost;
    QPointer<QWidget> m_lastOutside; // the control that had the focus before the bars
};
