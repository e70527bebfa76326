/*
 * Tests that error reports are built line by line from a site, an error and SystemFacts, then
 * counted, logged and shown. buildErrorReport gives the base lines. composeErrorReport adds the
 * state lines and one Debug line per value. The ErrorReportFlow fixture sends showErrorReport to a
 * recording sink with a temporary data folder, and clears the process-wide sink and providers
 * afterwards. Later tests cover nesting: a report raised while one is shown is appended, and one
 * raised while facts are gathered joins the outer report. They also cover trap and trapWith, which
 * turn exceptions into reports and return a fallback value.
 */
#include "foundation/errors/ErrorReport.h"
#include "foundation/errors/ErrorText.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/report/ErrorReportBuilder.h"
#include "foundation/report/Reporting.h"
#include "foundation/text/NumberedError.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// Fixed facts let the whole report be compared word for word with kBuilt; the German separators
// check both the grouping mark and the decimal mark.
SystemFacts fixedFacts() {
    SystemFacts f;
    f.time = "24.12.2023 18:30:00";
    f.appTitle = "Quolmar";
    f.appVersion = "1.2.0";
    f.programPath = "/opt/quolmar/quolmar";
    f.appUp = "0:05:00";
    f.sysUp = "1 day 1:01:01";
    f.os.longName = "Debian GNU/Linux 12 (bookworm)";
    f.os.versionText = "6.1.0-18-amd64";
    f.os.platformId = "debian";
    f.is64Bit = true;
    f.memory.memoryLoad = 37;
    f.memory.totalPhys = 17179869184; // 16384 MB
    f.memory.availPhys = 10737418240; // 10240 MB
    // 1234567890123 / 1048576 = 1177375.688..., which the report writes as "1.177.375,69 MB".
    f.memory.totalPageFile = 1234567890123;
    f.memory.availPageFile = 131072; // 0.125 MB: the half rounds up
    // 140737488355328 / 1048576 = 134217728 MB in total; one MB less is free, so the line reads
    // 134.217.727,00.
    f.memory.totalVirtual = 140737488355328;
    f.memory.availVirtual = 140737488355328 - 1048576;
    // 52428800 / 1048576 = 50, written as "RAM used: 50,00 MB".
    f.workingSet = 52428800;
    f.cpu = "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\tIntel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\t";
    f.screen = "1920x1080xTrueColor (16777216)";
    f.commandLine = "\"/home/anna/my files\"";
    f.portable = false;
    f.user = "anna";
    f.computer = "werkbank";
    f.separators = {.grouping = ".", .decimal = ","}; // German
    // Used only as the prefix of error 429.
    f.componentMissingText = "Eine Komponente fehlt.";
    f.dataPath = "/home/anna/.local/state/quolmar/";
    f.admin = false;
    // Lang and Stop appear only in the composed report, not in kBuilt.
    f.lang = 1031;
    f.stopStatus = 3;
    return f;
}

const ErrorSite kSite{.routine = "QuelleEinlesen", .module = "frmMain", .line = 120};

// The expected base report in its fixed order, with no trailing newline: is64Bit is written as
// True, while portable is written as 0.
const char* const kBuilt =
    "Time: 24.12.2023 18:30:00\n"
    "App: Quolmar 1.2.0\n"
    "Modul: frmMain\n"
    "Func: QuelleEinlesen\n"
    "Line: 120\n"
    "Err: 53 - Datei nicht gefunden\n"
    "Path: /opt/quolmar/quolmar\n"
    "AppUp: 0:05:00\n"
    "SysUp: 1 day 1:01:01\n"
    "OS: Debian GNU/Linux 12 (bookworm) Version: 6.1.0-18-amd64 ID: debian\n"
    "64bit: True\n"
    "PhysRAM: 10.240,00 MB Free / 16.384,00 MB Total\n"
    "MemLoad: 37%\n"
    "RAM used: 50,00 MB\n"
    "Pagefile: 0,13 MB Free / 1.177.375,69 MB Total\n"
    "VirtMem: 134.217.727,00 MB Free / 134.217.728,00 MB Total\n"
    "CPU: Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\tIntel(R) Xeon(R) CPU E5-2680 v4 @ "
    "2.40GHz\t\n"
    "Screen: 1920x1080xTrueColor (16777216)\n"
    "Command: \"/home/anna/my files\"\n"
    "Portable: 0\n"
    "User: anna\n"
    "Comp: werkbank";

