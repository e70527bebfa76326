#pragma once
// A mutex that spins a while before it sleeps. The reader's threads hold their lock for a
// microsecond or two at a time, far less than putting a thread to sleep and waking it costs, so a
// thread that finds the lock taken keeps trying for some microseconds first. Sleeping follows the
// usual three-state futex scheme (free, taken, taken with sleepers).
#include <atomic>

// Tells the processor that this is a spin-wait loop.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class SpinningMutex {
public:
    static constexpr int kSpins = 2000;    // pauses before a thread sleeps
    static constexpr int kMaxBackOff = 32; // pauses between two looks at the lock

    void lock() {
        if (m_ahead.load(std::memory_order_relaxed) || !try_lock()) lockSlow(false);
    }
    // lock() for the one thread that the others wait for: while it waits, the threads spinning for
    // the lock leave it to it, so it waits for the holder only, not for its turn among them all.
    void lockAhead() {
        if (try_lock()) return;
        m_ahead.store(true, std::memory_order_relaxed);
        lockSlow(true);
        m_ahead.store(false, std::memory_order_relaxed);
    }
    bool try_lock() {
        int expected = Free;
        return m_state.compare_exchange_strong(expected, Taken, std::memory_order_acquire);
    }
    void unlock() {
        if (m_state.exchange(Free, std::memory_order_release) == Sleepers) m_state.notify_one();
    }

private:
    enum : int { Free = 0, Taken = 1, Sleepers = 2 };

    void lockSlow(bool ahead) {
        // The others look at the lock less and less often (up to every kMaxBackOff pauses), so that
        // the holder is not slowed by their reads of it; the thread of lockAhead keeps looking.
        for (int i = 0, backOff = 1; i < kSpins; i += backOff) {
            int expected = Free;
            if ((ahead || !m_ahead.load(std::memory_order_relaxed)) &&
                m_state.load(std::memory_order_relaxed) == Free &&
                m_state.compare_exchange_weak(expected, Taken, std::memory_order_acquire))
                return;
            for (int k = 0; k < backOff; ++k)
                spinPause();
            if (!ahead && backOff < kMaxBackOff) backOff *= 2;
        }
        int state = m_state.exchange(Sleepers, std::memory_order_acquire);
        while (state != Free) {
            m_state.wait(Sleepers, std::memory_order_relaxed);
            state = m_state.exchange(Sleepers, std::memory_order_acquire);
        }
    }

    std::atomic<int> m_state{Free};
    std::atomic<bool> m_ahead{false}; // the thread of lockAhead waits
};
