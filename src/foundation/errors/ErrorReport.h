#pragma once
// The central error report: every trapped fault ends here. It counts the error, builds the report
// with the machine facts, appends it to "error.log" and hands it to the sink (the error dialog in
// the window, stderr on the command line; foundation/report/Reporting.h). It never throws. A report
// raised while another is being shown is appended to the one already open.
// Here, below every room that traps, each call goes to the report's writer (ReportWriter.h), which
// foundation/report/ sets at every start: building a report reads the settings, the catalogues and
// the machine facts of the rooms above. A report raised before that goes to stderr.
#include "foundation/text/TextValue.h"

#include <initializer_list>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

// Where a fault was caught. Pass the fields by name: callers write
// showErrorReport({.routine = "LogProtokoll", .module = "z_Log"}, error, {values}).
struct ErrorSite {
    std::string_view routine;
    std::string_view module;
    // Source line of the aggregate initialisation, i.e. of the call that names the site.
    int line = static_cast<int>(std::source_location::current().line());
};

// The trapped error. number 0: the error has no number (the report still writes "0 - ").
struct ReportedError {
    int number = 0;
    std::string description;
};

// An error without a number: "Err: 0 - " + error.
void showErrorReport(const ErrorSite& site, std::string_view error,
                     std::initializer_list<TextValue> values = {}) noexcept;
// "Err: " + number + " - " + description. Number 429 (a component is missing) puts text 2412 first.
void showErrorReport(const ErrorSite& site, int number, std::string_view description,
                     std::initializer_list<TextValue> values = {}) noexcept;
// The same with working values collected at run time.
void showErrorReport(const ErrorSite& site, const ReportedError& error,
                     std::span<const TextValue> values) noexcept;

// The memory shortfalls (std::bad_alloc) the traps caught in this run, on any thread. Each is
// counted before its report is built, so also when no memory is left to build one: a road that
// must not go on with what a trapped step left out (an export file, the command-line export) asks
// whether the count moved.
unsigned memoryShortfalls() noexcept;
// Counts one (the traps do).
void countMemoryShortfall() noexcept;
