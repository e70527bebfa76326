#pragma once
// Crash capture for processor faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP). The handler runs
// on an alternate stack, writes a report to "error.log" (and stderr) with async-signal-safe calls
// only, puts the previous handler back and raises the signal again, so the process ends by it.
// A fault cannot be resumed safely, so the program never continues after one.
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

// Installs the handlers; a second call while installed changes nothing. The report's fixed facts
// and the log's path (DataPath() + "error.log") are taken now. Returns true.
bool InstallExceptionFilter();

// Puts back the handlers that were in force before InstallExceptionFilter; nothing when not installed.
void RemoveExceptionFilter();

// The action that was in force for signal before the installation; nullptr when the filter is not
// installed or does not handle that signal.
const struct sigaction* PreviousExceptionFilter(int signal);