TEST(ErrorReportBuilder, EveryLineInOrderAndForm) {
    EXPECT_EQ(buildErrorReport(kSite, {53, "Datei nicht gefunden"}, fixedFacts()), kBuilt);
}

TEST(ErrorReportBuilder, OptionalLines) {
    SystemFacts f = fixedFacts();
    // An empty command line drops the Command line entirely, so Screen is followed directly by
    // Portable.
    f.commandLine.clear();
    std::string built = buildErrorReport(kSite, {53, "x"}, f);
    EXPECT_EQ(built.find("Command: "), std::string::npos);
    EXPECT_NE(built.find("Screen: 1920x1080xTrueColor (16777216)\nPortable: 0\n"), std::string::npos);

    // Error 429 (a component is missing) puts text 2412 and an empty line first.
    EXPECT_EQ(buildErrorReport(kSite, {429, "x"}, f).rfind("Eine Komponente fehlt.\n\nTime: ", 0), 0u);
    // No number: the report writes 0 all the same.
    EXPECT_NE(buildErrorReport(kSite, {0, "kaputt"}, f).find("\nErr: 0 - kaputt\n"), std::string::npos);
    // A negative number keeps its sign.
    EXPECT_NE(buildErrorReport(kSite, {-5, "minus"}, f).find("\nErr: -5 - minus\n"), std::string::npos);
}

TEST(ErrorReportBuilder, ComposedReportAddsStateAndDebugLines) {
    const std::vector<TextValue> values{"/home/anna/a b", 7, true};
    // The composed report is kBuilt, then the state lines, then one Debug line per value in index
    // order; true is written as True, and the last argument becomes Errcount.
    std::string report = composeErrorReport(kSite, {53, "Datei nicht gefunden"}, values, fixedFacts(), 4);
    EXPECT_EQ(report, std::string(kBuilt) + "\nDatapath: /home/anna/.local/state/quolmar/"
                                            "\nAdmin: False"
                                            "\nErrcount: 4"
                                            "\nLang: 1031"
                                            "\nStop:3"
                                            "\nDebug0: /home/anna/a b"
                                            "\nDebug1: 7"
                                            "\nDebug2: True");

    // With no values the report ends at the Stop line.
    std::string noValues = composeErrorReport(kSite, {1, "x"}, {}, fixedFacts(), 1);
    EXPECT_EQ(noValues.find("Debug"), std::string::npos);
    EXPECT_TRUE(noValues.ends_with("\nStop:3"));
}

// A sink that records what it is given; onShow runs while a report is "on screen".
class RecordingSink : public ErrorSink {
public:
    std::vector<std::string> shown;
    std::vector<std::string> appended;
    // Lets a test raise a further report while showReport is still running, as if a report were on
    // screen.
    std::function<void()> onShow;

    void showReport(const std::string& report) override {
        shown.push_back(report);
        if (onShow) onShow();
    }
    // Receives reports raised while another is still inside showReport.
    void appendReport(const std::string& report) override { appended.push_back(report); }
};

// The sink and the providers are process-wide, so TearDown resets them and no test leaks them into
// the next.
class ErrorReportFlow : public testing::Test {
protected:
    void SetUp() override { setErrorSink(&sink); }
    void TearDown() override {
        setErrorSink(nullptr);
        setReportLanguageProvider(nullptr);
        setReportStopProvider(nullptr);
    }
    // showErrorReport writes error.log into this folder, and its path appears on the Datapath
    // line.
    TempTree folder{TempTree::ProgramDataFolder};
    RecordingSink sink;
};

