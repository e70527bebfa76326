#include "foundation/errors/Logs.h"

#include "foundation/errors/ErrorReport.h"
#include "foundation/errors/ErrorText.h"
#include "foundation/report/Reporting.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <cerrno>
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
    setLogFailureReporter([&](const LogFailure& f) { reported.push_back(f.path + ": " + f.reason); });
    ASSERT_EQ(::mkfifo((data.path("Quolmar.log")).c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((data.path("debug.log")).c_str(), 0700), 0);

    for (int i = 0; i < 3; ++i) {
        logActivity("entry");
        logDebugEntry("call", {i});
    }
    setLogFailureReporter(nullptr);
    resetLogFailureMemory();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], data.path("Quolmar.log: not a regular file"));
    EXPECT_EQ(reported[1], data.path("debug.log: not a regular file"));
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

// A data folder that takes nothing, a full disk or a read-only one (which refuse root too): each
// log tells of its failure once, with the system's error. The error report, which is logged too,
// is shown once and raises nothing more.
TEST(Logs, AFullOrReadOnlyDataFolderIsToldOncePerLog) {
    struct CountingSink final : ErrorSink {
        int shown = 0;
        void showReport(const std::string&) override { ++shown; }
    };
    for (const int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(error);
        SmallTmpfs disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        disk.useAsDataFolder();
        ASSERT_TRUE(disk.refuseWrites(error));
        CountingSink sink;
        setErrorSink(&sink);
        resetLogFailureMemory();
        std::vector<LogFailure> told;
        setLogFailureReporter([&](const LogFailure& f) { told.push_back(f); });
        const int reportsBefore = errorCount();

        for (int i = 0; i < 3; ++i) {
            logActivity("entry");
            logDebugEntry("call", {i});
        }
        showErrorReport({.routine = "Probe", .module = "z_Test"}, "the report");
        setLogFailureReporter(nullptr);
        resetLogFailureMemory();
        setErrorSink(nullptr);

        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].path, disk.path("Quolmar.log"));
        EXPECT_EQ(told[1].path, disk.path("debug.log"));
        for (const LogFailure& f : told) {
            EXPECT_EQ(f.error, error);
            EXPECT_EQ(f.reason, systemErrorText(true, error));
        }
        EXPECT_EQ(sink.shown, 1);
        EXPECT_EQ(errorCount(), reportsBefore + 1);
        EXPECT_EQ(disk.read("Quolmar.log"), "");
    }
}

} // namespace
