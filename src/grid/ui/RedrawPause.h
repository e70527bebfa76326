#pragma once
// For a scope: a widget's painting held off, and the busy mouse pointer when asked. Both come back
// when the scope ends, also on an error. A widget whose painting was off already stays off;
// without a widget only the pointer changes.
#include <QGuiApplication>
#include <QWidget>

class RedrawPause {
public:
    enum Pointer { KeepPointer, BusyPointer };

    explicit RedrawPause(QWidget* widget, Pointer pointer = KeepPointer)
        : m_widget(widget), m_was(widget && widget->updatesEnabled()), m_busy(pointer == BusyPointer) {
        if (m_widget) m_widget->setUpdatesEnabled(false);
        if (m_busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Only the busy pointer.
    explicit RedrawPause(Pointer pointer) : RedrawPause(nullptr, pointer) {}
    ~RedrawPause() {
        if (m_widget && m_was) m_widget->setUpdatesEnabled(true);
        if (m_busy) QGuiApplication::restoreOverrideCursor();
    }
    RedrawPause(const RedrawPause&) = delete;
    RedrawPause& operator=(const RedrawPause&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
    bool m_busy;
};