TEST_F(ErrorReportFlow, ReportIsCountedLoggedAndShown) {
    setReportLanguageProvider([] { return 1033; });
    setReportStopProvider([] { return 1; });
    // The error count is shared by all tests, so only the increase is checked.
    int before = errorCount();
    showErrorReport({.routine = "LogProtokoll", .module = "z_Log"}, 13, "Permission denied",
                    {"/x/Quolmar.log"});
    ASSERT_EQ(errorCount(), before + 1);
    ASSERT_EQ(sink.shown.size(), 1u);
    const std::string& r = sink.shown[0];
    EXPECT_NE(r.find("\nModul: z_Log\nFunc: LogProtokoll\n"), std::string::npos);
    EXPECT_NE(r.find("\nErr: 13 - Permission denied\n"), std::string::npos);
    EXPECT_NE(r.find("\nDatapath: " + folder.path("\n")), std::string::npos);
    EXPECT_NE(
        r.find("\nErrcount: " + std::to_string(before + 1) + "\nLang: 1033\nStop:1\nDebug0: /x/Quolmar.log"),
        std::string::npos);
    EXPECT_TRUE(r.ends_with("Debug0: /x/Quolmar.log"));

    // The log holds the same text after date and " - ", followed by an empty line.
    std::string log = folder.read("error.log");
    EXPECT_NE(log.find(" - Time: "), std::string::npos);
    // Each log entry ends with the report followed by an empty line.
    EXPECT_TRUE(log.ends_with(r + "\n\n")) << log;
}

TEST_F(ErrorReportFlow, ErrorWithoutNumberIsReportedWithZero) {
    showErrorReport({.routine = "OptionenSpeichernMain", .module = "frmMain"},
                    "the settings file could not be written");
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_NE(sink.shown[0].find("\nErr: 0 - the settings file could not be written\n"), std::string::npos)
        << sink.shown[0];

    // A log that cannot be written reports the system's error with its number.
    DataFolders f = dataFolders();
    // A data path in a folder that does not exist makes the log write fail with ENOENT, which
    // logActivity then reports.
    f.dataPath = folder.path("missing/");
    setDataFolders(f);
    // Called before and after logActivity so that a failure remembered earlier cannot hold this
    // report back and this one does not carry over.
    resetLogFailureMemory();
    logActivity("entry");
    resetLogFailureMemory();
    ASSERT_EQ(sink.shown.size(), 2u);
    EXPECT_NE(sink.shown[1].find("\nFunc: LogProtokoll\n"), std::string::npos);
    // The report takes the system's number and its text from systemErrorText.
    EXPECT_NE(sink.shown[1].find("\nErr: " + std::to_string(ENOENT) + " - " + systemErrorText(false, ENOENT) +
                                 "\n"),
              std::string::npos)
        << sink.shown[1];
}

TEST_F(ErrorReportFlow, ReportRaisedWhileOneIsShownIsAppended) {
    // The inner report starts while the outer one is in showReport, so it is appended and counted;
    // both reports still reach the log.
    sink.onShow = [] { showErrorReport({.routine = "Inner", .module = "frmMain"}, "second"); };
    int before = errorCount();
    showErrorReport({.routine = "Outer", .module = "frmMain"}, "first");

    ASSERT_EQ(sink.shown.size(), 1u);
    ASSERT_EQ(sink.appended.size(), 1u);
    EXPECT_NE(sink.shown[0].find("Func: Outer"), std::string::npos);
    EXPECT_NE(sink.appended[0].find("Func: Inner"), std::string::npos);
    EXPECT_NE(sink.appended[0].find("Errcount: " + std::to_string(before + 2)), std::string::npos);
    std::string log = folder.read("error.log");
    EXPECT_NE(log.find("Func: Outer"), std::string::npos);
    EXPECT_NE(log.find("Func: Inner"), std::string::npos);

    // Once the first is closed, the next report is shown again.
    sink.onShow = nullptr;
    // After the outer showReport returns, reports are shown again.
    showErrorReport({.routine = "Later", .module = "frmMain"}, "third");
    EXPECT_EQ(sink.shown.size(), 2u);
}

