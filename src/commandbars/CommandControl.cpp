/*
 * Builds one command control on a Qt action and routes its user input to the owning set's signals.
 * The constructor picks the action kind from the type and from whether the bar is a popup, then
 * adds it to the bar's container. Clicks, Enter, and the edit box's focus and text changes become
 * execute or controlNotify on the set. Setters keep the control's own fields as the record and
 * mirror them into the action and, for widget kinds, into the shown widget. m_checked is the only
 * truth for the mark: user clicks put it back before execute, and applyCheckState decides per kind
 * how it shows.
 */
#include "commandbars/CommandControl.h"

#include "commandbars/BarButton.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/FlowToolBar.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWidgetAction>

// createAction reads m_bar, m_type and m_caption, so the initializer list must set them first.
CommandControl::CommandControl(CommandBar* bar, CommandControlType type, int id, const QString& caption)
    : QObject(bar), m_bar(bar), m_type(type), m_id(id), m_caption(caption) {
    createAction();
}

CommandControl::~CommandControl() {
    // The action goes first: it refers to the drop-down menu and to the widgets it shows.
    delete m_separator;
    delete m_action;
}

CommandBars* CommandControl::commandBars() const {
    return m_bar ? m_bar->commandBars() : nullptr;
}

void CommandControl::createAction() {
    // Only the check box kind differs by container: a checkable entry in a popup, a real check box
    // in a tool bar.
    const bool inPopup = m_bar->isPopup();
    switch (m_type) {
    case CommandControlType::Button:
    case CommandControlType::SplitButtonPopup:
        m_action = new QAction(m_caption, this);
        if (m_type == CommandControlType::SplitButtonPopup) {
            // The drop-down is a popup bar of the same set, a child of this control; its menu
            // becomes the action's menu.
            m_popup = new CommandBar(commandBars(), CommandBar::Kind::Popup, m_caption, 0, this);
            m_action->setMenu(m_popup->menu());
        }
        break;
    case CommandControlType::CheckBox:
        if (inPopup) {
            m_action = new QAction(m_caption, this);
            m_action->setCheckable(true);
        } else {
            auto* wa = new QWidgetAction(this);
            m_checkBox = new QCheckBox(m_caption);
            wa->setDefaultWidget(m_checkBox);
            m_action = wa;
            connect(m_checkBox, &QCheckBox::clicked, this, [this] {
                // The box turned its own mark; the handler decides.
                m_checkBox->setChecked(m_checked);
                execute();
            });
        }
        break;
    case CommandControlType::Edit: {
        auto* wa = new QWidgetAction(this);
        m_edit = new QLineEdit;
        wa->setDefaultWidget(m_edit);
        m_action = wa;
        // The filter turns the box's focus changes into notifications, in eventFilter below.
        m_edit->installEventFilter(this);
        // textEdited fires only for user edits, so a text set in code raises no change
        // notification.
        connect(m_edit, &QLineEdit::textEdited, this, [this] {
            if (CommandBars* set = commandBars()) emit set->controlNotify(this, kNotifyChange);
        });
        connect(m_edit, &QLineEdit::returnPressed, this, &CommandControl::execute);
        break;
    }
    case CommandControlType::Custom: {
        auto* wa = new QWidgetAction(this);
        m_host = new QWidget;
        auto* layout = new QHBoxLayout(m_host);
        layout->setContentsMargins(0, 0, 0, 0);
        wa->setDefaultWidget(m_host);
        m_action = wa;
        break;
    }
    case CommandControlType::Label: {
        auto* wa = new QWidgetAction(this);
        m_label = new QLabel(m_caption);
        m_label->setContentsMargins(4, 0, 4, 0);
        wa->setDefaultWidget(m_label);
        m_action = wa;
        break;
    }
    }
    // A widget action's own trigger is not the user's click: widget kinds report through the
    // connections above, and only plain actions listen to triggered.
    if (!qobject_cast<QWidgetAction*>(m_action))
        connect(m_action, &QAction::triggered, this, &CommandControl::onTriggered);

    QWidget* container = m_bar->container();
    container->addAction(m_action);
    // In a tool bar the split button gets a separate arrow; in a popup menu the action's menu
    // shows as a submenu.
    if (m_popup) {
        if (auto* toolBar = qobject_cast<FlowToolBar*>(container))
            if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(m_action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// An unmarked checkable entry that Qt has just marked is unmarked again here, then execute runs,
// and the handler calls setChecked(true) if it wants the mark.
void CommandControl::onTriggered() {
    // A checkable action has just turned its own mark: put the program's mark back.
    if (m_action->isCheckable() && m_action->isChecked() != m_checked) m_action->setChecked(m_checked);
    execute();
}

void CommandControl::execute() {
    if (CommandBars* set = commandBars()) emit set->execute(this);
}

bool CommandControl::takeFocus() {
    // A hosted widget takes the focus itself; otherwise the tool bar's button or widget for the
    // action is used, and a bar without a tool bar gives false.
    QWidget* shown = m_hosted ? m_hosted.data() : nullptr;
    if (!shown)
        if (FlowToolBar* bar = m_bar->toolBar()) shown = bar->widgetForAction(m_action);
    if (!shown || !shown->isVisible() || !shown->isEnabled()) return false;
    shown->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CommandControl::eventFilter(QObject* watched, QEvent* event) {
    // FocusIn raises kNotifySetFocus and FocusOut raises kNotifyKillFocus; the event is never
    // swallowed.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (CommandBars* set = commandBars())
            emit set->controlNotify(this,
                                    event->type() == QEvent::FocusIn ? kNotifySetFocus : kNotifyKillFocus);
    }
    return QObject::eventFilter(watched, event);
}

void CommandControl::setCaption(const QString& caption) {
    m_caption = caption;
    m_action->setText(caption);
    if (m_label) m_label->setText(caption);
    if (m_checkBox) m_checkBox->setText(caption);
    // The drop-down's title follows the caption.
    if (m_popup) m_popup->setTitle(caption);
}

void CommandControl::setToolTip(const QString& toolTip) {
    m_toolTip = toolTip;
    m_action->setToolTip(toolTip);
    // Widget kinds show their own tooltip, not the action's, so the widget gets it too.
    if (QWidget* w = shownWidget()) w->setToolTip(toolTip);
}

void CommandControl::setDescription(const QString& description) {
    // Kept for the program, not shown as a status tip: the window's status bar panels are its own.
    m_description = description;
}

void CommandControl::setIconId(int iconId) {
    m_iconId = iconId;
    refreshIcon();
}

void CommandControl::refreshIcon() {
    CommandBars* set = commandBars();
    // Without a set the icon is cleared.
    m_action->setIcon(set ? set->iconFor(m_iconId) : QIcon());
}

void CommandControl::setBeginGroup(bool beginGroup) {
    m_beginGroup = beginGroup;
    // At most one separator, inserted right before the action in the same container.
    if (beginGroup && !m_separator) {
        m_separator = new QAction(this);
        m_separator->setSeparator(true);
        m_bar->container()->insertAction(m_action, m_separator);
    } else if (!beginGroup && m_separator) {
        delete m_separator;
        m_separator = nullptr;
    }
    // The bar decides which separators show, such as none before its first shown control.
    m_bar->refreshSeparators();
}

void CommandControl::showSeparator(bool shown) {
    if (m_separator) m_separator->setVisible(shown);
}

void CommandControl::setEnabled(bool enabled) {
    m_enabled = enabled;
    m_action->setEnabled(enabled);
    if (QWidget* w = shownWidget()) w->setEnabled(enabled);
}

void CommandControl::setVisible(bool visible) {
    m_visible = visible;
    m_action->setVisible(visible);
    // Hiding a control can change which control is first shown, so the separators are
    // reconsidered.
    m_bar->refreshSeparators();
}

void CommandControl::setChecked(bool checked) {
    m_checked = checked;
    applyCheckState();
}

void CommandControl::setRadioGroup(int group) {
    m_radioGroup = group;
    setBarRadioGroup(m_action, group);
    // Reapplied so a group button becomes checkable even while unmarked.
    applyCheckState();
}

void CommandControl::setSwitch() {
    setBarSwitch(m_action);
}

void CommandControl::applyCheckState() {
    if (m_checkBox) {
        m_checkBox->setChecked(m_checked);
        return;
    }
    if (qobject_cast<QWidgetAction*>(m_action)) return; // edit, label, custom: the mark is only kept
    // A check box entry in a popup is always checkable and only takes the stored mark.
    if (m_type == CommandControlType::CheckBox) {
        m_action->setChecked(m_checked);
        return;
    }
    // A button shows its mark only while it has one, so unmarked buttons and menu entries look
    // like plain commands; a button of a radio group is always one of its choices.
    if (m_checked || m_radioGroup != 0) {
        // With group 0 and no mark, the button is plain; with group 2 and no mark, it is checkable
        // and unmarked.
        m_action->setCheckable(true);
        m_action->setChecked(m_checked);
    } else {
        // The mark is cleared before the action stops being checkable.
        m_action->setChecked(false);
        m_action->setCheckable(false);
    }
}

QWidget* CommandControl::shownWidget() const {
    // Exactly one of these is created, by kind, so the order only sets which is returned first.
    if (m_label) return m_label;
    if (m_edit) return m_edit;
    if (m_checkBox) return m_checkBox;
    return m_host;
}

QString CommandControl::text() const {
    return m_edit ? m_edit->text() : QString();
}

void CommandControl::setText(const QString& text) {
    if (m_edit) m_edit->setText(text);
}

void CommandControl::setWidth(int pixels) {
    m_width = pixels;
    // Only the edit box and the custom host take a width; the value is stored for every kind.
    QWidget* w = m_edit ? static_cast<QWidget*>(m_edit) : m_host;
    if (!w) return;
    // A width of 120 fixes both bounds at 120; 0 or less lifts both bounds again.
    if (pixels > 0) {
        w->setFixedWidth(pixels);
    } else {
        w->setMinimumWidth(0);
        w->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void CommandControl::setDigitsOnly(bool digitsOnly) {
    if (!m_edit) return;
    // The old validator goes before the new one, which is parented to the edit box.
    delete m_edit->validator();
    m_edit->setValidator(
        digitsOnly ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit)
                   : nullptr);
}

void CommandControl::setHostedWidget(QWidget* widget) {
    if (!m_host) return;
    // Passing the same widget again does not delete it.
    if (m_hosted && m_hosted != widget) delete m_hosted.data();
    m_hosted = widget;
    if (widget) {
        // Adding to the host's layout places it in the host; it takes the control's current
        // enabled state.
        m_host->layout()->addWidget(widget);
        widget->setEnabled(m_enabled);
    }
}
