#pragma once
// The trap every handler and entry point runs in: an exception that escapes the body becomes one
// error report naming the routine and module, and the caller gets the neutral result.
#include "foundation/ErrorReport.h"
#include "foundation/NumberedError.h"

#include <exception>
#include <string>
#include <type_traits>

namespace trap_detail {
inline void report(const ErrorSite& site) noexcept {
    try {
        throw;
    } catch (const NumberedError& e) {
        ShowErrorReport(site, std::to_string(e.number()) + " - " + e.description() + " (" + e.source() + ")");
    } catch (const std::exception& e) {
        ShowErrorReport(site, e.what());
    } catch (...) {
        ShowErrorReport(site, "unknown exception");
    }
}
} // namespace trap_detail

// Runs body(); on an exception reports it and returns neutral.
template <class R, class F> R trap(const ErrorSite& site, R neutral, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        trap_detail::report(site);
    }
    return neutral;
}

// The same for a body without result.
template <class F> void trap(const ErrorSite& site, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        trap_detail::report(site);
    }
}
