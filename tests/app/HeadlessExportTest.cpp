#include "app/HeadlessExport.h"

#include "foundation/errors/ErrorText.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "scan/ScanOptions.h"
#include "scan/ScanResults.h"
#include "support/ChildProcess.h"
#include "support/SmallTmpfs.h"
#include "support/SourceFolder.h"
#include "support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Args = std::vector<std::string>;

class HeadlessExportTest : public ::testing::Test {
protected:
    std::string ini() const { return m_data.path("Quolmar.ini"); }

    // Runs the road with a scan that makes one root row per folder and records what it was given.
    int run(const Args& args) {
        m_messages.str("");
        m_scanned.clear();
        return runHeadlessExport(
            args, ini(), m_messages,
            [&](ScanResults& r, const ScanOptions& o, const std::vector<std::string>& folders) {
                m_scanOptions = o;
                m_scanned = folders;
                for (const auto& f : folders) {
                    NodeId root = r.tree.addRoot(f);
                    r.tree.setSizeAndFiles(root, 1536, 2);
                    NodeId sub = r.tree.addChild(root, "sub");
                    r.tree.setSizeAndFiles(sub, 1024, 1);
                }
            });
    }

    // Lets user nobody reach the tree, the output folder and the logs (for a run as nobody).
    void openToNobody(TempTree& t) {
        t.chmod("", 0755);
        ::chmod(m_dir.root().c_str(), 0777);
        ::chmod(m_data.folder().c_str(), 0777);
    }

    TempTree m_data{TempTree::ProgramDataFolder};
    TempTree m_dir;
    std::ostringstream m_messages;
    std::vector<std::string> m_scanned;
    ScanOptions m_scanOptions;
};

TEST_F(HeadlessExportTest, FailuresExitNonZeroWithOneLineAndWriteNothing) {
    std::string out = m_dir.path("out.csv");
    std::string folder = m_dir.makeFolder("data");
    struct Case {
        const char* what;
        Args args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {"no output file", {"-s2", "-d1"}, ExitUsage, "no output file"},
        {"no folder", {"-s", out}, ExitUsage, "no folder"},
        {"no folder exists",
         {"-s", out, m_dir.path("missing"), m_dir.path("gone")},
         ExitNoFolder,
         "none of the"},
        {"a file is no folder", {"-s", out, m_dir.writeFile("file", 3)}, ExitNoFolder, "none of the"},
        {"output folder missing",
         {"-s", m_dir.path("no/such/out.csv"), folder},
         ExitNotWritten,
         "no/such does not exist"},
        {"output folder is a file",
         {"-s", m_dir.writeFile("plain", 1) + "/out.csv", folder},
         ExitNotWritten,
         "plain is not a folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), c.exit) << c.what;
        std::string said = m_messages.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.back(), '\n') << c.what;
        EXPECT_FALSE(m_dir.exists("out.csv")) << c.what;
    }
    EXPECT_EQ(run({"-s", m_dir.path("no/such/out.csv"), folder}), ExitNotWritten);
    std::string said = m_messages.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_NE(m_data.read("error.log").find("the export file was not written"), std::string::npos);
}

