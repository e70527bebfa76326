#pragma once
// The program-wide stop request that every long loop tests. The window sets it from its event
// handlers (Stop command, closing while busy, Escape in the file walk); the loops read it at every
// step. Atomic so that a worker thread of a reader may read it too.
#include <atomic>

enum StopCode : int {
    StopNone = 0,      // no request; set when a scan starts and when a run ends
    StopEscape = 1,    // Escape pressed: only the file walk of the file list obeys it
    StopRequested = 3, // Stop command or closing the window during a run
};

std::atomic<int>& stopStatus();

// True when a stop was requested (stopStatus is StopRequested).
inline bool stopRequested() {
    return stopStatus().load(std::memory_order_relaxed) == StopRequested;
}
