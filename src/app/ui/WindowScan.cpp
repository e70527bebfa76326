/*
 * Runs the queue through one session, one run at a time, and defers the run while ActionGate is
 * shut.
 */
#include "app/ui/WindowScan.h"

#include "foundation/files/ScopeExit.h"
#include "foundation/ui/ActionGate.h"
#include "scan/StopStatus.h"

WindowScan::WindowScan(ScanResults& results, ScanHost& host, Pacer& pacer, QObject& context,
                       StartOptions options)
    : m_session(results, m_options, &host, &pacer), m_context(context), m_startOptions(std::move(options)) {}

void WindowScan::scanQueue() {
    if (m_running) return; // a run already works the queue; what was added is scanned there
    if (ActionGate::shut()) {
        ActionGate::whenOpen(&m_context, [this] {
            // A deferred run is skipped when the queue emptied meanwhile.
            if (!queue().empty()) scanQueue();
        });
        return;
    }
    // Clears an earlier stop so it does not end this run.
    stopStatus() = StopNone;
    m_options = m_startOptions();
    m_running = true;
    // Resets the flag even when runQueue throws.
    const ScopeExit done([this] { m_running = false; });
    m_session.runQueue();
}
