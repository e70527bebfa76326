#include "app/ProgramStart.h"

#include "app/CommandLine.h"
#include "app/HeadlessExport.h"
#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/DataFolders.h"
#include "foundation/formats/DateFormat.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/NumberFormat.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Whether a Unix socket at this address accepts a connection; abstract: in the abstract namespace.
bool socketAccepts(const std::string& address, bool abstract) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (address.size() + offset >= sizeof sa.sun_path) return false;
    std::memcpy(sa.sun_path + offset, address.data(), address.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + address.size());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), length) == 0;
    ::close(fd);
    return ok;
}

} // namespace

std::string displayProblem() {
    if (!environment("QT_QPA_PLATFORM").empty()) return "";
    if (const std::string wayland = environment("WAYLAND_DISPLAY"); !wayland.empty()) {
        const std::string socket =
            wayland.starts_with("/") ? wayland : environment("XDG_RUNTIME_DIR") + "/" + wayland;
        struct stat st;
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "";
    }
    const std::string display = environment("DISPLAY");
    if (display.empty()) return "no display to show the window on (DISPLAY is not set)";
    // ":N", ":N.S" or "unix:N": the X server listens on /tmp/.X11-unix/XN, usually also abstract.
    std::string number;
    if (display.starts_with(":"))
        number = display.substr(1);
    else if (display.starts_with("unix:"))
        number = display.substr(5);
    else
        return ""; // a remote display: only Qt can tell
    number = number.substr(0, number.find('.'));
    const std::string socket = "/tmp/.X11-unix/X" + number;
    if (socketAccepts(socket, true) || socketAccepts(socket, false)) return "";
    return "cannot connect to the display " + display;
}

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

void initProgramValues() {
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
        setProgramDateFormats(localeDateFormats());
        readLocaleFormats();
    });
}

int runProgram(int argc, const char* const* argv, const std::function<int()>& windowRoad) {
    installReporting();
    // The export road, told without allocating: on it memory may run out from the first step.
    const bool exportRoad = argc > 1 && argv[1] && std::string_view(argv[1]).starts_with("-s");
    if (exportRoad) prepareExportProgram();
    const int status = trap({.routine = "Main", .module = "modMain"}, 1, [&] {
        recordProgramStart(argc, argv);
        std::vector<std::string> args = argumentsOf(argc, argv);
        if (pid_t old = restartProcessId(args); old > 0) {
            // Ends silently when the old instance does not go away.
            if (!waitForProcessExit(old, kRestartTimeoutMs, kRestartPollMs)) return 1;
        }
        initProgramValues();
        if (isExportCommandLine(args)) {
            // The command-line export saves nothing back to the settings file, the language neither.
            chooseLanguage("QuolmarTL.txt", false);
            return runHeadlessExport(args);
        }
        if (hasMisplacedExportSwitch(args)) {
            std::cerr << "quolmar: -s must be the first argument; usage: quolmar -s[LEVELS] [-dDIGIT] "
                         "OUTFILE FOLDER...\n";
            return static_cast<int>(ExitUsage);
        }
        if (const std::string problem = displayProblem(); !problem.empty()) {
            std::cerr << "quolmar: " << problem
                      << "; the export without a window is: quolmar -s OUTFILE FOLDER...\n";
            return 1;
        }
        chooseLanguage("QuolmarTL.txt", true);
        return windowRoad ? windowRoad() : 0;
    });
    // Memory ran out before the export began (the road itself tells its own shortfalls).
    if (exportRoad && status == 1 && memoryShortfalls() != 0) return endExportOutOfMemory(std::cerr);
    return status;
}

std::vector<std::string> argumentsOf(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}
