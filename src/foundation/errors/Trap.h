#pragma once
// The trap every handler and entry point runs in: an exception that escapes the body becomes one
// error report naming the routine and module, and the caller gets the neutral result.
//
//   int n = trap({.routine = "CountFiles", .module = "frmMain"}, 0, [&] { return countFiles(); });
//   trapWith({.routine = "ZoomPicture", .module = "z_Picture"}, [&] { return std::vector<TextValue>{path}; },
//            [&] { zoom(); });
//
// The site's line is the line of the call that names it.
#include "foundation/errors/ErrorReport.h"
#include "foundation/text/NumberedError.h"

#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace trap_detail {

// The exception in flight as the report's error: numbered errors and system errors keep their
// number. A memory shortfall is counted first (memoryShortfalls).
inline ReportedError currentError() {
    try {
        throw;
    } catch (const std::bad_alloc& e) {
        countMemoryShortfall();
        return {0, e.what()};
    } catch (const NumberedError& e) {
        return {e.number(), e.description()};
    } catch (const std::system_error& e) {
        return {e.code().value(), e.what()};
    } catch (const std::exception& e) {
        return {0, e.what()};
    } catch (...) {
        return {0, "unknown exception"};
    }
}

// Call only from inside a catch block.
inline void report(const ErrorSite& site, std::span<const TextValue> values = {}) noexcept {
    try {
        showErrorReport(site, currentError(), values);
    } catch (...) {
    }
}

template <class V> void reportWith(const ErrorSite& site, V& values) noexcept {
    try {
        std::vector<TextValue> v;
        try {
            v = values();
        } catch (...) {
        }
        showErrorReport(site, currentError(), v);
    } catch (...) {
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

// As trap, and the report gets the working values that values() gives (a std::vector<TextValue>),
// read only when the body failed.
template <class R, class V, class F>
R trapWith(const ErrorSite& site, R neutral, V&& values, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        trap_detail::reportWith(site, values);
    }
    return neutral;
}

template <class V, class F> void trapWith(const ErrorSite& site, V&& values, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        trap_detail::reportWith(site, values);
    }
}
