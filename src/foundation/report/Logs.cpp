#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/ErrorText.h"
#include "foundation/files/FileOperations.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/FileReportWriter.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The logs' failure state, one per program; any thread that writes a log reads and writes it under
// mutex.
struct LogFailures {
    std::mutex mutex;
    std::set<std::string> reported; // logs whose failure was already reported in this run
    std::function<void(const std::string&)> reporter;
};
LogFailures g_failures;

// One entry, one write(). Returns "" or why the entry could not be written. Only a regular file is
// a log: a FIFO or a device put in its place is never opened for writing, and the open does not
// wait for anything.
std::string appendEntry(const std::string& path, const std::string& entry) {
    constexpr const char* kNotAFile = "not a regular file";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kNotAFile;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return systemErrorText(true, errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotAFile;
    }
    int err = 0;
    size_t done = 0;
    while (done < entry.size()) {
        ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    return err ? systemErrorText(true, err) : std::string();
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
