/*
 * Runs the pacing rule through injected callbacks. Without a clock, the coarse monotonic clock is
 * used, and the first interval counts from construction.
 */
#include "scan/TickPacer.h"

#include <time.h>

TickPacer::TickPacer(Pump pump, InputWaiting inputWaiting, Clock clock, std::int64_t intervalMs)
    : m_pump(std::move(pump)), m_inputWaiting(std::move(inputWaiting)), m_clock(std::move(clock)),
      m_interval(intervalMs) {
    if (!m_clock) m_clock = &TickPacer::steadyMilliseconds;
    m_lastTick = m_clock();
}

std::int64_t TickPacer::steadyMilliseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void TickPacer::pace() {
    paceWith({});
}

void TickPacer::paceWith(const std::function<void()>& beforePump) {
    const std::int64_t now = m_clock();
    // The comparison is strict: with a 1500 ms interval and the last tick at 0, a call at 1500
    // does not pump, but one at 1501 does.
    if (now > m_lastTick + m_interval) {
        if (beforePump) beforePump();
        if (m_pump) m_pump();
        m_lastTick = m_clock(); // after the pump: a long pump does not make the next one due at once
    } else if (m_inputWaiting && m_inputWaiting(now)) {
        if (beforePump) beforePump();
        if (m_pump) m_pump();
    }
}
