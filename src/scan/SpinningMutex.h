#pragma once
// A mutex that spins a while before it sleeps, and a condition variable that goes with it. The reader's
// threads hold their lock for a microsecond or two at a time, far less than putting a thread to sleep and
// waking it costs, so a thread that finds the lock taken keeps trying for some microseconds first. Sleeping
// follows the usual three-state futex scheme (free, taken, taken with sleepers).
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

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

// A condition variable for SpinningMutex: one futex word that counts the notifications, and no
// mutex of its own (std::condition_variable_any takes one at every wait and every notification,
// which the reader's threads would contend for in turn). Like the mutex, a waiter spins a while
// before it sleeps: the reader's work comes in bursts microseconds apart, and a notification that
// finds no thread asleep costs no system call. Waits may end spuriously; the forms with a predicate
// wait until it holds.
class SpinningCondition {
public:
    void wait(std::unique_lock<SpinningMutex>& lock) { sleep(lock, nullptr); }
    template <class Predicate> void wait(std::unique_lock<SpinningMutex>& lock, Predicate ready) {
        while (!ready())
            sleep(lock, nullptr);
    }
    // False when the deadline passed with the predicate still false.
    template <class Duration, class Predicate>
    bool wait_until(std::unique_lock<SpinningMutex>& lock,
                    const std::chrono::time_point<std::chrono::steady_clock, Duration>& deadline,
                    Predicate ready) {
        while (!ready()) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ready();
            const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                                   static_cast<long>(left.count() % 1000000000)};
            sleep(lock, &timeout);
        }
        return true;
    }
    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<SpinningMutex>& lock, const std::chrono::duration<Rep, Period>& time,
                  Predicate ready) {
        return wait_until(lock, std::chrono::steady_clock::now() + time, std::move(ready));
    }
    void notify_one() { wake(1); }
    void notify_all() { wake(INT_MAX); }

private:
    // Lets go of the lock and sleeps until a notification after this call began (or a timeout).
    void sleep(std::unique_lock<SpinningMutex>& lock, const timespec* timeout) {
        const std::uint32_t seen = m_notifications.load(std::memory_order_relaxed); // under the lock
        lock.unlock();
        for (int i = 0; i < SpinningMutex::kSpins; ++i) {
            if (m_notifications.load(std::memory_order_acquire) != seen) {
                lock.lock();
                return;
            }
            spinPause();
        }
        // A notifier that does not see this sleeper made its notification before the futex looks.
        m_sleepers.fetch_add(1, std::memory_order_seq_cst);
        ::syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
        lock.lock();
    }
    void wake(int threads) {
        m_notifications.fetch_add(1, std::memory_order_seq_cst);
        if (m_sleepers.load(std::memory_order_seq_cst) > 0)
            ::syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr, 0);
    }
    std::uint32_t* word() { return reinterpret_cast<std::uint32_t*>(&m_notifications); }

    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    std::atomic<std::uint32_t> m_notifications{0};
    std::atomic<int> m_sleepers{0}; // threads in the futex wait or about to be
};
