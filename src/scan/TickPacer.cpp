#include "scan/TickPacer.h"

#include <chrono>

TickPacer::TickPacer(Pump pump, InputWaiting inputWaiting, Clock clock, std::int64_t intervalMs)
    : m_pump(std::move(pump)), m_inputWaiting(std::move(inputWaiting)), m_clock(std::move(clock)),
      m_interval(intervalMs) {
    if (!m_clock) m_clock = &TickPacer::steadyMilliseconds;
    m_lastTick = m_clock();
}

std::int64_t TickPacer::steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TickPacer::pace() {
    paceWith({});
}

void TickPacer::paceWith(const std::function<void()>& beforePump) {
    if (m_clock() > m_lastTick + m_interval) {
        if (beforePump) beforePump();
        if (m_pump) m_pump();
        m_lastTick = m_clock(); // after the pump: a long pump does not make the next one due at once
    } else if (m_inputWaiting && m_inputWaiting()) {
        if (beforePump) beforePump();
        if (m_pump) m_pump();
    }
}
