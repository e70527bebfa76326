#include "foundation/report/ExceptionFilter.h"
#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/ErrorReport.h"
#include "foundation/report/Reporting.h"
#include "lists/DriveSpaceProbe.h"
#include "scan/ParallelDirectoryReader.h"
#include "scan/ScanSession.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(ExceptionFilter, NamesOfTheFaults) {
    const struct {
        int signal;
        int code;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGBUS, BUS_ADRALN, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGFPE, FPE_INTDIV, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTINV, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTOVF, "EXCEPTION_FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, "Unknown exception type"},
        {SIGFPE, FPE_FLTRES, "Unknown exception type"},
        {SIGILL, ILL_PRVOPC, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGILL, ILL_ILLOPC, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGTRAP, TRAP_BRKPT, "EXCEPTION_BREAKPOINT"},
        {SIGABRT, 0, "Unknown exception type"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(exceptionName(c.signal, c.code), c.name) << c.signal << "/" << c.code;

    EXPECT_EQ(
        exceptionText(SIGFPE, FPE_INTDIV, 4198400),
        "An unhandled error (EXCEPTION_INT_DIVIDE_BY_ZERO) \noccurred at: 4198400. NOT ok to continue.");
    // Addresses are written in full width, never cut to 32 bits.
    EXPECT_NE(exceptionText(SIGSEGV, SEGV_MAPERR, 0x7fffffffe000u).find("occurred at: 140737488347136."),
              std::string::npos);
}

void otherHandler(int) {}

TEST(ExceptionFilter, InstallKeepsThePreviousAndRemoveRestoresIt) {
    struct sigaction mine {
    }, current{}, saved{};
    mine.sa_handler = otherHandler;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGBUS, &mine, &saved), 0);

    EXPECT_EQ(previousExceptionFilter(SIGBUS), nullptr);
    EXPECT_TRUE(installExceptionFilter());
    ASSERT_NE(previousExceptionFilter(SIGBUS), nullptr);
    EXPECT_EQ(previousExceptionFilter(SIGBUS)->sa_handler, otherHandler);
    ::sigaction(SIGBUS, nullptr, &current);
    EXPECT_TRUE(current.sa_flags & SA_ONSTACK);
    EXPECT_NE(current.sa_handler, otherHandler);

    // A second installation keeps the first previous action.
    EXPECT_TRUE(installExceptionFilter());
    EXPECT_EQ(previousExceptionFilter(SIGBUS)->sa_handler, otherHandler);

    removeExceptionFilter();
    EXPECT_EQ(previousExceptionFilter(SIGBUS), nullptr);
    ::sigaction(SIGBUS, nullptr, &current);
    EXPECT_EQ(current.sa_handler, otherHandler);
    removeExceptionFilter(); // harmless when not installed

    // And it can be installed again.
    EXPECT_TRUE(installExceptionFilter());
    EXPECT_EQ(previousExceptionFilter(SIGBUS)->sa_handler, otherHandler);
    removeExceptionFilter();
    ::sigaction(SIGBUS, &saved, nullptr);
}

// Dereferences a null pointer the compiler cannot see; the sanitizers must not catch it first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull() {
    volatile int* volatile p = nullptr; // a volatile store: it may not be optimised away
    *p = 1;
}

void exitWith42(int) {
    ::_exit(42);
}

