#pragma once
// Crash capture for processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP). The handler runs
// on the faulting thread's alternate stack (the installing thread gets one at installation, every
// other thread the program starts holds a ThreadFaultStack), so a stack overflow is reported too.
// It writes a report to "error.log" by the rule of every log (LogFile.h: never anything but a
// regular file, never an open that waits) and to stderr, where a line after the report says why the
// log did not take it, with async-signal-safe calls only; then it puts the previous handler back
// and raises the signal again, so the process ends by it. A fault cannot be resumed safely, so the
// program never continues after one.
//
// The report has every line of an ordinary error report, in the same order and the same date form.
// What the handler cannot ask for (names, texts, the locale, the time zone, the screen) is gathered
// outside it: at installation, then again by refreshCrashReport and keepCrashReportCurrent. During
// the fault the handler reads only the clock, the memory figures from /proc and the effective user.
#include "foundation/files/MappedPages.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

// The signals the filter handles.
inline constexpr int kFilteredSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// The fault's name as the reports print it: "EXCEPTION_ACCESS_VIOLATION", ... or
// "Unknown exception type". code is the siginfo si_code.
const char* exceptionName(int signal, int code);

// The text of the report's "Err: " line after the number:
// "An unhandled error (<name>) \noccurred at: <address>. NOT ok to continue."
std::string exceptionText(int signal, int code, std::uintptr_t address);

// An alternate signal stack for the calling thread while the object lives: set when it is made,
// taken away and freed when it goes. Signal handlers are process-wide but alternate stacks are per
// thread, and a thread without one dies of a stack overflow without a report. Every thread the
// program starts makes one first thing:
//   std::thread([] { const ThreadFaultStack faultStack; ... });
// A thread that has an alternate stack already keeps it.
class ThreadFaultStack {
public:
    ThreadFaultStack();
    ~ThreadFaultStack();
    ThreadFaultStack(const ThreadFaultStack&) = delete;
    ThreadFaultStack& operator=(const ThreadFaultStack&) = delete;

private:
    MappedPages m_stack; // none when the thread kept its own or none could be made
};

// Installs the handlers and gathers the report's facts; a second call while installed changes
// nothing. The log's path (dataFolderPath() + "error.log") is taken now too. Returns true.
bool installExceptionFilter();

// Puts back the handlers that were in force before installExceptionFilter; nothing when not installed.
void removeExceptionFilter();

// The action that was in force for signal before the installation; nullptr when the filter is not
// installed or does not handle that signal.
const struct sigaction* previousExceptionFilter(int signal);

// Gathers the report's facts anew (screen, language, date format, time zone and its next change,
// ...); nothing when the filter is not installed, or when a refresh is running already. Not in a
// signal handler.
void refreshCrashReport();
// The same at most once a minute: cheap enough for every log entry.
void keepCrashReportCurrent();

// The stop status as the fault finds it: a lock-free counter that outlives the filter. nullptr: the
// value the report's stop provider gave at the last refresh.
void setCrashStopSource(const std::atomic<int>* status);

// The entry the handler would append to the error log for that fault now (date, " - ", the report,
// an empty line), built by the handler's own code; "" when the filter is not installed.
std::string crashReportEntry(int signal, int code, std::uintptr_t address);
