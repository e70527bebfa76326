/*
 * Appends entries to three log files in the data folder. Each entry is written by one
 * open-append-close cycle, so no descriptor is kept between calls. A failure to write the protocol
 * or debug log is shown as an error report only the first time for each path, until
 * resetLogFailureMemory clears that memory. Failures on error.log are never reported.
 */
#include "foundation/Logs.h"

#include "foundation/ErrorReport.h"
#include "foundation/FileOperations.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SystemFacts.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

std::mutex g_failMutex;
std::set<std::string> g_failedLogs; // logs whose failure was already reported in this run

// One entry, one write(). Returns 0 or the errno of the failing step.
int appendEntry(const std::string& path, const std::string& entry) {
    // O_APPEND puts every write at the current end of the file. O_CREAT makes the file on first
    // use with mode 0644.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = 0;
    size_t done = 0;
    // The loop resumes after a partial write and retries a write interrupted by a signal.
    while (done < entry.size()) {
        ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A close error is returned only when the writes succeeded, so the first failing step decides
    // the result.
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// First failure of a log in this run goes to the error report; later ones are dropped.
void reportOnce(const std::string& path, int err, std::string_view routine, std::string_view text) {
    {
        std::lock_guard lock(g_failMutex);
        // insert fails for a path that is already recorded. The lock ends before the report, so
        // ShowErrorReport never runs while g_failMutex is held.
        if (!g_failedLogs.insert(path).second) return;
    }
    ShowErrorReport({.routine = routine, .module = "z_Log"}, GetAPIErrorText(true, err), {path, text});
}

std::string datedLine(std::string_view text) {
    std::string line = logDateTime();
    line += " - ";
    line += text;
    line += '\n';
    return line;
}

} // namespace

std::string logDateTime() {
    return generalDate(std::time(nullptr));
}

void LogProtokoll(std::string_view text) {
    std::string path = DataPath() + "Quolmar.log";
    if (int err = appendEntry(path, datedLine(text))) reportOnce(path, err, "LogProtokoll", text);
}

void LogError(std::string_view text, bool withBlankLine, bool withDate) {
    // Without a date the text gets only its newline. withBlankLine adds a second newline, which
    // leaves an empty line after the entry.
    std::string entry = withDate ? datedLine(text) : std::string(text) + '\n';
    if (withBlankLine) entry += '\n';
    appendEntry(DataPath() + "error.log", entry); // silent: never raises a second report
}

void LogDebug(std::string_view routineText, std::initializer_list<TextValue> values) {
    std::string text(routineText);
    for (const auto& v : values) {
        text += ", ";
        text += v.text();
    }
    std::string path = DataPath() + "debug.log";
    if (int err = appendEntry(path, datedLine(text))) reportOnce(path, err, "LogDebug", text);
}

void resetLogFailureMemory() {
    std::lock_guard lock(g_failMutex);
    g_failedLogs.clear();
}