// Forks a child that installs the filter over `previous` and crashes; returns the wait status.
int crashInChild(const std::string& dataFolder, void (*previous)(int)) {
    pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit noCore {};
        ::setrlimit(RLIMIT_CORE, &noCore);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        DataFolders f;
        f.appPath = f.configPath = f.dataPath = dataFolder;
        setDataFolders(f);
        struct sigaction before {};
        before.sa_handler = previous;
        sigemptyset(&before.sa_mask);
        ::sigaction(SIGSEGV, &before, nullptr);
        installExceptionFilter();
        writeThroughNull();
        ::_exit(3); // not reached
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(ExceptionFilter, FaultInChildIsLoggedAndEndsTheProcess) {
    TempTree folder{TempTree::ProgramDataFolder};
    int status = crashInChild(folder.folder(), SIG_DFL);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::string log = folder.read("error.log");
    EXPECT_NE(log.find("Func: AppExceptionFilter\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Err: -2147220991 - An unhandled error (EXCEPTION_ACCESS_VIOLATION) \noccurred at: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nDatapath: " + folder.path("\n")), std::string::npos) << log;
    EXPECT_NE(log.find("\nDebug0: 11\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nDebug2: 0\n"), std::string::npos) << log; // the address written to
    EXPECT_TRUE(log.ends_with("\n\n"));
}

TEST(ExceptionFilter, FaultReachesThePreviousHandlerAfterTheReport) {
    TempTree folder{TempTree::ProgramDataFolder};
    int status = crashInChild(folder.folder(), exitWith42);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_NE(folder.read("error.log").find("EXCEPTION_ACCESS_VIOLATION"), std::string::npos);
}

// Recurses until the thread's stack is used up.
volatile bool g_deepEnough = false;
__attribute__((noinline, no_sanitize("address", "undefined"))) int overflowStack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_deepEnough) return frame[0];
    return overflowStack(depth + 1) + frame[0];
}

// A stack overflow on any thread the program starts is reported as one on the main thread is: the
// handler needs an alternate stack on the faulting thread.
TEST(ExceptionFilter, StackOverflowOnTheProgramsThreadsIsReported) {
    const struct {
        const char* thread;
        // Runs code of the test on such a thread, which overflows; folders it needs go into `data`,
        // which the parent removes (the child never gets to clean up).
        std::function<void(TempTree& data)> overflow;
    } cases[] = {
        {"folder reader's worker",
         [](TempTree& data) {
             for (const char* folder : {"tree/a/x", "tree/b/y", "tree/c/z"})
                 data.makeFolder(folder);
             ParallelDirectoryReader reader(2);
             const std::thread::id walk = std::this_thread::get_id();
             reader.setReadHook([walk](const std::string&) {
                 if (std::this_thread::get_id() != walk) overflowStack(0);
             });
             ScanResults results;
             ScanOptions options;
             ScanSession session(results, options, nullptr, nullptr, &reader);
             session.queue().push_back(data.path("tree"));
             session.runQueue();
         }},
        {"drive-space probe",
         [](TempTree&) {
             DriveSpaceProbe probe([](const std::string&) -> std::optional<DriveSpace> {
                 overflowStack(0);
                 return std::nullopt;
             });
             probe.measure({"/"}, std::chrono::seconds(30));
         }},
    };
    for (const auto& c : cases) {
        TempTree folder{TempTree::ProgramDataFolder};
        const ChildOutcome out = runInChild([&] {
            struct rlimit noCore {};
            ::setrlimit(RLIMIT_CORE, &noCore);
            installExceptionFilter();
            c.overflow(folder);
            return 3; // not reached
        });
        EXPECT_NE(out.exitStatus, 3) << c.thread;
        const std::string log = folder.read("error.log");
        EXPECT_NE(log.find("Err: -2147220991 - An unhandled error (EXCEPTION_ACCESS_VIOLATION)"),
                  std::string::npos)
            << c.thread << ": " << log << out.stderrText;
        EXPECT_NE(out.stderrText.find("Func: AppExceptionFilter"), std::string::npos) << c.thread;
    }
}

// ---- the report's contents ----------------------------------------------------------------

// One entry of the error log: the date before " - " and the report after it.
struct LogEntry {
    std::string date;
    std::string report;
};

std::vector<LogEntry> logEntries(const std::string& log) {
    std::vector<LogEntry> entries;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find("\n\n", pos);
        std::string entry = log.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t dash = entry.find(" - ");
        if (dash != std::string::npos) entries.push_back({entry.substr(0, dash), entry.substr(dash + 3)});
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    return entries;
}

// The labels of a report's lines ("Time:", "App:", ..., "Stop:"), in order; the second line of the
// fault's description is none.
std::vector<std::string> labels(const std::string& report) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= report.size()) {
        size_t end = report.find('\n', pos);
        std::string line = report.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.starts_with("occurred at: ")) out.push_back(line.substr(0, line.find(':') + 1));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

