#pragma once
// The program's start road, up to where the window takes over: program-wide values, the restart
// wait and the command-line export, which runs without any window or display.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// "major.minor", then ".revision" when the revision is 1 or more: 3, 1, 0 give "3.1".
std::string appVersionText(int major, int minor, int revision);
// The program's version from the build's project version, by the rule above.
std::string programVersionText();

// The process id that a restarting instance hands over as "-RESTART <pid>" (the only two
// arguments); 0 when the arguments are no restart request.
pid_t restartProcessId(const std::vector<std::string>& args);

// Waits until the process is gone, testing first and then every pollMs: true when it is gone (or
// belongs to another user, so it cannot be our old instance; a zombie counts as gone), false when
// it still runs after timeoutMs.
bool waitForProcessExit(pid_t pid, int timeoutMs, int pollMs);

// Fixes the program-wide values before anything is logged: the data folders (created when
// missing), the locale's number and date separators and its date formats. The process keeps the
// "C" rules for numbers, so text-to-number conversions never depend on the user's locale.
void initProgramValues();

// Why the window cannot be shown here, in one line; "" when a display seems reachable. A platform
// chosen by QT_QPA_PLATFORM is trusted; a Wayland display counts when its socket exists; a local X
// display (":N") when its socket accepts a connection; a remote one is trusted.
std::string displayProblem();

// The start road: makes foundation/report/ the writer of reports and logs, records the start time
// and the arguments, then, with "-RESTART <pid>" it first waits for the old instance (500 ms steps,
// 20000 ms at most; then the process ends with 1). A first argument beginning with "-s" runs the
// command-line export and returns its exit status; an export switch anywhere else is a usage error
// (2). Otherwise windowRoad runs and its result is returned, unless there is no display: then one
// line says so and the status is 1, before the settings file is touched. Nothing here needs a
// display. On the export road memory running out ends with the export's status and line for it,
// also before the road began (HeadlessExport.h).
int runProgram(int argc, const char* const* argv, const std::function<int()>& windowRoad);

// Program arguments without the program's own path.
std::vector<std::string> argumentsOf(int argc, const char* const* argv);
