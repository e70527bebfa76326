// The error report and the logs as the lowest rooms see them, linked without any room above: each
// call reaches the writer that is set, its text complete, and without a writer every report and
// entry is one line on stderr.
#include "foundation/errors/ReportWriter.h"

#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/text/NumberedError.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What is written to stderr while it lives (a pipe stands in; the texts here fit its buffer).
class StderrCapture {
public:
    StderrCapture() {
        if (::pipe(m_pipe) != 0) throw std::runtime_error("pipe");
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_pipe[1], STDERR_FILENO);
        ::close(m_pipe[1]);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = ::read(m_pipe[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
};

class RecordingWriter final : public ReportWriter {
public:
    void report(const ErrorSite& site, const ReportedError& error,
                std::span<const TextValue> values) noexcept override {
        std::string call = "report " + std::string(site.module) + "." + std::string(site.routine) + " " +
                           std::to_string(error.number) + " " + error.description;
        for (const auto& v : values)
            call += " [" + v.text() + "]";
        calls.push_back(call);
    }
    void logActivity(std::string_view text) override { calls.push_back("protocol " + std::string(text)); }
    void logError(std::string_view text, bool withBlankLine, bool withDate) override {
        calls.push_back("error " + std::string(text) + (withBlankLine ? " +blank" : "") +
                        (withDate ? " +date" : ""));
    }
    void logNotSaved(std::string_view text) override { calls.push_back("not saved " + std::string(text)); }
    void logDebug(std::string_view text) override { calls.push_back("debug " + std::string(text)); }

    std::vector<std::string> calls;
};

// Every road into the report and the logs, the trap's included.
void reportAndLogOnce() {
    showErrorReport({.routine = "Probe", .module = "z_Test", .line = 12}, 53, "not found", {"a", 2});
    trap({.routine = "Trapped", .module = "z_Test", .line = 20},
         [] { throw NumberedError(5, "Open", "denied"); });
    logActivity("scanned");
    logErrorEntry("report text", true, false);
    logFileNotSaved("SaveIni", "#28 - No space left on device");
    logDebugEntry("call", {"x", 3});
}

// A report raised before the program sets up its report (or in a program that sets none) is not
// lost, and neither is a log entry.
TEST(ReportWriter, WithoutAWriterEachReportAndEntryIsALineOnStderr) {
    setReportWriter(nullptr);
    StderrCapture capture;
    reportAndLogOnce();
    EXPECT_EQ(capture.text(),
              "Err: 53 - not found (z_Test.Probe line 12), a, 2\n"
              "Err: 5 - denied (z_Test.Trapped line 20)\n"
              "scanned\n"
              "report text\n"
              "ERROR: SaveIni: not saved, the old file is kept: #28 - No space left on device\n"
              "call, x, 3\n");
}

TEST(ReportWriter, ASetWriterTakesEveryCallUntilItIsTakenAway) {
    RecordingWriter writer;
    setReportWriter(&writer);
    {
        StderrCapture capture;
        reportAndLogOnce();
        EXPECT_EQ(capture.text(), "");
    }
    setReportWriter(nullptr);
    EXPECT_EQ(writer.calls,
              (std::vector<std::string>{
                  "report z_Test.Probe 53 not found [a] [2]",
                  "report z_Test.Trapped 5 denied",
                  "protocol scanned",
                  "error report text +blank",
                  "not saved ERROR: SaveIni: not saved, the old file is kept: #28 - No space left on device",
                  "debug call, x, 3",
              }));

    StderrCapture capture;
    logActivity("after");
    EXPECT_EQ(capture.text(), "after\n");
    EXPECT_EQ(writer.calls.size(), 6u);
}

// A writer that has no memory left to build a report.
class ShortOfMemoryWriter final : public ReportWriter {
public:
    void report(const ErrorSite&, const ReportedError&, std::span<const TextValue>) noexcept override {}
    void logActivity(std::string_view) override {}
    void logError(std::string_view, bool, bool) override {}
    void logNotSaved(std::string_view) override {}
    void logDebug(std::string_view) override {}
};

// Each memory shortfall a trap catches is counted, whichever trap and whether or not a report can
// be made of it; other failures are not.
TEST(ReportWriter, TrapsCountTheMemoryShortfallsTheyCatch) {
    ShortOfMemoryWriter writer;
    setReportWriter(&writer);
    const ErrorSite site{.routine = "Trapped", .module = "z_Test"};
    const auto valuesFailToo = []() -> std::vector<TextValue> { throw std::bad_alloc(); };
    const struct {
        const char* what;
        std::function<void()> trapped;
        unsigned counted;
    } cases[] = {
        {"trap", [&] { trap(site, [] { throw std::bad_alloc(); }); }, 1},
        {"trap with a result", [&] { EXPECT_EQ(trap(site, 7, []() -> int { throw std::bad_alloc(); }), 7); },
         1},
        {"trapWith whose values fail too",
         [&] { trapWith(site, valuesFailToo, [] { throw std::bad_alloc(); }); }, 1},
        {"another failure", [&] { trap(site, [] { throw std::runtime_error("no"); }); }, 0},
        {"no failure", [&] { trap(site, [] {}); }, 0},
    };
    for (const auto& c : cases) {
        const unsigned before = memoryShortfalls();
        c.trapped();
        EXPECT_EQ(memoryShortfalls() - before, c.counted) << c.what;
    }
    setReportWriter(nullptr);
}

} // namespace
