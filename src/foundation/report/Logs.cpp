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
    std::function<void(const std::string&)> reporter;
};
LogFailures g_failures;

// One entry, one write(). Returns "" or why the entry could not be written.
std::string appendEntry(const std::string& path, const std::string& entry) {
    const int error = appendToLog(path.c_str(), entry);
    if (error == 0) return {};
    return error == kLogNotARegularFile ? std::string(kNotARegularFileText) : systemErrorText(true, error);
}

// First failure of a log in this run goes to the error report (or the reporter set for it); later
// ones are dropped.
void reportOnce(const std::string& path, const std::string& reason, std::string_view routine,
                std::string_view text) {
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard lock(g_failures.mutex);
        if (!g_failures.reported.insert(path).second) return;
        reporter = g_failures.reporter;
    }
    if (reporter) {
        reporter("cannot write the log " + path + ": " + reason);
        return;
    }
    // The report writes the errno as the error's number and the system's text as its description.
    const int number = errnoOfAPIErrorText(reason);
    showErrorReport({.routine = routine, .module = "z_Log"}, number,
                    number != 0 ? systemErrorText(false, number) : reason, {path, text});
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
    if (std::string why = appendEntry(path, datedLine(text)); !why.empty())
        reportOnce(path, why, "LogProtokoll", text);
}

void FileReportWriter::logError(std::string_view text, bool withBlankLine, bool withDate) {
    std::string entry = withDate ? datedLine(text) : std::string(text) + '\n';
    if (withBlankLine) entry += '\n';
    appendEntry(dataFolderPath() + "error.log", entry); // silent: never raises a second report
}

void FileReportWriter::logNotSaved(std::string_view text) {
    const std::string line = datedLine(text);
    if (!appendEntry(dataFolderPath() + "error.log", line).empty()) std::fputs(line.c_str(), stderr);
}

void FileReportWriter::logDebug(std::string_view text) {
    std::string path = dataFolderPath() + "debug.log";
    if (std::string why = appendEntry(path, datedLine(text)); !why.empty())
        reportOnce(path, why, "LogDebug", text);
}

void setLogFailureReporter(std::function<void(const std::string&)> reporter) {
    std::lock_guard lock(g_failures.mutex);
    g_failures.reporter = std::move(reporter);
}

void resetLogFailureMemory() {
    std::lock_guard lock(g_failures.mutex);
    g_failures.reported.clear();
}
