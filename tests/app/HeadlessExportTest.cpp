#include "app/HeadlessExport.h"

#include "foundation/TempDataFolder.h"
#include "scan/ScanOptions.h"
#include "scan/ScanResults.h"
#include "support/TempTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

class HeadlessExportTest : public ::testing::Test {
protected:
    std::string ini() const { return m_data.path() + "Quolmar.ini"; }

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

    TempDataFolder m_data;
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

} // namespace
