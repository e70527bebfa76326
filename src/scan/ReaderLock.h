#pragma once
// The parallel reader's lock and what it guards, as types: a value of the shared state that only a
// thread holding the workers' lock may touch is a Locked<T>, and it is reached only through a
// WorkersLock, the proof that the lock is held. A routine that needs the lock takes a WorkersLock&,
// so that what must happen under the lock cannot be written anywhere else.
#include "scan/SpinningMutex.h"

#include <cassert>
#include <mutex>

// The workers' lock, held (or let go for a while, as unique_lock does). Made only by locking.
class WorkersLock {
public:
    // Takes the lock.
    explicit WorkersLock(SpinningMutex& mutex) : m_lock(mutex) {}
    // Takes the lock ahead of the threads that spin for it: for the walk, which every thread waits
    // for (SpinningMutex::lockAhead).
    static WorkersLock ahead(SpinningMutex& mutex) { return WorkersLock(mutex, Ahead{}); }
    // Made without the lock, for a thread that takes and lets go of it in turns.
    static WorkersLock later(SpinningMutex& mutex) { return WorkersLock(mutex, std::defer_lock); }

    // BasicLockable, so that a condition variable waits on it.
    void lock() { m_lock.lock(); }
    void lockAhead() {
        m_lock.mutex()->lockAhead();
        m_lock = std::unique_lock(*m_lock.release(), std::adopt_lock);
    }
    void unlock() { m_lock.unlock(); }
    bool held() const { return m_lock.owns_lock(); }

private:
    struct Ahead {};
    WorkersLock(SpinningMutex& mutex, Ahead) : m_lock(mutex, std::defer_lock) { lockAhead(); }
    WorkersLock(SpinningMutex& mutex, std::defer_lock_t) : m_lock(mutex, std::defer_lock) {}

    std::unique_lock<SpinningMutex> m_lock;
};

// A value that only a holder of the workers' lock reaches: value(lock).
template <class T> class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : m_value(std::move(value)) {}

    T& operator()(WorkersLock& lock) {
        assert(lock.held());
        (void)lock;
        return m_value;
    }
    const T& operator()(const WorkersLock& lock) const {
        assert(lock.held());
        (void)lock;
        return m_value;
    }
    // For a value no other thread can reach yet (a listing being made or reused) or any more.
    T& unshared() { return m_value; }
    // For the one thread that changes the value (under the lock): it reads it without the lock.
    const T& byItsWriter() const { return m_value; }

private:
    T m_value{};
};
