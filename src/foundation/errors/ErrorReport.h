#pragma once
// The central error report: every trapped fault ends here. It counts the error, builds the report
// with the machine facts, appends it to "error.log" and hands it to the sink (the error dialog in
// the window, stderr on the command line). It never throws. A report raised while another is
// being shown is appended to the one already open instead of opening a second one.
// Declared here, below every room that traps; defined in foundation/report/, since building a
// report reads the settings, the catalogues and the machine facts of the rooms above.
#include "foundation/text/TextValue.h"

#include <functional>
#include <initializer_list>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

// Where a fault was caught. Pass the fields by name: callers write
// ShowErrorReport({.routine = "LogProtokoll", .module = "z_Log"}, error, {values}).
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

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    // Shows a finished report; returns when the user is done with it.
    virtual void showReport(const std::string& report) = 0;
    // A report raised while showReport is running (on any thread): added to the one already open.
    virtual void appendReport(const std::string& report) { (void)report; }
};

// An error without a number: "Err: 0 - " + error.
void ShowErrorReport(const ErrorSite& site, std::string_view error,
                     std::initializer_list<TextValue> values = {}) noexcept;
// "Err: " + number + " - " + description. Number 429 (a component is missing) puts text 2412 first.
void ShowErrorReport(const ErrorSite& site, int number, std::string_view description,
                     std::initializer_list<TextValue> values = {}) noexcept;
// The same with working values collected at run time.
void ShowErrorReport(const ErrorSite& site, const ReportedError& error,
                     std::span<const TextValue> values) noexcept;

// The sink that reports go to; nullptr restores the default (stderr). The sink must outlive its use.
void setErrorSink(ErrorSink* sink);

// Number of reports in this run.
int ErrCount();

// Values the report reads from subsystems above the foundation. Each owner registers its own;
// an unset provider gives 0 or an empty text. The language ("Lang: ") is the translation layer's,
// on every road; a registered query replaces it.
void setReportLanguageProvider(std::function<int()> provider);       // "Lang: " (language id)
void setReportStopProvider(std::function<int()> provider);           // "Stop:" (StopStatus)
void setReportScreenProvider(std::function<std::string()> provider); // "Screen: " value

// Set by the error dialog's quit button: the program is ending after an error, and the shut-down
// must not save settings.
void requestQuitAfterError();
bool quitRequestedAfterError();
