#include "commandbars/CommandBars.h"

#include "commandbars/CommandBar.h"
#include "commandbars/CommandControl.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

void collect(const CommandBar* list, std::vector<CommandControl*>& out) {
    for (CommandControl* c : list->controls()) {
        out.push_back(c);
        if (c->popup()) collect(c->popup(), out);
    }
}

QKeySequence keySequence(int modifierFlags, int keyCode) {
    Qt::KeyboardModifiers mods;
    if (modifierFlags & kKeyFlagShift) mods |= Qt::ShiftModifier;
    if (modifierFlags & kKeyFlagControl) mods |= Qt::ControlModifier;
    if (modifierFlags & kKeyFlagAlt) mods |= Qt::AltModifier;
    int key = keyCode >= 112 && keyCode <= 123 ? Qt::Key_F1 + (keyCode - 112) : keyCode;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace

CommandBars::CommandBars(const QString& name, QWidget* parent) : QWidget(parent) {
    qRegisterMetaType<CommandControl*>(); // the events' argument, also across queued connections
    setObjectName(name);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_bars.push_back(new CommandBar(this, CommandBar::Kind::Bar, QString(), 0, nullptr));
    layoutBars();
}

CommandBars::~CommandBars() {
    std::vector<CommandBar*> lists;
    lists.swap(m_contextMenus);
    lists.insert(lists.end(), m_bars.begin(), m_bars.end());
    m_bars.clear();
    for (CommandBar* b : lists)
        delete b;
}

CommandBar* CommandBars::addBar(const QString& name) {
    int row = 0;
    for (CommandBar* b : m_bars)
        row = std::max(row, b->row() + 1);
    auto* bar = new CommandBar(this, CommandBar::Kind::Bar, name, 0, nullptr);
    bar->setPlacement(row, 0);
    m_bars.push_back(bar);
    layoutBars();
    return bar;
}

CommandBar* CommandBars::bar(int position) const {
    if (position < 1 || position > barCount()) return nullptr;
    return m_bars[size_t(position - 1)];
}

CommandBar* CommandBars::addContextMenu(int id, const QString& caption) {
    auto* popup = new CommandBar(this, CommandBar::Kind::Popup, caption, id, nullptr);
    m_contextMenus.push_back(popup);
    return popup;
}

CommandBar* CommandBars::contextMenu(int id) const {
    for (CommandBar* p : m_contextMenus)
        if (p->id() == id) return p;
    return nullptr;
}

bool CommandBars::showContextMenu(int id, const QPoint& globalPos) {
    CommandBar* popup = contextMenu(id);
    if (!popup || !popup->menu()) return false;
    popup->menu()->popup(globalPos);
    return true;
}

CommandControl* CommandBars::findControl(int id) const {
    for (CommandBar* b : m_bars)
        if (CommandControl* c = b->findControl(id, true)) return c;
    for (CommandBar* p : m_contextMenus)
        if (CommandControl* c = p->findControl(id, true)) return c;
    return nullptr;
}

std::vector<CommandControl*> CommandBars::allControls() const {
    std::vector<CommandControl*> out;
    for (CommandBar* b : m_bars)
        collect(b, out);
    for (CommandBar* p : m_contextMenus)
        collect(p, out);
    return out;
}

void CommandBars::attachImageList(CommandIconLookup lookup) {
    m_iconLookup = std::move(lookup);
    for (CommandControl* c : allControls())
        c->refreshIcon();
}

QIcon CommandBars::iconFor(int iconId) const {
    if (iconId == -1 || iconId == kNoIcon || !m_iconLookup) return QIcon();
    return m_iconLookup(iconId);
}

void CommandBars::setIconSize(int width, int height) {
    m_iconSize = QSize(width, height);
    for (CommandBar* b : m_bars)
        if (b->toolBar()) b->toolBar()->setIconSize(m_iconSize);
}

void CommandBars::setTextBelowIcons(bool on) {
    for (CommandBar* b : m_bars)
        b->setTextBelowIcons(on);
}

void CommandBars::layoutBars() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QLayout* row = item->layout())
            while (QLayoutItem* inner = row->takeAt(0))
                delete inner; // the tool bars stay
        delete item;
    }
    std::vector<CommandBar*> order = m_bars;
    std::stable_sort(order.begin(), order.end(), [](const CommandBar* a, const CommandBar* b) {
        return a->row() != b->row() ? a->row() < b->row() : a->position() < b->position();
    });
    // Rows are renumbered from 0 and places within a row from 0, so saved values stay small.
    int rowIndex = -1, lastRow = 0, place = 0;
    QHBoxLayout* row = nullptr;
    for (CommandBar* b : order) {
        if (!row || b->row() != lastRow) {
            if (row) row->addStretch(1);
            row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            m_rows->addLayout(row);
            lastRow = b->row();
            ++rowIndex;
            place = 0;
        }
        b->setPlacement(rowIndex, place++);
        row->addWidget(b->toolBar());
        b->toolBar()->setHidden(!b->isVisible());
    }
    if (row) row->addStretch(1);
}

void CommandBars::recalcLayout() {
    layoutBars();
    updateGeometry();
    emit resized();
}

int CommandBars::dockedHeight() const {
    std::map<int, int> rows;
    for (CommandBar* b : m_bars) {
        if (!b->isVisible() || !b->toolBar()) continue;
        int& h = rows[b->row()];
        h = std::max(h, b->toolBar()->sizeHint().height());
    }
    int total = 0;
    for (const auto& [row, h] : rows)
        total += h;
    return total;
}

void CommandBars::addKeyBinding(int modifierFlags, int keyCode, int id) {
    m_keyBindings.push_back({modifierFlags, keyCode, id});
    auto* shortcut = new QShortcut(keySequence(modifierFlags, keyCode), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, id] {
        CommandControl* c = findControl(id);
        if (c && c->isEnabled()) c->execute();
    });
}

void CommandBars::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void CommandBars::contextMenuEvent(QContextMenuEvent* event) {
    // Lets the user show and hide the bars of a set with more than one; the last shown bar stays.
    if (m_bars.size() < 2) {
        QWidget::contextMenuEvent(event);
        return;
    }
    int shown = 0;
    for (CommandBar* b : m_bars)
        shown += b->isVisible() ? 1 : 0;
    QMenu menu(this);
    for (size_t i = 0; i < m_bars.size(); ++i) {
        CommandBar* b = m_bars[i];
        QAction* a = menu.addAction(b->title().isEmpty() ? QString::number(i + 1) : b->title());
        a->setCheckable(true);
        a->setChecked(b->isVisible());
        a->setEnabled(!(b->isVisible() && shown == 1));
        connect(a, &QAction::triggered, this, [b] { b->setVisible(!b->isVisible()); });
    }
    menu.exec(event->globalPos());
}
