/*
 * Carries each Execute of one bound command-bar set to the subclass's executeBarCommand, inside an
 * error trap named after the set. It also gives pane controllers the shared mark toggle, busy
 * callback and bar search. bindBar comes first; the helpers that read the set do nothing without
 * one.
 */
#include "commandbars/PaneBarController.h"

#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "foundation/errors/Trap.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"

#include <QLineEdit>

#include <string>

// The lambda captures this, so the connection is cut before the controller goes, since the set may
// live on.
PaneBarController::~PaneBarController() {
    QObject::disconnect(m_connection);
}

void PaneBarController::bindBar(CommandBars& set) {
    QObject::disconnect(m_connection);
    m_bar = &set;
    // The set is also the context object, so Qt drops the connection when the set is destroyed.
    m_connection = QObject::connect(&set, &CommandBars::execute, &set,
                                    [this](CommandControl* control) { execute(control); });
    barBound(set);
}

void PaneBarController::execute(CommandControl* control) {
    // A set named "cbrReport" gives "cbrReport_Execute"; without a set, "cbr_Execute".
    const std::string routine = (m_bar ? m_bar->objectName().toStdString() : std::string("cbr")) + "_Execute";
    trap({.routine = routine, .module = "frmMain"}, [&] {
        // A null control or one of another set runs nothing.
        if (control && control->commandBars() == m_bar) executeBarCommand(*control);
    });
}

bool PaneBarController::toggleBarMark(int id) {
    CommandControl* c = m_bar ? m_bar->findControl(id) : nullptr;
    if (!c) return false;
    c->setChecked(!c->isChecked());
    return c->isChecked();
}

void PaneBarController::windowBusy(bool on, bool stopUsable) const {
    if (m_windowBusy) m_windowBusy(on, stopUsable);
}

std::function<void(bool on)> PaneBarController::windowBusyHandler(bool stopUsable) const {
    return [this, stopUsable](bool on) { windowBusy(on, stopUsable); };
}

void PaneBarController::searchFromBar(int boxId, GridView& view, const RowFinder& next,
                                      const std::function<void(const QModelIndex& hit)>& picked) {
    CommandControl* box = m_bar ? m_bar->findControl(boxId) : nullptr;
    if (!box || box->text().isEmpty() || !view.model() || view.model()->rowCount() == 0) return;
    {
        RedrawPause wait(RedrawPause::BusyPointer);
        const QModelIndex hit = next(view.currentOrFirstSelected(), box->text().toStdString());
        if (hit.isValid()) {
            view.selectOnly(hit);
            picked(hit);
        }
    }
    if (QLineEdit* edit = box->editWidget()) edit->setFocus();
}