TEST_F(HeadlessExportTest, ALineBreakInAnArgumentNeverSplitsTheMessage) {
    const std::string folder = m_dir.makeFolder("data");
    struct Case {
        Args args;
        int exit;
        std::string says;
    };
    const Case cases[] = {
        {{"-s", "-d\nquolmar: all fine", "out.csv", folder},
         ExitUsage,
         "quolmar: \"-d\\nquolmar: all fine\": -d takes one digit"},
        {{"-s", m_dir.path("no\nsuch/out.csv"), folder}, ExitNotWritten, "no\\nsuch does not exist"},
        {{"-s", m_dir.path("out.csv"), m_dir.path("gone\r\nx")}, ExitNoFolder, "gone\\r\\nx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), c.exit) << c.says;
        const std::string said = m_messages.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // One line per message: each line is one of the road's own.
        std::size_t lines = 0;
        for (std::size_t at = 0; at < said.size(); at = said.find('\n', at) + 1, ++lines)
            EXPECT_EQ(said.compare(at, 9, "quolmar: "), 0) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\r'), 0) << said;
        EXPECT_LE(lines, 2u) << said;
    }
    EXPECT_EQ(m_data.read("error.log").find("\nquolmar: all fine"), std::string::npos);
}

TEST_F(HeadlessExportTest, WritesWithTheSettingsFileOptionsAndSavesNothingBack) {
    // Flags are on only when they are 1: a 2 means no decimals and no counting links once.
    std::string settings = "[Optionen]\r\nFileSizeFormat=1\r\nSizeFormatNachkommastellenFolders=2\r\n"
                           "CreateListTOP=1\r\nAddHardlinksOnlyOnce=2\r\n";
    m_dir.writeText("Quolmar.ini", settings);
    std::string iniCopy = m_dir.path("Quolmar.ini");
    std::string a = m_dir.makeFolder("a");
    std::string missing = m_dir.path("missing");
    std::string out = m_dir.path("out.csv");

    int exit =
        runHeadlessExport({"-s1", "-d1", out, a, missing}, iniCopy, m_messages,
                          [&](ScanResults& r, const ScanOptions& o, const std::vector<std::string>& folders) {
                              m_scanOptions = o;
                              m_scanned = folders;
                              NodeId root = r.tree.addRoot(folders.front());
                              r.tree.setSizeAndFiles(root, 1536, 2);
                              r.tree.setFolders(root, 1);
                              NodeId sub = r.tree.addChild(root, "sub");
                              r.tree.setSizeAndFiles(sub, 1024, 1);
                              r.tree.addChild(sub, "deeper");
                          });
    ASSERT_EQ(exit, ExitWritten) << m_messages.str();
    EXPECT_TRUE(m_scanOptions.commandLineMode);
    EXPECT_TRUE(m_scanOptions.createListTop);
    EXPECT_FALSE(m_scanOptions.addHardlinksOnlyOnce);
    EXPECT_EQ(m_scanned, (std::vector<std::string>{a}));
    EXPECT_NE(m_messages.str().find("folder not found, skipped: " + missing), std::string::npos);
    // KB without decimals, ";" and one level below the root.
    EXPECT_EQ(m_dir.read("out.csv"), "\"Pfad\";\"Größe (KB)\";\"Dateien\";\"Ordner\"\r\n"
                                     "\"" +
                                         a +
                                         "\";\"2\";2;1\r\n"
                                         "\"" +
                                         a + "/sub\";\"1\";1;0\r\n");
    EXPECT_EQ(m_dir.read("Quolmar.ini"), settings);
}

TEST_F(HeadlessExportTest, EndToEndScanOfAFixtureTree) {
    TempTree t;
    t.writeFile("a/f1", 100);
    t.writeFile("a/f2", 50);
    t.writeFile("a/sub/g", 10);
    t.writeFile("b \"c\", d/h", 1000);
    t.writeFile("x.txt", 5);
    std::string out = m_dir.path("tree.csv");
    ASSERT_EQ(runHeadlessExport({"-s", "-d1", out, t.root()}, ini(), m_messages, scanFoldersHeadless),
              ExitWritten)
        << m_messages.str();
    std::string csv = m_dir.read("tree.csv");
    const std::string& r = t.root();
    // Header, the root with every file and folder, each folder with its own sums.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n") + 2), "\"Pfad\";\"Größe (Bytes)\";\"Dateien\";\"Ordner\"\r\n");
    for (const std::string& line :
         {"\"" + r + "\";\"1165\";5;3\r\n", "\"" + r + "/a\";\"160\";3;1\r\n",
          "\"" + r + "/a/sub\";\"10\";1;0\r\n", "\"" + r + "/b \"\"c\"\", d\";\"1000\";1;0\r\n",
          "\"" + r + "/[Dateien]\";\"5\";1;0\r\n", "\"" + r + "/a/[Dateien]\";\"150\";2;0\r\n"})
        EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
    // Largest folder first below the root.
    EXPECT_LT(csv.find(r + "/b "), csv.find(r + "/a\""));
    EXPECT_EQ(csv.find('\n'), csv.find("\r\n") + 1);
    EXPECT_FALSE(m_data.read("Quolmar.ini").size()) << "the command line saves no settings";
}

// Memory running out on the road ends it with status 6 and the one line for it, made ready before,
// whether the failure left the scan or a trap inside it caught it (leaving out whatever that step
// was to add): nothing is written, and nothing else is said.
TEST_F(HeadlessExportTest, MemoryRunningOutOnTheRoadEndsWithStatus6AndItsLine) {
    const std::string folder = m_dir.makeFolder("data");
    const std::string out = m_dir.writeText("out.csv", "old");
    const struct {
        const char* what;
        HeadlessScan scan;
    } cases[] = {
        {"the scan fails",
         [](ScanResults&, const ScanOptions&, const std::vector<std::string>&) { throw std::bad_alloc(); }},
        {"a step of the scan is left out",
         [](ScanResults& r, const ScanOptions&, const std::vector<std::string>& folders) {
             r.tree.addRoot(folders.front());
             trap({.routine = "Step", .module = "z_Test"}, [] { throw std::bad_alloc(); });
         }},
    };
    for (const auto& c : cases) {
        m_messages.str("");
        EXPECT_EQ(runHeadlessExport({"-s", out, folder}, ini(), m_messages, c.scan), ExitScanFailed)
            << c.what;
        EXPECT_EQ(m_messages.str(), "quolmar: not enough memory for the export; nothing was written\n")
            << c.what;
        EXPECT_EQ(m_dir.read("out.csv"), "old") << c.what;
    }
}

// ---- the road under faults: every run in a child process, with the real scan ----------------

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The export road as the program runs it, in a child: setUp runs first (limits, another user) and
// returns false when the machine does not allow it (the child then ends with 77).
ChildOutcome exportInChild(const std::vector<std::string>& args, const std::string& ini,
                           const std::function<bool()>& setUp = {}) {
    return runInChild([&] {
        if (setUp && !setUp()) return 77;
        return runHeadlessExport(args, ini, std::cerr, scanFoldersHeadless);
    });
}

// A fault the sanitizers must not catch first: a store through a null pointer the compiler cannot see.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull() {
    volatile int* volatile p = nullptr;
    *p = 1;
}

