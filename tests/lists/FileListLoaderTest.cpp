// Loading the file list: which entries become rows, that nothing but the folder is opened (a FIFO
// is listed without blocking), the exact same-folder test, Escape keeping the rows read so far,
// the busy state released on every path, and shownFolder following renames.
#include "lists/FileListLoader.h"

#include "foundation/errors/ErrorReport.h"
#include "foundation/report/Reporting.h"
#include "lists/ListColumns.h"
#include "scan/StopStatus.h"
#include "support/ChildProcess.h"
#include "support/FilledColumns.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class RecordingListHost final : public FileListHost {
public:
    bool shown = true;
    int busyOn = 0, busyOff = 0, stats = 0, done = 0;
    std::vector<std::string> typeAsked, statusTexts;
    int throwAtType = 0; // throws at this call of typeName (1 = the first), 0 never

    bool fileListShown() override { return shown; }
    void setBusy(bool on) override { ++(on ? busyOn : busyOff); }
    void setStatusText(std::string_view text) override { statusTexts.emplace_back(text); }
    std::string typeName(std::string_view name) override {
        typeAsked.emplace_back(name);
        if (static_cast<int>(typeAsked.size()) == throwAtType) throw std::runtime_error("type lookup failed");
        return name.ends_with(".txt") ? "Text" : "";
    }
    void showFileStat() override { ++stats; }
    void listingDone() override { ++done; }
};

// Sets stopStatus to Escape at its k-th call.
class EscapeAfterPacer final : public Pacer {
public:
    explicit EscapeAfterPacer(int k) : m_k(k) {}
    void pace() override {
        if (++calls == m_k) stopStatus() = StopEscape;
    }
    int calls = 0;

private:
    int m_k;
};

class CountingSink final : public ErrorSink {
public:
    int reports = 0;
    void showReport(const std::string&) override { ++reports; }
};

std::map<std::string, std::int64_t> sizesByName(const ListTable<FileRow>& list) {
    std::map<std::string, std::int64_t> out;
    for (const FileRow& r : list.rows())
        out[r.name] = r.size;
    return out;
}

struct Fixture {
    TempTree tmp;
    ListTable<FileRow> list;
    RecordingListHost host;
    FileListLoader loader{list, &host};
    Fixture() { list.setSortDefinition(fileListInitialSort()); }
};

TEST(FileListLoader, ListsEveryNonFolderEntryWithoutOpeningAny) {
    Fixture f;
    f.tmp.writeFile("big.txt", 300);
    f.tmp.writeFile(".hidden", 20);
    f.tmp.writeFile("no extension", 10);
    f.tmp.writeFile("trailing blank ", 5);
    f.tmp.writeFile("sub/inner.txt", 1000); // a subfolder's files are not listed
    f.tmp.symlink("sub", "folderlink");     // a link to a folder is a folder
    f.tmp.symlink("big.txt", "filelink");   // a link to a file is a file of its own size
    f.tmp.symlink("nowhere", "dangling");
    ASSERT_EQ(::mkfifo(f.tmp.path("pipe").c_str(), 0600), 0); // opening it would block the walk

    std::string path = f.tmp.root();
    EXPECT_EQ(f.loader.load(path, true), FileListLoader::Outcome::Listed);

    EXPECT_EQ(path, f.tmp.root() + "/");
    EXPECT_EQ(f.loader.shownFolder(), f.tmp.root() + "/");
    const std::map<std::string, std::int64_t> expected{
        {"big.txt", 300}, {".hidden", 20}, {"no extension", 10}, {"trailing blank ", 5},
        {"filelink", 7},  {"dangling", 7}, {"pipe", 0}};
    EXPECT_EQ(sizesByName(f.list), expected);
    EXPECT_EQ(f.loader.sizeSum(), 300 + 20 + 10 + 5 + 7 + 7);
    // The stored sort was applied: largest first; ties in name order.
    EXPECT_EQ(f.list.at(0).name, "big.txt");
    EXPECT_EQ(f.list.at(4).name, "filelink");
    EXPECT_EQ(f.list.at(6).name, "pipe");
    // Cells of a row.
    const FileRow& hidden = f.list.at(1);
    EXPECT_EQ(hidden.cell("attr"), CellValue("H"));
    EXPECT_TRUE(hidden.writeTime.valid);
    EXPECT_EQ(f.list.at(0).type, "Text");
    EXPECT_TRUE(f.list.at(0).path.empty()); // the folder of every row is shownFolder
    // Type names were asked by the file name only.
    for (const std::string& name : f.host.typeAsked)
        EXPECT_EQ(name.find('/'), std::string::npos) << name;

    EXPECT_EQ(f.host.busyOn, 1);
    EXPECT_EQ(f.host.busyOff, 1);
    EXPECT_EQ(f.host.stats, 1);
    EXPECT_EQ(f.host.done, 1);
    ASSERT_FALSE(f.host.statusTexts.empty());
    EXPECT_EQ(f.host.statusTexts.front(), "Dateiliste wird geladen... (Abbruch: ESC-Taste)");
}

