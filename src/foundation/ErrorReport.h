#pragma once
// The central error report: every trapped fault ends here. It counts the error, writes the report
// to "error.log" and hands it to the sink (the error dialog in the window, stderr on the command
// line). It never throws, and a report raised while one is being shown is only appended.
#include "foundation/TextValue.h"

#include <initializer_list>
#include <string>
#include <string_view>

struct ErrorSite {
    std::string_view routine;
    std::string_view module;
    int line = 0;
};

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    // Shows a finished report. Called with no other report in progress.
    virtual void showReport(const std::string& report) = 0;
    // A report raised while another is being shown: appended to the one already open.
    virtual void appendReport(const std::string& report) { (void)report; }
};

void ShowErrorReport(const ErrorSite& site, std::string_view error,
                     std::initializer_list<TextValue> values = {}) noexcept;

// The sink that reports go to; nullptr restores the default (stderr).
void setErrorSink(ErrorSink* sink);

// Number of reports in this run.
int ErrCount();