bool limit(int resource, rlim_t value) {
    const rlimit r{value, value};
    return ::setrlimit(resource, &r) == 0;
}

// Folders wide and deep enough that the workers read ahead and keep descriptors open.
void buildWideTree(TempTree& t) {
    for (int i = 0; i < 30; ++i) {
        std::string deep = "w" + std::to_string(i);
        for (int k = 0; k < 6; ++k) {
            deep += "/d" + std::to_string(k);
            t.writeFile(deep + "/f" + std::to_string(k), i * 10 + k);
        }
    }
}

// Without threads, or with few descriptors, the scan falls back to reading on one thread and gives
// the very same file; when it cannot be carried out at all nothing is written and the reason is
// one line. The old file stays in every failed case.
TEST_F(HeadlessExportTest, ScanShortOfThreadsOrDescriptorsFallsBackOrWritesNothing) {
    TempTree t;
    buildWideTree(t);
    const std::string reference = m_dir.path("reference.csv");
    const ChildOutcome plain = exportInChild({"-s", reference, t.root()}, ini());
    ASSERT_EQ(plain.exitStatus, 0) << plain.stderrText;
    const std::string expected = m_dir.read("reference.csv");
    ASSERT_NE(expected.find("/w29/d0/d1/d2/d3/d4/d5\""), std::string::npos);

    const bool root = runningAsRoot();
    if (root) { // user nobody must reach the tree, the output and the logs
        for (const char* log : {"Quolmar.log", "error.log"})
            ::unlink((m_data.folder() + log).c_str());
        openToNobody(t);
    }
    struct Case {
        const char* what;
        std::function<bool()> setUp;
        bool mayFail; // true: a clean failure (status 6, one line) is as good as the same file
    };
    const Case cases[] = {
        // Root may start threads beyond any process limit: the limit needs another user.
        {"one process, no thread", [&] { return (!root || becomeNobody()) && limit(RLIMIT_NPROC, 1); },
         false},
        {"12 descriptors", [] { return limit(RLIMIT_NOFILE, 12); }, false},
#ifndef __SANITIZE_ADDRESS__ // the sanitizers' own run-time needs more descriptors than that
        {"8 descriptors", [] { return limit(RLIMIT_NOFILE, 8); }, true},
#endif
    };
    for (const Case& c : cases) {
        const std::string out = m_dir.writeText("out.csv", "old");
        const ChildOutcome run = exportInChild({"-s", out, t.root()}, ini(), c.setUp);
        if (run.exitStatus == 77) {
            std::cout << "skipped, not allowed here: " << c.what << "\n";
            continue;
        }
        if (c.mayFail && run.exitStatus == ExitScanFailed) {
            EXPECT_EQ(m_dir.read("out.csv"), "old") << c.what;
            // The log may find no descriptor either while the readers still hold theirs, which is
            // said once on a line of its own.
            const std::size_t logLines = run.stderrText.starts_with("quolmar: cannot write the log ") ? 1 : 0;
            EXPECT_EQ(lineCount(run.stderrText), 1u + logLines) << c.what << ": " << run.stderrText;
            EXPECT_NE(run.stderrText.find("nothing was written"), std::string::npos) << run.stderrText;
            continue;
        }
        EXPECT_EQ(run.exitStatus, 0) << c.what << ": " << run.stderrText;
        EXPECT_EQ(m_dir.read("out.csv"), expected) << c.what;
        EXPECT_EQ(run.stderrText, "") << c.what;
    }
}