TEST_F(ErrorReportFlow, ReportRaisedWhileBuildingIsShownWithTheOuterOne) {
    // A fact query that itself reports must not start the gathering again.
    int probes = 0;
    // The provider reports from inside fact gathering; probes staying at 1 shows gathering did not
    // restart, and the inner report is placed after the outer one in the same shown text.
    setReportLanguageProvider([&probes] {
        ++probes;
        showErrorReport({.routine = "LangProbe", .module = "z_Translate"}, "inner");
        return 7;
    });
    showErrorReport({.routine = "Outer", .module = "frmMain"}, "outer");

    EXPECT_EQ(probes, 1);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_TRUE(sink.appended.empty());
    const std::string& r = sink.shown[0];
    size_t outer = r.find("Func: Outer");
    size_t inner = r.find("Func: LangProbe");
    ASSERT_NE(outer, std::string::npos);
    ASSERT_NE(inner, std::string::npos);
    EXPECT_LT(outer, inner);
    EXPECT_NE(r.find("Lang: 7"), std::string::npos);
    EXPECT_NE(folder.read("error.log").find("Func: LangProbe"), std::string::npos);
}

TEST_F(ErrorReportFlow, SinkThatThrowsDoesNotReachTheCaller) {
    struct ThrowingSink : ErrorSink {
        void showReport(const std::string&) override { throw std::runtime_error("no display"); }
    } throwing;
    setErrorSink(&throwing);
    // The sink's exception is caught inside showErrorReport; the next report must still count as
    // shown, not as one raised while another is on screen.
    EXPECT_NO_THROW(showErrorReport({.routine = "R", .module = "M"}, "x"));
    setErrorSink(&sink);
    showErrorReport({.routine = "R", .module = "M"}, "y");
    EXPECT_EQ(sink.shown.size(), 1u); // not taken for a report still on screen
}

TEST_F(ErrorReportFlow, TrapReportsRoutineModuleLineAndError) {
    // Each kind of exception maps to its number: NumberedError keeps its own, system_error uses
    // its code and adds the system text to what(), and anything else gives 0.
    const struct {
        const char* name;
        std::function<int()> body;
        const char* err;
    } cases[] = {
        {"numbered", []() -> int { throw NumberedError(5, "cStringCollection", "boom"); }, "Err: 5 - boom\n"},
        {"system", []() -> int { throw std::system_error(ENOENT, std::generic_category(), "open x"); },
         "Err: 2 - open x: No such file or directory\n"},
        {"standard", []() -> int { throw std::runtime_error("plain"); }, "Err: 0 - plain\n"},
        {"other", []() -> int { throw 42; }, "Err: 0 - unknown exception\n"},
    };
    for (const auto& c : cases) {
        sink.shown.clear();
        // trap records the line of its own call, which is the next line.
        int line = __LINE__ + 1;
        // When the body throws, the report is shown and the fallback -1 is returned.
        int result = trap({.routine = "CountFiles", .module = "frmMain"}, -1, c.body);
        EXPECT_EQ(result, -1) << c.name;
        ASSERT_EQ(sink.shown.size(), 1u) << c.name;
        const std::string& r = sink.shown[0];
        EXPECT_NE(r.find("\nModul: frmMain\nFunc: CountFiles\nLine: " + std::to_string(line) + "\n"),
                  std::string::npos)
            << c.name << "\n"
            << r;
        EXPECT_NE(r.find(c.err), std::string::npos) << c.name << "\n" << r;
    }

    sink.shown.clear();
    // On success the body's value is returned and nothing is shown; the void overload just runs
    // the body.
    EXPECT_EQ(trap({.routine = "Fine", .module = "frmMain"}, -1, [] { return 9; }), 9);
    bool ran = false;
    trap({.routine = "Fine", .module = "frmMain"}, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(sink.shown.empty());
}

TEST_F(ErrorReportFlow, TrapWithValuesReadsThemOnlyOnFailure) {
    int reads = 0;
    // Counts calls, so the test can show the values are built only when a report is made.
    auto values = [&] {
        ++reads;
        return std::vector<TextValue>{"/p", 3};
    };
    EXPECT_EQ(trapWith({.routine = "Ok", .module = "M"}, 0, values, [] { return 1; }), 1);
    EXPECT_EQ(reads, 0);

    trapWith({.routine = "Rename", .module = "frmMain"}, values, [] { throw std::runtime_error("refused"); });
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(sink.shown.size(), 1u);
    // The values end the report as Debug lines, in order.
    EXPECT_TRUE(sink.shown[0].ends_with("\nDebug0: /p\nDebug1: 3")) << sink.shown[0];
}

} // namespace
