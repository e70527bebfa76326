#include "app/ProgramStart.h"

#include "foundation/errors/Logs.h"
#include "foundation/errors/ReportWriter.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProgramStart, VersionHasTwoPartsUnlessThereIsARevision) {
    EXPECT_EQ(appVersionText(3, 1, 0), "3.1");
    EXPECT_EQ(appVersionText(3, 1, 7), "3.1.7");
    EXPECT_EQ(appVersionText(10, 0, 0), "10.0");
    EXPECT_EQ(programVersionText().find(".0.0"), std::string::npos);
}

TEST(ProgramStart, RestartRequestNeedsExactlyTheOptionAndAProcessId) {
    struct Case {
        std::vector<std::string> args;
        pid_t pid;
    };
    const Case cases[] = {
        {{"-RESTART", "4711"}, 4711},    {{"-RESTART"}, 0},
        {{"-restart", "4711"}, 0},       {{"-RESTART", "47x"}, 0},
        {{"-RESTART", "4711", "/a"}, 0}, {{"-RESTART", ""}, 0},
        {{"-RESTART", "-1"}, 0},         {{"-RESTART", "99999999999"}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restartProcessId(c.args), c.pid) << c.args.size();
}

TEST(ProgramStart, RestartWaitEndsWhenTheOldProcessIsGone) {
    // A process that has ended and been reaped.
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    EXPECT_TRUE(waitForProcessExit(gone, 20000, 500));

    // A process that has ended but was not reaped yet counts as gone too.
    pid_t zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0) ::_exit(0);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT);
    EXPECT_TRUE(waitForProcessExit(zombie, 20000, 500));
    ::waitpid(zombie, nullptr, 0);

    // This very process does not end: the wait gives up.
    EXPECT_FALSE(waitForProcessExit(::getpid(), 30, 10));
}

// The window road needs a display; without one, and with a misplaced export switch, the start ends
// with one line and a non-zero status before the settings file is touched.
TEST(ProgramStart, WindowRoadWithoutDisplayOrWithMisplacedSwitchEndsCleanly) {
    TempTree home;
    struct Case {
        std::vector<const char*> argv;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"quolmar"}, 1, "no display"},
        {{"quolmar", "/tmp"}, 1, "no display"},
        {{"quolmar", "-d1", "-s", "out.csv", "/tmp"}, 2, "-s must be the first argument"},
    };
    for (const auto& c : cases) {
        bool windowShown = false;
        const ChildOutcome out = runInChild([&] {
            ::setenv("QUOLMAR_HOME", home.root().c_str(), 1);
            for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                ::unsetenv(v);
            EXPECT_NE(displayProblem(), "");
            return runProgram(static_cast<int>(c.argv.size()), c.argv.data(), [&] {
                windowShown = true;
                return 99;
            });
        });
        EXPECT_EQ(out.exitStatus, c.status) << c.says;
        EXPECT_NE(out.stderrText.find(c.says), std::string::npos) << out.stderrText;
        EXPECT_EQ(std::count(out.stderrText.begin(), out.stderrText.end(), '\n'), 1) << out.stderrText;
        EXPECT_FALSE(home.exists("Quolmar.ini")) << c.says;
    }
}

// The start road sets up the report and the logs before anything else: what the window (or the
// export) reports and logs lands in the data folder, not on stderr as before the set-up.
TEST(ProgramStart, ReportsAndLogsOfTheRoadGoToTheDataFolder) {
    TempTree home;
    const ChildOutcome out = runInChild([&] {
        setReportWriter(nullptr); // as in a process that has just started
        ::setenv("QUOLMAR_HOME", home.root().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const char* argv[] = {"quolmar"};
        return runProgram(1, argv, [] {
            logActivity("window road");
            showErrorReport({.routine = "Probe", .module = "z_Test"}, 7, "probe");
            return 0;
        });
    });
    EXPECT_EQ(out.exitStatus, 0) << out.stderrText;
    EXPECT_NE(home.read("Quolmar.log").find(" - window road\n"), std::string::npos);
    EXPECT_NE(home.read("error.log").find("\nFunc: Probe\n"), std::string::npos);
}

} // namespace
