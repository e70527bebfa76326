#include "app/ui/WindowScan.h"

#include "foundation/files/ScopeExit.h"

WindowScan::WindowScan(ScanResults& results, const ScanOptions& options, ScanHost& host, Pacer& pacer)
    : m_session(results, options, &host, &pacer) {}

void WindowScan::run() {
    if (m_running) return; // a run already works the queue; what was added is scanned there
    m_running = true;
    const ScopeExit done([this] { m_running = false; });
    m_session.runQueue();
}
