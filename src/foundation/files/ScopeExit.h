#pragma once
// A clean-up that runs when its scope ends, on every path out: a return, a break, an exception.
// For what one function sets and must put back (a flag, a busy state, a handler); a resource that
// is handed around has an owner of its own (UniqueFd).
//
//     m_walking = true;
//     const ScopeExit walked([this] { m_walking = false; });
#include <utility>

template <class Cleanup> class ScopeExit {
public:
    explicit ScopeExit(Cleanup cleanup) : m_cleanup(std::move(cleanup)) {}
    ~ScopeExit() { m_cleanup(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Cleanup m_cleanup;
};