// A folder given that cannot be read ends the road with its own status and one line per folder;
// folders below a root that cannot be read are counted in a summary line, and the file is written.
TEST_F(HeadlessExportTest, UnreadableRootFailsUnreadableSubfolderIsCounted) {
    TempTree t;
    t.writeFile("root/open/f", 5);
    t.writeFile("root/locked/secret", 10);
    t.writeFile("closed/g", 1);
    t.chmod("root/locked", 0);
    t.chmod("closed", 0);
    const bool root = runningAsRoot();
    if (root) openToNobody(t);
    const auto asUser = [&] { return !root || becomeNobody(); };
    const std::string out = m_dir.writeText("out.csv", "old");

    ChildOutcome run = exportInChild({"-s", out, t.path("closed")}, ini(), asUser);
    if (run.exitStatus == 77) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(run.exitStatus, ExitRootUnreadable);
    EXPECT_EQ(run.stderrText, "quolmar: cannot read the folder " + t.path("closed") +
                                  ": Permission denied; nothing was written\n");
    EXPECT_EQ(m_dir.read("out.csv"), "old");

    run = exportInChild({"-s", out, t.path("root")}, ini(), asUser);
    EXPECT_EQ(run.exitStatus, ExitWritten);
    EXPECT_EQ(run.stderrText, "quolmar: 1 folder could not be read and count as empty (see Quolmar.log)\n");
    EXPECT_NE(m_dir.read("out.csv").find("\"" + t.path("root") + "\",\"5\",1,2"), std::string::npos)
        << m_dir.read("out.csv");
    EXPECT_NE(
        m_data.read("Quolmar.log").find("ERROR: #13 - Permission denied (" + t.path("root/locked") + "/)"),
        std::string::npos);
}

// Two sparse files whose sizes add up past the largest 64-bit number: the sums stay at the largest
// value (the sanitizer build proves there is no overflow on the way), the log says so once.
TEST_F(HeadlessExportTest, SizeSumsSaturateAtTheLargestValue) {
    const SmallTmpfs disk(1 << 20); // a file system that takes a file of 2^63-1 bytes, sparse
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string folder = disk.root();
    const auto sparse = [&](const std::string& name, std::int64_t size) {
        const std::string path = folder + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        if (f) std::fclose(f);
        return f && ::truncate(path.c_str(), size) == 0;
    };
    ::mkdir((folder + "/sub").c_str(), 0755);
    ASSERT_TRUE(sparse("a", INT64_MAX) && sparse("b", std::int64_t{1} << 62) && sparse("sub/c", 7));
    const std::string out = m_dir.path("huge.csv");
    const ChildOutcome run = exportInChild({"-s", "-d1", out, folder}, ini());
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const std::string csv = m_dir.read("huge.csv");
    EXPECT_NE(csv.find("\"" + folder + "\";\"9223372036854775807\";3;1"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"" + folder + "/[Dateien]\";\"9223372036854775807\";2;0"), std::string::npos) << csv;
    EXPECT_NE(run.stderrText.find("a size sum is larger than the largest number"), std::string::npos);
    const std::string log = m_data.read("Quolmar.log");
    const std::string said = "Die Summe der Größen übersteigt den größten Wert";
    EXPECT_NE(log.find(said), std::string::npos);
    EXPECT_EQ(log.find(said), log.rfind(said)) << "once";
}

