#pragma once
// One control of a command bar or popup: a button, split button, edit box, hosted widget, label
// or check box, known to its bar set by its command id.
//
// Check marks belong to the program: Qt never turns a mark when the user clicks. The click raises
// Execute on the bar set, and the handler sets the mark itself with setChecked.
#include "commandbars/CommandControlType.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CommandBar;
class CommandBars;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

class CommandControl : public QObject {
    Q_OBJECT
public:
    // Made by CommandBar::addControl, which appends it to its bar or popup.
    CommandControl(CommandBar* bar, CommandControlType type, int id, const QString& caption);
    ~CommandControl() override;

    CommandControlType type() const { return m_type; }
    int id() const { return m_id; }
    // The bar or popup that holds this control, and the set that bar belongs to.
    CommandBar* parentBar() const { return m_bar; }
    CommandBars* commandBars() const;
    // The drop-down of a split button (type 4); nullptr for every other type.
    CommandBar* popup() const { return m_popup; }

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // Tooltip, and the description (a longer help text kept with the control).
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& toolTip);
    QString description() const { return m_description; }
    void setDescription(const QString& description);

    // Picture number in the bar set's image list; -1 unset, kNoIcon (9999) no picture.
    int iconId() const { return m_iconId; }
    void setIconId(int iconId);

    // True: a separator stands before the control (not before the first shown control of a bar).
    bool beginGroup() const { return m_beginGroup; }
    void setBeginGroup(bool beginGroup);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    // A button of a radio group (the size units of a view): the buttons with the same non-zero
    // group are one choice, for assistive technology and for the arrow keys. The program still
    // sets each mark; a group button can always carry one. 0: no group.
    int radioGroup() const { return m_radioGroup; }
    void setRadioGroup(int group);
    // A switch (a column shown, the icons, a scan option): a button the program marks while its
    // setting is on. It looks like a plain command while off; assistive technology hears a check
    // box, marked or not.
    void setSwitch();

    QString category() const { return m_category; }
    void setCategory(const QString& category) { m_category = category; }
    // Two values the builders pass along unchanged; kept so callers can read them back.
    int extraValue() const { return m_extraValue; }
    void setExtraValue(int value) { m_extraValue = value; }

    // Edit box: its text (setText raises no notification) and its width in pixels (0: the
    // style's default). digitsOnly lets the user type digits only; a text set in code is kept.
    QString text() const;
    void setText(const QString& text);
    int width() const { return m_width; }
    void setWidth(int pixels);
    void setDigitsOnly(bool digitsOnly);

    // Custom control: the widget shown in the bar. The control takes ownership; a widget hosted
    // before is deleted.
    void setHostedWidget(QWidget* widget);
    QWidget* hostedWidget() const { return m_hosted; }

    // The Qt action behind the control (in its bar's tool bar or popup menu) and, for the widget
    // kinds, the widget it shows.
    QAction* action() const { return m_action; }
    QLineEdit* editWidget() const { return m_edit; }
    QLabel* labelWidget() const { return m_label; }
    QCheckBox* checkBoxWidget() const { return m_checkBox; }

    // Raises Execute for this control on its bar set, as a click would (the mark is not turned).
    void execute();
    // Gives the keyboard focus to the widget that shows the control; false when it is not shown
    // in its bar or cannot be used.
    bool takeFocus();

    // Re-reads the picture from the bar set's image list (after a new list was attached).
    void refreshIcon();
    // Shows or hides the separator before the control; the bar decides (first shown control).
    void showSeparator(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createAction();
    void applyCheckState();
    void onTriggered();
    // The widget of a widget action (label, edit box, check box, host); nullptr for actions.
    QWidget* shownWidget() const;

    CommandBar* m_bar;
    CommandControlType m_type;
    int m_id;
    QString m_caption, m_toolTip, m_description, m_category;
    int m_iconId = -1;
    bool m_beginGroup = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    int m_radioGroup = 0;
    int m_extraValue = 0;
    int m_width = 0;

    QAction* m_action = nullptr;    // owned (child)
    QAction* m_separator = nullptr; // owned (child); exists while beginGroup is set
    CommandBar* m_popup = nullptr;  // owned (child); split buttons only
    // Widgets shown by a widget action; the action owns them.
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QWidget* m_host = nullptr; // container of a custom control's widget
    QPointer<QWidget> m_hosted;
};
