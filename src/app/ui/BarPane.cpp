/*
 * Keeps a command-bar set at the pane's top, full width and as high as the set needs, redone on
 * each resize and layout request.
 */
#include "app/ui/BarPane.h"

#include "commandbars/CommandBars.h"

#include <QEvent>

BarPane::BarPane(CommandBars* set) : m_set(set) {
    if (set) set->setParent(this);
}

void BarPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool BarPane::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) place(); // the set needs another height
    return QWidget::event(event);
}

void BarPane::place() {
    if (m_set) m_set->setGeometry(0, 0, width(), m_set->heightForWidth(width()));
}