// A crash on the export road leaves its report in error.log; logs that cannot be written cost one
// line on stderr, not a report each.
TEST_F(HeadlessExportTest, CrashIsReportedAndAnUnwritableLogIsOneLine) {
    TempTree t;
    t.writeFile("a/f", 3);
    const std::string out = m_dir.path("out.csv");
    const ChildOutcome crash = runInChild([&] {
        limit(RLIMIT_CORE, 0);
        std::signal(SIGSEGV, SIG_DFL); // not a sanitizer's handler: the fault must end the process
        return runHeadlessExport(
            {"-s", out, t.root()}, ini(), std::cerr,
            [](ScanResults&, const ScanOptions&, const std::vector<std::string>&) { writeThroughNull(); });
    });
    EXPECT_EQ(crash.signal, SIGSEGV);
    EXPECT_NE(m_data.read("error.log").find("EXCEPTION_ACCESS_VIOLATION"), std::string::npos);
    EXPECT_FALSE(m_dir.exists("out.csv"));

    const ChildOutcome run = runInChild([&] {
        DataFolders f = dataFolders();
        f.dataPath = m_dir.writeText("not-a-folder", "") + "/";
        setDataFolders(f);
        return runHeadlessExport({"-s", out, t.root()}, ini(), std::cerr, scanFoldersHeadless);
    });
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(lineCount(run.stderrText), 1u) << run.stderrText;
    EXPECT_EQ(run.stderrText.find("quolmar: cannot write the log "), 0u) << run.stderrText;
    EXPECT_TRUE(m_dir.exists("out.csv"));
}

// A data folder that takes nothing, a full disk or a read-only one (which refuse root too), costs
// the export nothing: the file is written, the status is 0, and one line says which log could not
// be written and why.
TEST_F(HeadlessExportTest, AFullOrReadOnlyDataFolderCostsOneLine) {
    TempTree t;
    t.writeFile("a/f", 3);
    t.writeFile("b/g", 4);
    const std::string out = m_dir.path("out.csv");
    for (const int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(error);
        SmallTmpfs disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        ASSERT_TRUE(disk.refuseWrites(error));
        ::unlink(out.c_str());
        const ChildOutcome run = runInChild([&] {
            disk.useAsDataFolder();
            return runHeadlessExport({"-s", out, t.root()}, ini(), std::cerr, scanFoldersHeadless);
        });
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.stderrText, "quolmar: cannot write the log " + disk.path("Quolmar.log") + ": " +
                                      systemErrorText(true, error) + "\n");
        EXPECT_NE(m_dir.read("out.csv").find("\"" + t.root() + "\",\"7\",2,2\r\n"), std::string::npos)
            << m_dir.read("out.csv");
    }
}

// Error and crash reports of the export name the language the run chose, as the window's do.
TEST_F(HeadlessExportTest, ReportsNameTheLanguageOfTheRun) {
    // English from the settings file, as the start-up chooses it; German again at the end.
    const auto useLanguage = [&](int id) {
        writeSetting("Allgemein", "Lang", std::to_string(id), ini());
        LanguageSetup s;
        s.catalogueFolder = testCatalogueFolder();
        s.translationFolder = m_data.folder();
        s.settingsFile = ini();
        s.arguments = std::vector<std::string>{};
        chooseLanguage("", false, s);
    };
    useLanguage(9);
    struct German {
        std::function<void(int)> choose;
        ~German() { choose(7); }
    } german{useLanguage};
    ASSERT_EQ(currentLanguage(), 9);

    TempTree t;
    t.writeFile("a/f", 3);
    const HeadlessScan failing = [](ScanResults&, const ScanOptions&, const std::vector<std::string>&) {
        throw std::runtime_error("walk failed");
    };
    EXPECT_EQ(runHeadlessExport({"-s", m_dir.path("out.csv"), t.root()}, ini(), m_messages, failing), 1);
    const ChildOutcome crash = runInChild([&] {
        limit(RLIMIT_CORE, 0);
        std::signal(SIGSEGV, SIG_DFL);
        return runHeadlessExport(
            {"-s", m_dir.path("out.csv"), t.root()}, ini(), std::cerr,
            [](ScanResults&, const ScanOptions&, const std::vector<std::string>&) { writeThroughNull(); });
    });
    EXPECT_EQ(crash.signal, SIGSEGV);

    const std::string log = m_data.read("error.log");
    EXPECT_NE(log.find("EXCEPTION_ACCESS_VIOLATION"), std::string::npos) << log;
    std::size_t reports = 0;
    for (std::size_t at = log.find("\nErrcount: "); at != std::string::npos;
         at = log.find("\nErrcount: ", at + 1)) {
        ++reports;
        const std::size_t line = log.find("\nLang: ", at);
        EXPECT_EQ(log.substr(line, 9), "\nLang: 9\n") << log;
    }
    EXPECT_EQ(reports, 2u) << log;
}

