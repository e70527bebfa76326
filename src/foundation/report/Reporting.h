#pragma once
// Setting up the error report and the logs (foundation/errors/ErrorReport.h, Logs.h): the writer
// that builds the reports and writes the log files, the sink a finished report is shown in, the
// values the report reads from the subsystems above, and what the report leaves behind for the
// shut-down.
#include <functional>
#include <string>

// Makes this room the writer of every report and log entry (foundation/errors/ReportWriter.h).
// Every start calls it first: the program's runProgram (the window and the command-line export), the
// tests, the fuzz targets. Calling it again changes nothing.
void installReporting();

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    // Shows a finished report; returns when the user is done with it.
    virtual void showReport(const std::string& report) = 0;
    // A report raised while showReport is running (on any thread): added to the one already open.
    virtual void appendReport(const std::string& report) { (void)report; }
};

// The sink that reports go to; nullptr restores the default (stderr). The sink must outlive its use.
void setErrorSink(ErrorSink* sink);

// Number of reports in this run.
int errorCount();

// Values the report reads from subsystems above the foundation. Each owner registers its own;
// an unset provider gives 0 or an empty text. The language ("Lang: ") is the translation layer's,
// on every road; a registered query replaces it.
void setReportLanguageProvider(std::function<int()> provider);       // "Lang: " (language id)
void setReportStopProvider(std::function<int()> provider);           // "Stop:" (stopStatus)
void setReportScreenProvider(std::function<std::string()> provider); // "Screen: " value

// Set by the error dialog's quit button: the program is ending after an error, and the shut-down
// must not save settings.
void requestQuitAfterError();
bool quitRequestedAfterError();

// A log that could not be written: its path, the errno (0: the entry in its place is not a regular
// file) and why, as the logs say it ("#28 - No space left on device", "not a regular file").
struct LogFailure {
    std::string path;
    int error = 0;
    std::string reason;
};

// Where the first failure of each log goes instead of the error report, on the thread that wrote
// the entry: the command line prints one line, the window says it in its status bar. Whatever it
// does, the entry's writer goes on. nullptr: the error report again.
void setLogFailureReporter(std::function<void(const LogFailure&)> reporter);

// Lets tests start from a clean state: failures are reported once per run and log file.
void resetLogFailureMemory();