std::string lineOf(const std::string& report, const std::string& label) {
    size_t at = report.find("\n" + label);
    if (at == std::string::npos) return "(missing)";
    at += 1 + label.size();
    return report.substr(at, report.find('\n', at) - at);
}

// Seconds of a date in the C locale's general form ("%m/%d/%y %H:%M:%S"), read as UTC; -1 when it
// is not of that form.
long long secondsOfDate(const std::string& date) {
    if (!std::regex_match(date, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) return -1;
    std::tm tm{};
    ::strptime(date.c_str(), "%m/%d/%y %H:%M:%S", &tm);
    return static_cast<long long>(::timegm(&tm));
}

struct FixtureCrash {
    ChildOutcome outcome;
    std::vector<LogEntry> entries; // the fixture's ordinary report, then the crash report
};

// Runs the crash fixture on a data folder (ending in "/") in a time zone half an hour off the hour,
// so that a report in UTC or in a whole-hour offset shows. A fixture that has not ended after a
// minute is ended by SIGALRM.
ChildOutcome runCrashFixture(const std::string& dataFolder, const char* fault) {
    return runInChild([&] {
        struct rlimit noCore {};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::alarm(60);
        ::setenv("TZ", "XST-5:30", 1);
        // Under the address or thread sanitizer its own fault handlers would end the fixture after
        // ours (with an exit status, not the signal): the fault must end it as in a plain build.
        for (const char* sanitizer : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
            const char* given = std::getenv(sanitizer);
            const std::string options =
                std::string(given ? given : "") + ":handle_segv=0:handle_sigfpe=0:handle_sigbus=0";
            ::setenv(sanitizer, options.c_str(), 1);
        }
        ::execl(CRASH_FIXTURE, CRASH_FIXTURE, dataFolder.c_str(), fault, "one", "two words",
                static_cast<char*>(nullptr));
        return 126;
    });
}

FixtureCrash crashFixture(const TempTree& folder, const char* fault) {
    FixtureCrash c;
    c.outcome = runCrashFixture(folder.folder(), fault);
    c.entries = logEntries(folder.read("error.log"));
    return c;
}

void expectFullCrashReport(const FixtureCrash& c, int signal, const char* faultName) {
    ASSERT_EQ(c.outcome.signal, signal) << "exit " << c.outcome.exitStatus << "\n" << c.outcome.stderrText;
    ASSERT_EQ(c.entries.size(), 2u) << c.outcome.stderrText;
    const LogEntry& ordinary = c.entries[0];
    const LogEntry& crash = c.entries[1];

    // Every line of an ordinary report, in the same order.
    EXPECT_EQ(labels(crash.report), labels(ordinary.report)) << crash.report;
    EXPECT_NE(crash.report.find(std::string("\nErr: -2147220991 - An unhandled error (") + faultName +
                                ") \noccurred at: "),
              std::string::npos)
        << crash.report;

    // The same date form, in local time, in front and after "Time: ".
    EXPECT_EQ(lineOf("\n" + crash.report, "Time: "), crash.date);
    long long ordinaryAt = secondsOfDate(ordinary.date);
    long long crashAt = secondsOfDate(crash.date);
    ASSERT_GE(ordinaryAt, 0) << ordinary.date;
    ASSERT_GE(crashAt, 0) << crash.date;
    EXPECT_LE(crashAt - ordinaryAt, 5) << ordinary.date << " / " << crash.date;
    EXPECT_GE(crashAt, ordinaryAt) << ordinary.date << " / " << crash.date;

    // The values read at the fault, and those kept from before it.
    const std::string& r = crash.report;
    EXPECT_TRUE(std::regex_match(lineOf(r, "AppUp: "), std::regex(R"(0:00:0\d)"))) << lineOf(r, "AppUp: ");
    EXPECT_TRUE(std::regex_match(lineOf(r, "SysUp: "), std::regex(R"((\d+ days? )?\d+:\d\d:\d\d)")))
        << lineOf(r, "SysUp: ");
    const std::regex freeOfTotal(R"([\d,]+\.\d\d MB Free / [\d,]+\.\d\d MB Total)");
    for (const char* label : {"PhysRAM: ", "Pagefile: ", "VirtMem: "})
        EXPECT_TRUE(std::regex_match(lineOf(r, label), freeOfTotal)) << label << lineOf(r, label);
    EXPECT_TRUE(std::regex_match(lineOf(r, "MemLoad: "), std::regex(R"(\d{1,3}%)")))
        << lineOf(r, "MemLoad: ");
    EXPECT_TRUE(std::regex_match(lineOf(r, "RAM used: "), std::regex(R"([\d,]+\.\d\d MB)")));
    EXPECT_NE(lineOf(r, "RAM used: "), "0.00 MB");
    EXPECT_EQ(lineOf(r, "Screen: "), "1024x768xTrueColor (16777216)");
    EXPECT_EQ(lineOf(r, "Command: "), "one \"two words\"");
    EXPECT_EQ(lineOf(r, "Admin: "), ::geteuid() == 0 ? "True" : "False");
    EXPECT_EQ(lineOf(r, "Errcount: "), "2");
    EXPECT_EQ(lineOf(r, "Lang: "), "9");
    EXPECT_EQ(lineOf(r, "Stop:"), "4"); // as it was at the fault, not at the installation
    EXPECT_EQ(lineOf(r, "Debug0: "), std::to_string(signal));
}

// The fixture stops with status 97 at the first allocation, stdio write, or time or locale call
// after the fault, so a report here was also written with safe calls only.
TEST(ExceptionFilter, CrashReportHasEveryLineOfAnOrdinaryReport) {
    TempTree folder{TempTree::ProgramDataFolder};
    SCOPED_TRACE("access violation");
    expectFullCrashReport(crashFixture(folder, "segv"), SIGSEGV, "EXCEPTION_ACCESS_VIOLATION");
}

TEST(ExceptionFilter, CrashReportOfADivisionByZero) {
#if defined(__x86_64__) || defined(__i386__)
    TempTree folder{TempTree::ProgramDataFolder};
    expectFullCrashReport(crashFixture(folder, "fpe"), SIGFPE, "EXCEPTION_INT_DIVIDE_BY_ZERO");
#else
    GTEST_SKIP() << "an integer division by zero does not trap on this processor";
#endif
}

// At a fault the error log follows the rule of every log: a link is followed, and only a regular
// file is written. Nothing waits: a FIFO without a reader once held the crash for ever. The report
// then goes to stderr alone, followed by a line that says why the log did not take it.
TEST(ExceptionFilter, CrashLogIsOnlyARegularFileAndNothingWaits) {
    const struct {
        const char* name;
        // Puts the case's entry at "error.log" of data; `elsewhere` holds what a link leads to.
        // false: it cannot be made here.
        std::function<bool(TempTree& data, TempTree& elsewhere)> make;
        bool written; // the report lands in elsewhere's "target.log"
    } cases[] = {
        {"FIFO", [](TempTree& d, TempTree&) { return ::mkfifo(d.path("error.log").c_str(), 0600) == 0; },
         false},
        {"link to a FIFO",
         [](TempTree& d, TempTree& e) {
             d.symlink(e.path("pipe"), "error.log");
             return ::mkfifo(e.path("pipe").c_str(), 0600) == 0;
         },
         false},
        {"link to /dev/null",
         [](TempTree& d, TempTree&) {
             d.symlink("/dev/null", "error.log");
             return true;
         },
         false},
        {"character device",
         [](TempTree& d, TempTree&) {
             return ::mknod(d.path("error.log").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
         },
         false},
        {"link to a regular file",
         [](TempTree& d, TempTree& e) {
             d.symlink(e.writeText("target.log", "before\n"), "error.log");
             return true;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree data, elsewhere;
        if (!c.make(data, elsewhere)) continue; // a device node needs the right to make one
        const ChildOutcome out = runCrashFixture(data.folder(), "segv");
        ASSERT_EQ(out.signal, SIGSEGV) << "exit " << out.exitStatus << "\n" << out.stderrText;
        EXPECT_NE(out.stderrText.find("Func: AppExceptionFilter\n"), std::string::npos) << out.stderrText;
        const std::string refused =
            "cannot write the log " + data.path("error.log") + ": not a regular file\n";
        if (c.written) {
            EXPECT_EQ(out.stderrText.find("cannot write the log"), std::string::npos) << out.stderrText;
            const std::vector<LogEntry> entries = logEntries(elsewhere.read("target.log").substr(7));
            ASSERT_EQ(entries.size(), 2u) << elsewhere.read("target.log");
            EXPECT_NE(entries[1].report.find("Func: AppExceptionFilter\n"), std::string::npos);
        } else {
            EXPECT_TRUE(out.stderrText.ends_with(refused)) << out.stderrText;
        }
    }
}

// On a full disk the line names the system's error.
TEST(ExceptionFilter, CrashLogOnAFullDiskIsSaidOnStderr) {
    SmallTmpfs disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    disk.fill();
    const ChildOutcome out = runCrashFixture(disk.root() + "/", "segv");
    ASSERT_EQ(out.signal, SIGSEGV) << "exit " << out.exitStatus << "\n" << out.stderrText;
    EXPECT_NE(out.stderrText.find("Func: AppExceptionFilter\n"), std::string::npos) << out.stderrText;
    EXPECT_TRUE(out.stderrText.ends_with("cannot write the log " + disk.path("error.log") +
                                         ": #28 - No space left on device\n"))
        << out.stderrText;
}

// What the handler cannot read itself is kept; a refresh brings it up to date.
TEST(ExceptionFilter, KeptFactsFollowARefresh) {
    TempTree folder{TempTree::ProgramDataFolder};
    std::string screen = "800x600xHighColor (65536)";
    int language = 16;
    setReportScreenProvider([&] { return screen; });
    setReportLanguageProvider([&] { return language; });
    std::optional<ScopedTimeZone> zone(std::in_place, "AAA-2");

    ASSERT_TRUE(installExceptionFilter());
    auto entryNow = [] {
        struct Dated {
            std::string before, entry, after;
        } d;
        // The clock the handler reads: std::time follows a coarser one, which may still tell the
        // second before for a few milliseconds after the precise one moved on.
        const auto now = [] {
            struct timespec ts {};
            ::clock_gettime(CLOCK_REALTIME, &ts);
            return ts.tv_sec;
        };
        d.before = generalDate(now());
        d.entry = crashReportEntry(SIGSEGV, SEGV_MAPERR, 4096);
        d.after = generalDate(now());
        return d;
    };
    auto expectDatedNow = [](const auto& d) {
        std::string date = d.entry.substr(0, d.entry.find(" - "));
        EXPECT_TRUE(date == d.before || date == d.after) << date << " / " << d.before;
        EXPECT_NE(d.entry.find(" - Time: " + date + "\n"), std::string::npos);
    };
    auto first = entryNow();
    expectDatedNow(first);
    EXPECT_NE(first.entry.find("\nErr: -2147220991 - An unhandled error (EXCEPTION_ACCESS_VIOLATION) "
                               "\noccurred at: 4096. NOT ok to continue.\n"),
              std::string::npos)
        << first.entry;
    EXPECT_EQ(lineOf(first.entry, "Screen: "), screen);
    EXPECT_EQ(lineOf(first.entry, "Lang: "), "16");
    EXPECT_TRUE(first.entry.ends_with("\n\n"));

    // Changes are not seen before the next refresh, and all of them after it.
    screen = "1920x1080xTrueColor (16777216)";
    language = 19;
    zone.emplace("BBB+7");
    EXPECT_EQ(lineOf(entryNow().entry, "Screen: "), "800x600xHighColor (65536)");
    refreshCrashReport();
    auto second = entryNow();
    expectDatedNow(second);
    EXPECT_EQ(lineOf(second.entry, "Screen: "), screen);
    EXPECT_EQ(lineOf(second.entry, "Lang: "), "19");

    removeExceptionFilter();
    EXPECT_EQ(crashReportEntry(SIGSEGV, SEGV_MAPERR, 4096), "");
    setReportScreenProvider(nullptr);
    setReportLanguageProvider(nullptr);
}

} // namespace