// ---- the program under a limited address space ---------------------------------------------

// The program itself, with the address space limited to addressSpace bytes (0: as it is), writing
// the export of folder to out; the data folder is data.
[[maybe_unused]] ChildOutcome programInChild(rlim_t addressSpace, const std::string& out,
                                             const std::string& folder, const std::string& data) {
    return runInChild([&] {
        ::setenv("QUOLMAR_HOME", data.c_str(), 1);
        if (!limit(RLIMIT_CORE, 0) || (addressSpace != 0 && !limit(RLIMIT_AS, addressSpace))) return 77;
        ::execl(QUOLMAR_PROGRAM, QUOLMAR_PROGRAM, "-s", out.c_str(), folder.c_str(), nullptr);
        return 91;
    });
}

// Wherever memory runs out (starting up, starting the reader's threads, on one of them, reading on
// one thread after that, sorting, writing the file), the export ends with the very file it writes
// with all the memory it wants, or with status 6, one line and the old file left as it was; never
// through a signal. The limits go up from where the program barely starts, finely where the small
// things run short, then in steps a little longer than a thread's stack, so that what is left
// beside the reader's threads that could start differs from step to step.
TEST(HeadlessExportProgram, RunningOutOfMemoryAnywhereEndsWithTheFileOrStatus6AndOneLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit here leaves";
#else
    TempTree t;
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 8; ++k)
            for (int f = 0; f < 4; ++f)
                t.writeFile("d" + std::to_string(i) + "/s" + std::to_string(k) + "/f" + std::to_string(f),
                            i + k + f);
    for (int f = 0; f < 1500; ++f) // a folder described in pieces
        t.writeFile("many/f" + std::to_string(f), f % 7);
    TempTree data, outFolder;
    const std::string out = outFolder.path("out.csv");

    const ChildOutcome plain = programInChild(0, out, t.root(), data.root());
    ASSERT_EQ(plain.exitStatus, 0) << plain.stderrText;
    const std::string expected = outFolder.read("out.csv");

    // The least limit the program starts with: below it the loader cannot map the libraries (127).
    rlim_t low = 1 << 20, high = 1u << 30;
    while (high - low > 64 * 1024) {
        const rlim_t middle = (low + high) / 2;
        (programInChild(middle, out, t.root(), data.root()).exitStatus == 127 ? low : high) = middle;
    }
    std::vector<rlim_t> limits;
    for (rlim_t step = 0; step < 48; ++step)
        limits.push_back(high + step * 64 * 1024);
    for (rlim_t step = 1; step <= 48; ++step)
        limits.push_back(high + step * (8 * 1024 + 320) * 1024);

    int written = 0, failed = 0;
    for (const rlim_t limit : limits) {
        SCOPED_TRACE("address space " + std::to_string(limit / 1024) + " KB");
        outFolder.writeText("out.csv", "old");
        const ChildOutcome run = programInChild(limit, out, t.root(), data.root());
        ASSERT_EQ(run.signal, 0) << run.stderrText;
        if (run.exitStatus == ExitWritten) {
            ++written;
            EXPECT_EQ(outFolder.read("out.csv"), expected);
            EXPECT_EQ(run.stderrText, "");
        } else {
            ++failed;
            ASSERT_EQ(run.exitStatus, ExitScanFailed) << run.stderrText;
            EXPECT_EQ(outFolder.read("out.csv"), "old");
            EXPECT_EQ(lineCount(run.stderrText), 1u) << run.stderrText;
            EXPECT_EQ(run.stderrText.rfind("quolmar: ", 0), 0u) << run.stderrText;
            EXPECT_TRUE(run.stderrText.ends_with("; nothing was written\n")) << run.stderrText;
        }
        std::size_t files = 0; // no temporary file is left beside it
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(outFolder.root()))
            ++files;
        EXPECT_EQ(files, 1u);
    }
    // The limits cross from where nothing can be carried out to where everything can.
    EXPECT_GT(failed, 0);
    EXPECT_GT(written, 0);
#endif
}

} // namespace
