#include "app/ui/WindowScan.h"

WindowScan::WindowScan(ScanResults& results, const ScanOptions& options, ScanHost& host, Pacer& pacer)
    : m_session(results, options, &host, &pacer) {}

void WindowScan::run() {
    if (m_running) return; // a run already works the queue; what was added is scanned there
    m_running = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    m_session.Ordnerliste_Abarbeiten();
}
