/*
 * Counts error reports, logs them and hands them to the current sink, which is stderr unless
 * setErrorSink chose another.
 */
#include "foundation/ErrorReport.h"

#include "foundation/Logs.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

class StderrSink : public ErrorSink {
public:
    // Adds a newline; nested reports print like any other.
    void showReport(const std::string& report) override { std::fputs((report + "\n").c_str(), stderr); }
    void appendReport(const std::string& report) override { showReport(report); }
};

StderrSink g_stderrSink;
std::atomic<ErrorSink*> g_sink{&g_stderrSink};
std::atomic<int> g_errCount{0};
std::recursive_mutex g_reportMutex;
bool g_inReport = false; // guarded by g_reportMutex

} // namespace

void setErrorSink(ErrorSink* sink) {
    g_sink = sink ? sink : &g_stderrSink;
}

int ErrCount() {
    return g_errCount.load();
}

void ShowErrorReport(const ErrorSite& site, std::string_view error,
                     std::initializer_list<TextValue> values) noexcept {
    try {
        // Counted first, so the count includes reports whose text could not be built.
        ++g_errCount;
        std::string report = "Modul: " + std::string(site.module) + "\nFunc: " + std::string(site.routine) +
                             "\nLine: " + std::to_string(site.line) + "\nErr: " + std::string(error);
        int i = 0;
        for (const auto& v : values)
            report += "\nDebug" + std::to_string(i++) + ": " + v.text();
        LogError(report, true, true);

        // Recursive, so a report raised by the same thread from inside showReport re-enters here
        // and goes to appendReport instead of deadlocking; other threads wait.
        std::lock_guard lock(g_reportMutex);
        ErrorSink* sink = g_sink.load();
        if (g_inReport) {
            sink->appendReport(report);
            return;
        }
        g_inReport = true;
        // A throwing sink must not leave g_inReport set, or every later report would only be
        // appended.
        try {
            sink->showReport(report);
        } catch (...) {
        }
        g_inReport = false;
    } catch (...) {
        // A report must never fail its caller.
    }
}
