#pragma once
// The window's scan runs: the scan queue and its session, with the window's pacer, reporting to
// the window as the scan's host. One run at a time: a folder queued while a run works the queue is
// scanned in that run. The tree's rescans read through the same session.
#include "scan/ScanSession.h"

#include <deque>
#include <functional>
#include <string>

class QObject;

class WindowScan {
public:
    // The scan options a run starts from, asked at its start.
    using StartOptions = std::function<ScanOptions()>;

    // All references must outlive this object; context: the window, which the wait for an open
    // question (ActionGate) is bound to.
    WindowScan(ScanResults& results, ScanHost& host, Pacer& pacer, QObject& context, StartOptions options);
    WindowScan(const WindowScan&) = delete;
    WindowScan& operator=(const WindowScan&) = delete;

    // The scan queue; entries appended during a run are scanned in that run.
    std::deque<std::string>& queue() { return m_session.queue(); }
    ScanSession& session() { return m_session; }
    // Works off the queue. Does nothing while a run works it; while a question about an action on
    // the disk is open, the run waits until it is answered. A stop asked for before the run (a close
    // during the file walk) is not meant for it.
    void scanQueue();
    bool running() const { return m_running; }

private:
    ScanOptions m_options;
    ScanSession m_session;
    QObject& m_context;
    StartOptions m_startOptions;
    bool m_running = false;
};