// Every column of the file list shows what the file read from the disk has: a file whose facts
// all differ from a default row's shows another cell than a default row in each of them.
TEST(FileListLoader, EveryColumnShowsAFactOfTheFile) {
    Fixture f;
    makeFileOfEveryFact(f.tmp);
    std::string path = f.tmp.root();
    ASSERT_EQ(f.loader.load(path, true), FileListLoader::Outcome::Listed);
    const long row = f.list.find(".facts.txt", 0, f.list.size());
    ASSERT_GE(row, 0);
    if (!f.list.at(std::size_t(row)).birthTime.valid) GTEST_SKIP() << "the file system keeps no birth time";
    EXPECT_EQ(columnsLeftAtTheirDefault(kFileListPane, f.list.at(std::size_t(row))),
              std::vector<std::string>{});
}

// A file list of files whose times lie beyond the date range (a tmpfs keeps them) writes one line
// for them into the error log, for the first such file listed; a date sort orders them by the
// date they show.
TEST(FileListLoader, TimesBeyondTheDateRangeAreLoggedOnceAndSortAsShown) {
    Fixture f;
    TempTree data(TempTree::ProgramDataFolder);
    const std::string disk = f.tmp.makeFolder("disk");
    const ChildOutcome child = runInChild([&] {
        if (const std::string why = mountPrivateTmpfs(disk); !why.empty()) {
            std::fputs(why.c_str(), stderr);
            return 77;
        }
        const std::pair<const char*, std::int64_t> files[] = {{"a 2071", 3200000000},
                                                              {"b 10684", 275000000000},
                                                              {"c 2023", 1700000000},
                                                              {"d -1", -62200000000}};
        for (const auto& [name, write] : files) {
            f.tmp.writeFile(std::string("disk/") + name, 1);
            const timespec times[2] = {{1700000000, 0}, {write, 0}};
            if (::utimensat(AT_FDCWD, f.tmp.path(std::string("disk/") + name).c_str(), times, 0) != 0)
                return 1;
        }
        std::string folder = disk;
        if (f.loader.load(folder, true) != FileListLoader::Outcome::Listed) return 2;
        f.list.sortBy({"date", SortType::Numeric, 0});
        std::string order;
        for (const FileRow& r : f.list.rows())
            order += r.name + ";";
        std::fputs(order.c_str(), stderr);
        return 0;
    });
    if (child.exitStatus == 77) GTEST_SKIP() << child.stderrText;
    ASSERT_EQ(child.exitStatus, 0) << child.stderrText;
    // 2023, the two shown as 9 February 2070 in the order they were, then 2071.
    EXPECT_EQ(child.stderrText, "c 2023;b 10684;d -1;a 2071;");
    const std::string log = data.read("error.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log; // the line and a blank one
    // The folder's order decides which of the two is named.
    const bool future =
        log.find(" - Die Datei '" + disk + "/b 10684' besitzt ein ungültiges Datum. Error5: Y10684M") !=
        std::string::npos;
    const bool past = log.find(" - Die Datei '" + disk + "/d -1' besitzt ein ungültiges Datum. Error5: Y-") !=
                      std::string::npos;
    EXPECT_TRUE(future != past) << log;
}

TEST(FileListLoader, SameFolderIsComparedExactly) {
    Fixture f;
    f.tmp.writeFile("Case/upper.bin", 1);
    f.tmp.writeFile("case/lower.bin", 2);

    std::string upper = f.tmp.path("Case");
    ASSERT_EQ(f.loader.load(upper, false), FileListLoader::Outcome::Listed);
    std::string again = f.tmp.path("Case/");
    EXPECT_EQ(f.loader.load(again, false), FileListLoader::Outcome::Unchanged);
    EXPECT_EQ(f.host.busyOn, 0); // callers that are busy already pass false

    // Another folder that differs only in letter case is another folder.
    std::string lower = f.tmp.path("case");
    EXPECT_EQ(f.loader.load(lower, false), FileListLoader::Outcome::Listed);
    ASSERT_EQ(f.list.size(), 1u);
    EXPECT_EQ(f.list.at(0).name, "lower.bin");
    EXPECT_EQ(f.loader.shownFolder(), f.tmp.path("case/"));
}

TEST(FileListLoader, HiddenPaneEmptiesAndForgets) {
    Fixture f;
    f.tmp.writeFile("a.bin", 4);
    std::string path = f.tmp.root();
    f.loader.load(path, true);
    ASSERT_EQ(f.list.size(), 1u);

    f.host.shown = false;
    std::string same = f.tmp.root();
    EXPECT_EQ(f.loader.load(same, true), FileListLoader::Outcome::Emptied);
    EXPECT_TRUE(f.list.empty());
    EXPECT_EQ(f.loader.shownFolder(), "");

    // Showing the pane again lists the same folder.
    f.host.shown = true;
    EXPECT_EQ(f.loader.load(same, true), FileListLoader::Outcome::Listed);
    EXPECT_EQ(f.list.size(), 1u);
}

TEST(FileListLoader, EscapeKeepsTheRowsReadSoFar) {
    Fixture f;
    for (int i = 0; i < 40; ++i)
        f.tmp.writeFile("f" + std::to_string(i), 100 + i);
    EscapeAfterPacer pacer(11); // "." and ".." may be among the first entries
    FileListLoader loader(f.list, &f.host, &pacer);

    std::string path = f.tmp.root();
    EXPECT_EQ(loader.load(path, true), FileListLoader::Outcome::Listed);

    EXPECT_EQ(pacer.calls, 11);
    EXPECT_GE(f.list.size(), 8u);
    EXPECT_LE(f.list.size(), 10u);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < f.list.size(); ++i) {
        sum += f.list.at(i).size;
        if (i > 0) {
            EXPECT_GE(f.list.at(i - 1).size, f.list.at(i).size); // re-sorted
        }
    }
    EXPECT_EQ(loader.sizeSum(), sum);
    EXPECT_EQ(stopStatus().load(), StopEscape); // the next walk or scan clears it
    EXPECT_EQ(f.host.busyOff, 1);
    EXPECT_EQ(f.host.stats, 1);
    EXPECT_EQ(f.host.done, 1);
    stopStatus() = StopNone;
}

