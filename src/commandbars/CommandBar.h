#pragma once
// A control list of a bar set: either a bar (a tool bar docked in the set) or a popup (the
// drop-down of a split button, or a context popup of the set).
#include "commandbars/CommandControlType.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class CommandBars;
class CommandControl;
class QMenu;
class FlowToolBar;
class QWidget;

class CommandBar : public QObject {
    Q_OBJECT
public:
    enum class Kind { Bar, Popup };

    // Made by CommandBars (bars, context popups) and by split buttons (their drop-downs).
    // parentControl: the split button that owns a drop-down, else nullptr.
    CommandBar(CommandBars* set, Kind kind, const QString& title, int id, CommandControl* parentControl);
    ~CommandBar() override;

    CommandBars* commandBars() const { return m_set; }
    Kind kind() const { return m_kind; }
    bool isPopup() const { return m_kind == Kind::Popup; }
    // The split button whose drop-down this is; nullptr for bars and context popups.
    CommandControl* parentControl() const { return m_parentControl; }
    // Id of a context popup (0 for bars and drop-downs).
    int id() const { return m_id; }

    // A bar's name (title); a popup's caption.
    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // Appends a control; nullptr for a type that is not a CommandControlType.
    CommandControl* addControl(CommandControlType type, int id, const QString& caption);
    CommandControl* addControl(int type, int id, const QString& caption);

    const std::vector<CommandControl*>& controls() const { return m_controls; }
    int count() const { return static_cast<int>(m_controls.size()); }
    // The control at a position counted from 1; nullptr outside 1..count().
    CommandControl* control(int position) const;
    // First control with that id in this list, searching drop-downs too when recursive.
    CommandControl* findControl(int id, bool recursive = true) const;

    // Bars only: shown or hidden (the user may hide bars through the set's context menu).
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // Bars only: the docking flags as the builders give them (0x100021, 0x100001, 0x21; a new bar
    // has 0x100001). Bit 0x1 docks the bar at the top of its set, the only place bars dock. With
    // kBarWraps a bar too narrow for its controls wraps them onto further lines, up to the set's
    // line limit; without it (33 = 0x21) the bar keeps to one line. Either way the controls that
    // do not fit are offered by the overflow button at the bar's end. The set lays the bars out
    // again at its next recalcLayout.
    static constexpr int kBarWraps = 0x100000;
    int dockingFlags() const { return m_dockingFlags; }
    void setDockingFlags(int flags) { m_dockingFlags = flags; }
    bool wraps() const { return (m_dockingFlags & kBarWraps) != 0; }
    // Bars only: captions below the icons of this bar's buttons.
    bool textBelowIcons() const { return m_textBelowIcons; }
    void setTextBelowIcons(bool on);
    // Bars only: where the bar sits in the set: its row (0 = top) and its place in that row.
    int row() const { return m_row; }
    int position() const { return m_position; }
    void setPlacement(int row, int position);

    // The tool bar of a bar, the menu of a popup (the other is nullptr).
    FlowToolBar* toolBar() const;
    QMenu* menu() const;
    // Where the controls' actions go: the tool bar or the menu.
    QWidget* container() const;

    // Shows the separator of each grouped control unless no shown control precedes it.
    void refreshSeparators();

private:
    CommandBars* m_set;
    Kind m_kind;
    QString m_title;
    int m_id;
    CommandControl* m_parentControl;
    std::vector<CommandControl*> m_controls; // children, in order
    // Child widgets of the set widget (so they take its style and font), deleted with this list.
    QPointer<FlowToolBar> m_toolBar;
    QPointer<QMenu> m_menu;
    bool m_visible = true;
    int m_dockingFlags = 0x100001;
    bool m_textBelowIcons = false;
    int m_row = 0;
    int m_position = 0;
};
