#include "app/ProgramStart.h"

#include "app/CommandLine.h"
#include "app/HeadlessExport.h"
#include "foundation/DataFolders.h"
#include "foundation/DateFormat.h"
#include "foundation/NumberFormat.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SystemFacts.h"
#include "foundation/Translation.h"
#include "foundation/Trap.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <fstream>
#include <thread>

namespace {

constexpr int kRestartTimeoutMs = 20000;
constexpr int kRestartPollMs = 500;

// True while the process exists and is not a zombie.
bool processAlive(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno != ESRCH && errno != EPERM;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state follows the command name in parentheses, which may itself hold ")".
    auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

} // namespace

std::string appVersionText(int major, int minor, int revision) {
    std::string v = std::to_string(major) + "." + std::to_string(minor);
    if (revision >= 1) v += "." + std::to_string(revision);
    return v;
}

std::string programVersionText() {
    return appVersionText(QUOLMAR_VERSION_MAJOR, QUOLMAR_VERSION_MINOR, QUOLMAR_VERSION_PATCH);
}

pid_t restartProcessId(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0] != "-RESTART") return 0;
    const std::string& t = args[1];
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<pid_t>(std::stol(t));
}

bool waitForProcessExit(pid_t pid, int timeoutMs, int pollMs) {
    if (pid <= 0) return true;
    auto start = std::chrono::steady_clock::now();
    while (processAlive(pid)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return !processAlive(pid);
    }
    return true;
}

void InitMain() {
    trap({.routine = "InitMain", .module = "modMainInit"}, [] {
        std::setlocale(LC_ALL, "");
        // Date patterns come from the user's locale; numbers are formatted with separators passed
        // in, so the C library keeps "." for its own conversions.
        std::setlocale(LC_NUMERIC, "C");
        DataFolders folders = resolveDataFolders(executableFolder());
        createDataFolders(folders);
        setDataFolders(folders);
        setProgramSeparators(localeSeparators());
        setProgramDateSeparators(localeDateSeparators());
        InitLocaleFormats();
    });
}

int Main(int argc, const char* const* argv, const std::function<int()>& windowRoad) {
    return trap({.routine = "Main", .module = "modMain"}, 1, [&] {
        recordProgramStart(argc, argv);
        std::vector<std::string> args = argumentsOf(argc, argv);
        if (pid_t old = restartProcessId(args); old > 0) {
            // Ends silently when the old instance does not go away.
            if (!waitForProcessExit(old, kRestartTimeoutMs, kRestartPollMs)) return 1;
        }
        InitMain();
        bool exportMode = isExportCommandLine(args);
        // The command-line export saves nothing back to the settings file, the language neither.
        Init_Sprache("", "QuolmarTL.txt", !exportMode);
        if (exportMode) return runHeadlessExport(args);
        return windowRoad ? windowRoad() : 0;
    });
}

std::vector<std::string> argumentsOf(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}
