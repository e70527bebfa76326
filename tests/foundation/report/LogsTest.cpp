#include "foundation/errors/Logs.h"

#include "foundation/report/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A log that is not a regular file is never opened for writing: a FIFO without a reader would hold
// the program, a device would take the entries. The failure is reported once per log.
TEST(Logs, OnlyRegularFilesAreLogsAndAFailureIsReportedOnce) {
    TempTree data{TempTree::ProgramDataFolder};
    resetLogFailureMemory();
    std::vector<std::string> reported;
    setLogFailureReporter([&](const std::string& line) { reported.push_back(line); });
    ASSERT_EQ(::mkfifo((data.path("Quolmar.log")).c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((data.path("debug.log")).c_str(), 0700), 0);

    for (int i = 0; i < 3; ++i) {
        logActivity("entry");
        logDebugEntry("call", {i});
    }
    setLogFailureReporter(nullptr);
    resetLogFailureMemory();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "cannot write the log " + data.path("Quolmar.log: not a regular file"));
    EXPECT_EQ(reported[1], "cannot write the log " + data.path("debug.log: not a regular file"));
    struct stat st {};
    ASSERT_EQ(::stat((data.path("Quolmar.log")).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // The error log stays silent, and a regular log is written as ever.
    ASSERT_EQ(::mkfifo((data.path("error.log")).c_str(), 0600), 0);
    logErrorEntry("report", true, true);
    ::unlink((data.path("Quolmar.log")).c_str());
    logActivity("written");
    EXPECT_NE(data.read("Quolmar.log").find(" - written\n"), std::string::npos);
}

} // namespace
