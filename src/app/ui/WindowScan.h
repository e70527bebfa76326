#pragma once
// The window's scan runs: the scan queue and its session, with the window's pacer, reporting to
// the window as the scan's host. The tree's rescans read through the same session.
#include "scan/ScanSession.h"

#include <deque>
#include <string>

class WindowScan {
public:
    // All references must outlive this object; options are read at every run.
    WindowScan(ScanResults& results, const ScanOptions& options, ScanHost& host, Pacer& pacer);
    WindowScan(const WindowScan&) = delete;
    WindowScan& operator=(const WindowScan&) = delete;

    // The scan queue; entries appended during a run are scanned in that run.
    std::deque<std::string>& queue() { return m_session.queue(); }
    ScanSession& session() { return m_session; }
    // Works off the queue. Does nothing while a run is active.
    void run();
    bool running() const { return m_running; }

private:
    ScanSession m_session;
    bool m_running = false;
};