TEST(FileListLoader, FailuresLeaveTheBusyStateAndKeepRows) {
    TempTree data{TempTree::ProgramDataFolder};
    CountingSink sink;
    setErrorSink(&sink);
    Fixture f;
    f.tmp.writeFile("a.txt", 1);
    f.tmp.writeFile("b.txt", 2);
    f.tmp.writeFile("c.txt", 3);
    f.host.throwAtType = 2;

    std::string path = f.tmp.root();
    f.loader.load(path, true);
    EXPECT_EQ(sink.reports, 1);
    EXPECT_EQ(f.host.busyOn, 1);
    EXPECT_EQ(f.host.busyOff, 1);
    ASSERT_EQ(f.list.size(), 1u); // the row read before the failure stays
    EXPECT_EQ(f.loader.sizeSum(), f.list.at(0).size);

    // A folder that cannot be listed gives an empty list and no report.
    std::string missing = f.tmp.path("missing");
    f.host.throwAtType = 0;
    EXPECT_EQ(f.loader.load(missing, true), FileListLoader::Outcome::Listed);
    EXPECT_TRUE(f.list.empty());
    EXPECT_EQ(f.loader.sizeSum(), 0);
    EXPECT_EQ(sink.reports, 1);
    EXPECT_EQ(f.host.busyOff, 2);
    setErrorSink(nullptr);
}

