/*
 * Checks the export command line against tables of rows. parseExportCommandLine must agree with
 * isExportCommandLine on export mode and fill in the levels, delimiter, output file and folders. A
 * misused switch becomes a usage error on one quoted line, and hasMisplacedExportSwitch flags an
 * export switch that is not in first place. queueArgumentFolders appends each argument whole to a
 * folder queue, and takes relative ones against a working folder when one is given.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ExportGrammar) {
    struct Case {
        const char* what;
        Args args;
        bool exportMode;
        int levels, delimiter;
        std::string file;
        Args folders;
    };
    // Each row traces one rule. "-s" counts only as the first argument and in lower case. Its
    // digits give the levels: none reads as 0, the digits must follow "-s" directly, a run stops
    // at the first non-digit, and "-s99999999999" saturates to 2147483647. "-d" counts only as a
    // whole argument and takes its first digit, so "-d12" yields 1.
    const Case cases[] = {
        {"levels and delimiter",
         {"-s2", "-d1", "/tmp/out.csv", "/usr", "/"},
         true,
         2,
         1,
         "/tmp/out.csv",
         {"/usr", "/"}},
        {"plain -s: all levels, comma",
         {"-s", "out.txt", "/usr/share"},
         true,
         0,
         0,
         "out.txt",
         {"/usr/share"}},
        {"-d anywhere as a whole argument", {"-s3", "o.csv", "/a", "-d2"}, true, 3, 2, "o.csv", {"/a"}},
        {"-d1 inside a path changes nothing",
         {"-s", "/x-d1/o.csv", "/data/a-d1b"},
         true,
         0,
         0,
         "/x-d1/o.csv",
         {"/data/a-d1b"}},
        {"-d7 kept for the export to keep Tab", {"-s1", "-d7", "o.csv", "/a"}, true, 1, 7, "o.csv", {"/a"}},
        {"one digit counts", {"-s", "-d12", "o.csv", "/a"}, true, 0, 1, "o.csv", {"/a"}},
        {"first -d counts, later ones are dropped",
         {"-s", "-d3", "o.csv", "-d1", "/a"},
         true,
         0,
         3,
         "o.csv",
         {"/a"}},
        {"levels need the digits right after -s", {"-sx5", "o.csv", "/a"}, true, 0, 0, "o.csv", {"/a"}},
        {"digit run ends at a letter", {"-s12x", "o.csv", "/a"}, true, 12, 0, "o.csv", {"/a"}},
        {"huge level count saturates",
         {"-s99999999999", "o.csv", "/a"},
         true,
         2147483647,
         0,
         "o.csv",
         {"/a"}},
        {"no output file", {"-s2", "-d1"}, true, 2, 1, "", {}},
        {"no folder", {"-s", "o.csv"}, true, 0, 0, "o.csv", {}},
        {"blanks and quotes stay in paths",
         {"-s", "my out.csv", "/a b/\"c\""},
         true,
         0,
         0,
         "my out.csv",
         {"/a b/\"c\""}},
        {"capital -S is no export", {"-S", "o.csv", "/a"}, false, 0, 0, "", {}},
        {"-s not first is no export", {"/a", "-s"}, false, 0, 0, "", {}},
        {"nothing", {}, false, 0, 0, "", {}},
    };
    for (const auto& c : cases) {
        CommandLineExport parsed = parseExportCommandLine(c.args);
        EXPECT_EQ(parsed.exportMode, c.exportMode) << c.what;
        EXPECT_EQ(isExportCommandLine(c.args), c.exportMode) << c.what;
        EXPECT_EQ(parsed.levels, c.levels) << c.what;
        EXPECT_EQ(parsed.delimiter, c.delimiter) << c.what;
        EXPECT_EQ(parsed.outputFile, c.file) << c.what;
        EXPECT_EQ(parsed.folders, c.folders) << c.what;
        // No row of this grammar is a misuse, so every parse must leave usageError empty.
        EXPECT_EQ(parsed.usageError, "") << c.what;
    }
}

TEST(CommandLine, MisusedSwitchesAreUsageErrorsNotPaths) {
    struct Case {
        Args args;
        const char* says; // "" : no usage error
        bool misplacedExport;
    };
    // A bare "-d" or a non-digit after it is an error, though "-d12" above is not. "-d1" before
    // "-s", or "-s3" after a folder, counts as misplaced but gives no error. "-sync" and "/b/-s"
    // are neither.
    const Case cases[] = {
        {{"-s", "-d", "o.csv", "/a"}, "\"-d\": -d takes one digit", false},
        {{"-s", "-dx", "o.csv", "/a"}, "\"-dx\": -d takes one digit", false},
        {{"-s", "o.csv", "/a", "-d1x"}, "\"-d1x\": -d takes one digit", false},
        {{"-s", "o.csv", "-s2", "/a"}, "\"-s2\": -s must be the first", true},
        {{"-d1", "-s", "out.csv", "/a"}, "", true},
        {{"/a", "-s3"}, "", true},
        {{"/a", "-sync", "/b/-s"}, "", false}, // folders on the window road
        // The argument is quoted on one line: control characters escaped, "\" doubled.
        {{"-s", "-d\nsecond line", "o.csv", "/a"}, "\"-d\\nsecond line\": -d takes", false},
        {{"-s", "o.csv", "-d\r\x1B[2J\\", "/a"}, "\"-d\\r\\x1B[2J\\\\\": -d takes", false},
    };
    for (const auto& c : cases) {
        const std::string error = parseExportCommandLine(c.args).usageError;
        // A message is matched by its prefix only: find must return 0.
        if (*c.says)
            EXPECT_EQ(error.find(c.says), 0u) << error;
        else
            EXPECT_EQ(error, "");
        // Whatever bytes the argument held, the message has none below 0x20, so it stays on one
        // line.
        EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char ch) { return ch >= 0 && ch < 0x20; }))
            << error;
        EXPECT_EQ(hasMisplacedExportSwitch(c.args), c.misplacedExport) << c.args[0] << c.args[1];
    }
}

TEST(CommandLine, FoldersFromCommandTakeEachArgumentWhole) {
    struct Case {
        Args args;
        std::vector<std::string> queued;
    };
    // As the first argument, "-RESTART" is dropped together with a following "4711", but a
    // following "/a" is kept. Anywhere else "-RESTART" is queued as a folder.
    const Case cases[] = {
        {{}, {}},
        {{"/home/u/my docs", "/tmp/\"q\""}, {"/home/u/my docs", "/tmp/\"q\""}},
        {{"-RESTART", "4711"}, {}},
        {{"-RESTART", "4711", "/a"}, {"/a"}},
        {{"-RESTART", "/a"}, {"/a"}},
        {{"/a", "-RESTART"}, {"/a", "-RESTART"}},
    };
    for (const auto& c : cases) {
        // The queue starts with "/already" to show that the call appends after it rather than
        // replacing it.
        std::deque<std::string> queue{"/already"};
        queueArgumentFolders(c.args, queue);
        std::vector<std::string> want{"/already"};
        want.insert(want.end(), c.queued.begin(), c.queued.end());
        EXPECT_EQ(std::vector<std::string>(queue.begin(), queue.end()), want);
    }
}

// The window's own start takes relative folders against the folder it was started in, as a
// hand-over to a running window does: a root row never reads ".".
TEST(CommandLine, RelativeFoldersFromCommandAreTakenAgainstTheWorkingFolder) {
    std::deque<std::string> queue;
    // With "/home/u" as the working folder, "." becomes "/home/u" itself, "./my tree" and "sub"
    // are joined to it, and "/abs" stays as it is. The leading "-RESTART 4711" queues nothing.
    queueArgumentFolders({"-RESTART", "4711", ".", "./my tree", "sub", "/abs"}, queue, "/home/u");
    EXPECT_EQ(std::vector<std::string>(queue.begin(), queue.end()),
              (std::vector<std::string>{"/home/u", "/home/u/my tree", "/home/u/sub", "/abs"}));
}

} // namespace
