#pragma once
// The pacing rule of the long loops, without any window code: pump when more than the interval
// has passed since the last pump (and remember the time), otherwise pump only when input is
// waiting (without touching the remembered time). The window supplies the pump and the input
// test; tests supply a clock. One TickPacer is shared by every long loop of the window, so the
// last pump time is common to the scan, the tree expansion and the export. A loop paces at every
// entry, so the clock is read once a call, and the input test is given that time.
#include "scan/Pacer.h"

#include <cstdint>
#include <functional>

class TickPacer final : public Pacer {
public:
    using Clock = std::function<std::int64_t()>;                  // milliseconds of a monotonic clock
    using Pump = std::function<void()>;                           // processes pending events
    using InputWaiting = std::function<bool(std::int64_t nowMs)>; // true when user input is queued

    static constexpr std::int64_t kDefaultInterval = 1500; // milliseconds

    // An empty inputWaiting means "never"; an empty clock means the steady clock.
    TickPacer(Pump pump, InputWaiting inputWaiting, Clock clock = {},
              std::int64_t intervalMs = kDefaultInterval);

    void pace() override;
    void paceWith(const std::function<void()>& beforePump) override;

    std::int64_t interval() const { return m_interval; }
    void setInterval(std::int64_t ms) { m_interval = ms; }
    // The time of the last timed pump (milliseconds of the clock).
    std::int64_t lastTick() const { return m_lastTick; }

    // Milliseconds of the system's coarse monotonic clock: it moves in steps of a timer tick (a few
    // milliseconds at most), and reading it costs a fraction of a precise clock's read.
    static std::int64_t steadyMilliseconds();

private:
    Pump m_pump;
    InputWaiting m_inputWaiting;
    Clock m_clock;
    std::int64_t m_interval;
    std::int64_t m_lastTick;
};
