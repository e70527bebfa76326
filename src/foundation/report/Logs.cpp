#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/ErrorText.h"
#include "foundation/files/FileOperations.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/FileReportWriter.h"
#include "foundation/report/LogFile.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <set>

namespace {

// The logs' failure state, one per program; any thread that writes a log reads and writes it under
// mutex.
struct LogFailures {
    std::mutex mutex;
    std::set<std::string> reported; // logs whose failure was already reported in this run
    std::function<void(const LogFailure&)> reporter;
};
LogFailures g_failures;

// First failure of a log in this run goes to the reporter set for it (or the error report); later
// ones are dropped. Its own failure never reaches the entry's writer.
void reportOnce(const std::string& path, int error, std::string_view routine, std::string_view text) {
    try {
        std::function<void(const LogFailure&)> reporter;
        {
            std::lock_guard lock(g_failures.mutex);
            if (!g_failures.reported.insert(path).second) return;
            reporter = g_failures.reporter;
        }
        const bool regular = error != kLogNotARegularFile;
        LogFailure failure{.path = path,
                           .error = regular ? error : 0,
                           .reason =
                               regular ? systemErrorText(true, error) : std::string(kNotARegularFileText)};
        if (reporter) {
            reporter(failure);
            return;
        }
        // The report writes the errno as the error's number and the system's text as its description.
        showErrorReport({.routine = routine, .module = "z_Log"}, failure.error,
                        regular ? systemErrorText(false, error) : failure.reason, {path, text});
    } catch (...) {
    }
}

std::string datedLine(std::string_view text) {
    keepCrashReportCurrent(); // the crash report's clock and facts follow the logs
    // "General Date": the short date, a blank, the long time.
    std::string line = generalDate(std::time(nullptr));
    line += " - ";
    line += text;
    line += '\n';
    return line;
}

} // namespace

void FileReportWriter::logActivity(std::string_view text) {
    std::string path = dataFolderPath() + "Quolmar.log";
    if (const int error = appendToLog(path.c_str(), datedLine(text)); error != 0)
        reportOnce(path, error, "LogProtokoll", text);
}

void FileReportWriter::logError(std::string_view text, bool withBlankLine, bool withDate) {
    std::string entry = withDate ? datedLine(text) : std::string(text) + '\n';
    if (withBlankLine) entry += '\n';
    appendToLog((dataFolderPath() + "error.log").c_str(), entry); // silent: never raises a second report
}

void FileReportWriter::logNotSaved(std::string_view text) {
    const std::string line = datedLine(text);
    if (appendToLog((dataFolderPath() + "error.log").c_str(), line) != 0) std::fputs(line.c_str(), stderr);
}

void FileReportWriter::logDebug(std::string_view text) {
    std::string path = dataFolderPath() + "debug.log";
    if (const int error = appendToLog(path.c_str(), datedLine(text)); error != 0)
        reportOnce(path, error, "LogDebug", text);
}

void setLogFailureReporter(std::function<void(const LogFailure&)> reporter) {
    std::lock_guard lock(g_failures.mutex);
    g_failures.reporter = std::move(reporter);
}

void resetLogFailureMemory() {
    std::lock_guard lock(g_failures.mutex);
    g_failures.reported.clear();
}