TEST(FileListLoader, RefreshAndNestedRequests) {
    Fixture f;
    EXPECT_FALSE(f.loader.reload()); // nothing shown yet
    f.tmp.makeFolder("empty");
    std::string path = f.tmp.path("empty");
    f.loader.load(path, true);
    EXPECT_TRUE(f.list.empty());

    // A folder that was empty gets a file: the refresh lists it although it is the same folder.
    f.tmp.writeFile("empty/new.bin", 3);
    EXPECT_TRUE(f.loader.reload());
    EXPECT_EQ(f.list.size(), 1u);
    EXPECT_EQ(f.loader.shownFolder(), f.tmp.path("empty/"));

    // A request while a walk runs (from an event pumped by the pacer) changes nothing.
    struct NestedPacer final : Pacer {
        FileListLoader* loader = nullptr;
        std::string other;
        FileListLoader::Outcome outcome = FileListLoader::Outcome::Listed;
        void pace() override { outcome = loader->load(other, true); }
    } pacer;
    f.tmp.writeFile("other/x.bin", 1);
    FileListLoader loader(f.list, &f.host, &pacer);
    pacer.loader = &loader;
    pacer.other = f.tmp.path("other");
    std::string first = f.tmp.path("empty");
    loader.load(first, false);
    EXPECT_EQ(pacer.outcome, FileListLoader::Outcome::Ignored);
    EXPECT_EQ(loader.shownFolder(), f.tmp.path("empty/"));
    EXPECT_EQ(f.list.size(), 1u);
}

TEST(FileListLoader, FolderFollowsRenamesAndRemovals) {
    ListTable<FileRow> list;
    FileListLoader loader(list);
    TempTree tmp;
    tmp.writeFile("A/B/c.bin", 1);
    std::string path = tmp.path("A/B");
    loader.load(path, false);

    struct Case {
        std::string oldPath, newPath, expected;
    };
    const std::string root = tmp.root();
    const std::vector<Case> cases = {
        {root + "/A/Bx", root + "/A/By", root + "/A/B/"}, // a sibling with a longer name: untouched
        {root + "/A/B", root + "/A/b", root + "/A/b/"},   // the folder itself, new letter case kept
        {root + "/A", root + "/Z", root + "/Z/b/"},       // an ancestor
        {root + "/Z/b/deeper", root + "/Z/b/x", root + "/Z/b/"},
    };
    for (const Case& c : cases) {
        loader.folderRenamed(c.oldPath, c.newPath);
        EXPECT_EQ(loader.shownFolder(), c.expected) << c.oldPath;
    }

    loader.folderGone(root + "/Zz");
    EXPECT_EQ(list.size(), 1u);
    loader.folderGone(root + "/Z");
    EXPECT_EQ(loader.shownFolder(), "");
    EXPECT_TRUE(list.empty());
}

} // namespace
