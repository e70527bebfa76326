#pragma once
// Keeps the window alive during long loops: the loops call pace() at every step, before they test
// the stop request. What pacing does belongs to the caller's side: the window pumps its events,
// the command line does nothing.
#include <functional>

class Pacer {
public:
    virtual ~Pacer() = default;
    // Pumps pending events when due.
    virtual void pace() = 0;
    // The same; beforePump runs only when events are about to be pumped (to show a progress text
    // first). The default calls pace() and never runs beforePump.
    virtual void paceWith(const std::function<void()>& beforePump) {
        (void)beforePump;
        pace();
    }
};
