#pragma once
// Switches a widget's painting off for a scope and back on when the scope ends, also on an error.
// A widget whose painting was already off stays off.
#include <QWidget>

class UpdatesLock {
public:
    explicit UpdatesLock(QWidget* w) : m_widget(w), m_was(w && w->updatesEnabled()) {
        if (m_widget) m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesLock() {
        if (m_widget && m_was) m_widget->setUpdatesEnabled(true);
    }
    UpdatesLock(const UpdatesLock&) = delete;
    UpdatesLock& operator=(const UpdatesLock&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};
