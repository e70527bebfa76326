#pragma once
// A command-bar set: the widget that holds the bars of one window area (the main bar, or the bars
// above one pane), its context popups and its key bindings.
//
// Bar 1 (the active menu bar) exists from the start; addBar docks further bars in new rows below.
// Command ids are scoped to the set: findControl searches every bar and popup of this set only.
//
// Events: execute(control) when the user chooses a control (or presses Enter in an edit box, or a
// bound key); resized() when the docked bars may need another height; controlNotify(control,
// code) for edit boxes (CommandNotifyCode); leaveRequested() for Escape in a bar.
#include "commandbars/CommandControlType.h"
#include "commandbars/KeyBinding.h"

#include <QIcon>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class CommandBar;
class CommandControl;

// The set's image list: the picture of an icon number (a null icon for none).
using CommandIconLookup = std::function<QIcon(int iconId)>;

class CommandBars : public QWidget {
    Q_OBJECT
public:
    // name: the set's object name ("cbrMain", "cbrReport", ...), also its section in the layout file.
    explicit CommandBars(const QString& name, QWidget* parent = nullptr);
    ~CommandBars() override;

    // Bar 1, the set's menu bar.
    CommandBar* activeMenuBar() const { return m_bars.front(); }
    // Adds a bar docked at the top, in a new row below the rows there are.
    CommandBar* addBar(const QString& name);
    const std::vector<CommandBar*>& bars() const { return m_bars; }
    int barCount() const { return static_cast<int>(m_bars.size()); }
    // The bar at a position counted from 1; nullptr outside 1..barCount().
    CommandBar* bar(int position) const;

    // Context popups, shown by id from a view (the main set's "Contextmenu" is id 100).
    CommandBar* addContextMenu(int id, const QString& caption);
    CommandBar* contextMenu(int id) const;
    // Opens the popup at a screen position and returns at once; false when there is no such popup.
    bool showContextMenu(int id, const QPoint& globalPos);

    // First control with that id in the bars in their order (each control's drop-down right after
    // it), then in the context popups; nullptr when none.
    CommandControl* findControl(int id) const;
    // Every control of the set in that same order.
    std::vector<CommandControl*> allControls() const;

    // Image list, icon size and captions below icons.
    void attachImageList(CommandIconLookup lookup);
    QIcon iconFor(int iconId) const;
    bool largeIcons() const { return m_largeIcons; }
    void setLargeIcons(bool on) { m_largeIcons = on; }
    QSize iconSize() const { return m_iconSize; }
    void setIconSize(int width, int height);
    // Captions below the icons of every bar of the set (a bar may change its own afterwards).
    void setTextBelowIcons(bool on);

    // Lays the bars out again (rows, order, visibility) and raises resized().
    void recalcLayout();
    // Height in pixels that the shown bars need at the set's width (or at a given width): per row
    // the tallest shown bar, rows summed. A wrapping bar narrower than its controls wraps them
    // onto further lines, within the limits below, and is as high as those lines.
    int dockedHeight() const;
    int dockedHeight(int width) const;
    // The height with every shown bar on one line: the least the set can take at a width.
    int minimumDockedHeight(int width) const;

    // Lines a wrapping bar may take (0, the start: no bound).
    int lineLimit() const { return m_lineLimit; }
    void setLineLimit(int lines);
    // Pixels the shown bars may take together (0, the start: no bound). Over it, the wrapping bar
    // with the most lines gives one up, again and again, down to one line a bar; a set that does
    // not fit even then takes its one-line height. What the bars cannot show goes to their
    // overflow buttons.
    int heightLimit() const { return m_heightLimit; }
    void setHeightLimit(int pixels);
    // Name and tooltip of every bar's overflow button.
    void setOverflowText(const QString& text);

    // Gives the keyboard focus to a control of the shown bars (the one that had it last in its
    // bar, else the first usable one, bars in their order); false when none can take it.
    bool focusControl();

    // Binds a key to a command id; the key runs the control of that id while it is enabled.
    void addKeyBinding(int modifierFlags, int keyCode, int id);
    const std::vector<KeyBinding>& keyBindings() const { return m_keyBindings; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void execute(CommandControl* control);
    void resized();
    void controlNotify(CommandControl* control, int code);
    // Escape in a control of one of the bars.
    void leaveRequested();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void layoutBars();
    // Places the shown bars at a width within the limits (moves them when apply is set); the
    // height they take.
    int placeBars(int width, bool apply) const;
    // The same with a line bound for each bar of m_order (0: none); lines: the lines each takes.
    int placeBars(int width, const std::vector<int>& bounds, bool apply, std::vector<int>* lines) const;

    std::vector<CommandBar*> m_bars;         // children; bar 1 first
    std::vector<CommandBar*> m_order;        // the same bars by row and place in the row
    std::vector<CommandBar*> m_contextMenus; // children
    std::vector<KeyBinding> m_keyBindings;
    CommandIconLookup m_iconLookup;
    QSize m_iconSize{16, 16};
    bool m_largeIcons = false;
    int m_lineLimit = 0;
    int m_heightLimit = 0;
    QString m_overflowText;
};
