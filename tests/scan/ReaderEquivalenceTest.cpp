// The reader that reads ahead on worker threads must not change a single result: the same trees go
// through the one-thread reader and through the parallel reader (one worker, several, and limits so
// small that the workers keep running into them), and the trees, lists, logs, hook calls and exports
// must come out the same, field by field. Then the parallel reader's own promises: a read that
// hangs keeps the pacer called and gives way to Stop, and reading ahead stays within its limits.
#include "scan/ParallelDirectoryReader.h"

#include "export/TreeExport.h"
#include "foundation/settings/Translation.h"
#include "scan/ScanSession.h"
#include "scan/SerialDirectoryReader.h"
#include "scan/StopStatus.h"
#include "support/ScanTestSupport.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Nested folders with files of many sizes (with ties), names with blanks, quotes, commas and
// non-ASCII letters, short and long, a file hard-linked into three folders (met first in another
// folder than it was made in), folder links to another branch and to ancestors, a file link, a
// dangling link, empty folders, and more folders, wider and deeper, than the small limits below
// allow ahead.
void buildTree(TempTree& t) {
    t.writeFile("docs/report 2024.txt", 1200);
    t.writeFile("docs/\"quoted\", name.csv", 300);
    t.writeFile("docs/\xC3\xA9t\xC3\xA9/notes", 77);
    t.writeFile("docs/empty", 0);
    t.writeFile("z-store/blob", 5000);
    t.hardlink("z-store/blob", "a-first/blob link");
    t.hardlink("z-store/blob", "docs/blob-too");
    t.writeFile("z-store/solo", 10);
    for (int i = 0; i < 24; ++i)
        t.writeFile("ties/f" + std::to_string(i), (i % 4) * 100);
    t.symlink("../docs", "a-first/docs-link");
    t.symlink("..", "a-first/up");
    t.symlink(".", "loop-self");
    t.symlink("z-store/blob", "file-link");
    t.symlink("missing", "dangling");
    t.makeFolder("empty-folder");
    for (int i = 0; i < 40; ++i) {
        const std::string d = "wide/d" + std::to_string(100 + i);
        t.writeFile(d + "/sub/f", i * 3);
        if (i % 3 == 0) t.writeFile(d + "/own", 7);
        if (i % 5 == 0) t.makeFolder(d + "/sub/empty");
    }
    // A folder large enough to be described in pieces, with folders, links and empty files in it.
    for (int i = 0; i < 4500; ++i)
        t.writeFile("flat/f" + std::to_string(i), i % 7 == 0 ? i : 0);
    for (int i = 0; i < 30; ++i)
        t.writeFile("flat/d" + std::to_string(i * 150) + "/inner", i);
    // Names too long for a string to hold in itself, after the first piece: a folder, and the
    // largest file, which the top list shows.
    t.writeFile("flat/zz a folder with a rather long name/inner", 11);
    t.writeFile("flat/zz a file name longer than sixteen bytes", 9000);
    t.symlink("f10", "flat/link-to-file");
    t.symlink("d150", "flat/link-to-folder");
    // A chain whose folders go on after the folder below them, so that the walk keeps what is left
    // of them while it is deeper: plain files, and a file of two links between them.
    std::string deep = "deep";
    for (int i = 0; i < 25; ++i) {
        deep += "/level" + std::to_string(i);
        t.writeFile(deep + "/f", i);
        if (i % 2) continue;
        t.writeFile(deep + "/x", 2);
        if (i % 4 == 0) t.hardlink(deep + "/x", deep + "/y");
        t.writeFile(deep + "/z", 3);
    }
    // Following a link sets its access time once (relatime); a scan follows every link to learn its
    // kind, so follow them now, or only the first scan would see the old times.
    struct stat st;
    for (const char* link : {"a-first/docs-link", "a-first/up", "loop-self", "file-link", "dangling"})
        ::stat(t.path(link).c_str(), &st);
}

std::string timeText(const FileTime& t) {
    return t.valid ? std::to_string(t.seconds) + "." + std::to_string(t.nanoseconds) : "-";
}

std::string number(double d) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

// Every field of every row of the tree, in depth-first order.
void dumpTree(const FolderTree& tree, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < tree.rowCount(); ++i) {
        const NodeId id = tree.rowAt(i);
        const FolderNode& n = tree.node(id);
        out.push_back("row " + std::to_string(i) + ": text=" + n.text + " size=" + std::to_string(n.size) +
                      " files=" + std::to_string(n.files) + " folders=" + std::to_string(n.folders) +
                      " percent=" + number(n.percent) +
                      " parent=" + std::to_string(n.parent == kNoNode ? -1 : tree.indexOf(n.parent)) +
                      " level=" + std::to_string(n.level) + " row=" + std::to_string(n.row) +
                      " shade=" + std::to_string(n.shade) + " picture=" + std::to_string(n.picture) +
                      " kind=" + std::to_string(static_cast<int>(n.kind)) +
                      " expanded=" + std::to_string(n.expanded) +
                      " children=" + std::to_string(n.children.size()) + " tooltip=" + tree.tooltip(id));
    }
}

void dumpFileRows(const char* list, const ListTable<FileRow>& rows, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FileRow& r = rows.at(i);
        out.push_back(std::string(list) + " " + std::to_string(i) + ": name=" + r.name + " path=" + r.path +
                      " size=" + std::to_string(r.size) + " date=" + timeText(r.writeTime) + " dateE=" +
                      timeText(r.birthTime) + " dateZ=" + timeText(r.accessTime) + " type=" + r.type +
                      " attr=" + std::to_string(r.attributes) + " links=" + std::to_string(r.links) +
                      " id=" + r.id + " picture=" + std::to_string(r.picture));
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The export of all folders at every level, as the command line writes it.
std::string exportTree(const FolderTree& tree, const std::string& fileName) {
    TreeExportSource source{
        .tree = tree, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}};
    TreeExportChoices choices;
    std::string name = fileName;
    const TreeExportResult result = saveTreeExport(source, choices, name, 0, 1);
    if (!result.written()) return "not written: " + result.error;
    return readFile(fileName);
}

// Sets the stop request at the n-th entry the walk takes, whichever reader is inside.
class StopAfterEntries final : public DirectoryReader {
public:
    StopAfterEntries(DirectoryReader& inner, int n) : m_inner(inner), m_n(n) {}
    void planReadAhead(const ReadAheadPlan& plan) override { m_inner.planReadAhead(plan); }
    void openRoot(const std::string& path) override { m_inner.openRoot(path); }
    void openRootAt(int folderFd, const std::string& path) override { m_inner.openRootAt(folderFd, path); }
    void openChild(std::size_t index, const ListedEntry& entry, const std::string& path) override {
        m_inner.openChild(index, entry, path);
    }
    void close() override { m_inner.close(); }
    bool waitListing(int timeoutMs) override { return m_inner.waitListing(timeoutMs); }
    std::size_t entryCount() const override { return m_inner.entryCount(); }
    const ListedEntry* entry(std::size_t index) override {
        if (++m_taken == m_n) stopStatus() = StopRequested;
        return m_inner.entry(index);
    }
    int error() const override { return m_inner.error(); }
    HardlinkKey folderKey() override { return m_inner.folderKey(); }

private:
    DirectoryReader& m_inner;
    int m_n;
    int m_taken = 0;
};

enum class ReaderKind { Serial, OneWorker, FourWorkers, TightLimits, RunsShort, Jittery, ReadsWait };

// A worker's read of every third folder runs out of memory, as under a tight limit; the walk must
// read it again itself and see what the one-thread reader sees.
void runShortNow(ParallelDirectoryReader& reader) {
    auto state = std::make_shared<std::pair<std::mutex, std::map<std::string, int>>>();
    const std::thread::id walk = std::this_thread::get_id();
    reader.setReadHook([state, walk](const std::string& path) {
        if (std::this_thread::get_id() == walk) return;
        std::lock_guard lock(state->first);
        const int seen = state->second[path]++;
        if (seen == 0 && state->second.size() % 3 == 0) throw std::bad_alloc();
    });
}

// Many workers whose reads start at random moments (one folder in three waits up to a fifth of a
// millisecond first), so that reads finish, and workers go idle and are woken, in ever new orders.
void readAtRandomMoments(ParallelDirectoryReader& reader, unsigned seed) {
    auto random = std::make_shared<std::pair<std::mutex, std::mt19937>>();
    random->second.seed(seed);
    reader.setReadHook([random](const std::string&) {
        unsigned wait = 0;
        {
            std::lock_guard lock(random->first);
            if (random->second() % 3 == 0) wait = random->second() % 200;
        }
        if (wait) std::this_thread::sleep_for(std::chrono::microseconds(wait));
    });
}

std::unique_ptr<DirectoryReader> makeReader(ReaderKind kind) {
    switch (kind) {
    case ReaderKind::Serial:
        return std::make_unique<SerialDirectoryReader>();
    case ReaderKind::OneWorker:
        return std::make_unique<ParallelDirectoryReader>(1);
    case ReaderKind::FourWorkers:
        return std::make_unique<ParallelDirectoryReader>(4);
    case ReaderKind::TightLimits:
        return std::make_unique<ParallelDirectoryReader>(3, ReadAheadLimits{.listings = 2,
                                                                            .entries = 8,
                                                                            .descriptors = 1,
                                                                            .splitEntries = 16,
                                                                            .pieceEntries = 4,
                                                                            .piecesAhead = 2});
    case ReaderKind::RunsShort: {
        auto reader = std::make_unique<ParallelDirectoryReader>(4);
        runShortNow(*reader);
        return reader;
    }
    case ReaderKind::ReadsWait: { // readers beyond the workers, a look-ahead beyond the limit
        auto reader =
            std::make_unique<ParallelDirectoryReader>(2, ReadAheadLimits{.listings = 3, .entries = 600});
        reader->assumeReadsWait(12);
        return reader;
    }
    case ReaderKind::Jittery: {
        static unsigned seed = 1;
        auto reader = std::make_unique<ParallelDirectoryReader>(
            ParallelDirectoryReader::kMaxThreads, ReadAheadLimits{.listings = 12, .entries = 600});
        readAtRandomMoments(*reader, seed++);
        return reader;
    }
    }
    return nullptr;
}

const char* kindName(ReaderKind kind) {
    switch (kind) {
    case ReaderKind::Serial:
        return "one-thread reader";
    case ReaderKind::OneWorker:
        return "parallel reader, one worker";
    case ReaderKind::FourWorkers:
        return "parallel reader, four workers";
    case ReaderKind::TightLimits:
        return "parallel reader, tight limits";
    case ReaderKind::RunsShort:
        return "parallel reader running short of memory";
    case ReaderKind::Jittery:
        return "parallel reader, many workers reading at random moments";
    case ReaderKind::ReadsWait:
        return "parallel reader whose reads wait for the storage";
    }
    return "";
}

// Scans the queued folders with this reader, then reads the own files of the first one again into a
// new root (the files-only walk), and gives everything it left behind as lines. stopAfter > 0 sets
// the stop request at that entry. readInVain (parallel readers) receives the number of folders read
// that the walk never opened.
std::vector<std::string> scanLines(ReaderKind kind, const ScanOptions& options,
                                   const std::vector<std::string>& queue, const std::string& dataPath,
                                   int stopAfter = 0, long* readInVain = nullptr) {
    std::remove((dataPath + "Quolmar.log").c_str());
    stopStatus() = StopNone;
    std::unique_ptr<DirectoryReader> inner = makeReader(kind);
    StopAfterEntries stopping(*inner, stopAfter);
    ScanResults results;
    RecordingHost host;
    host.recordStatus = true;
    std::vector<std::string> lines;
    {
        ScanSession session(results, options, &host, nullptr, stopAfter > 0 ? &stopping : inner.get());
        for (const auto& q : queue)
            session.queue().push_back(q);
        session.runQueue();
        const ScanTotals& t = session.lastTotals();
        lines.push_back("totals: " + std::to_string(t.size) + " " + std::to_string(t.files) + " " +
                        std::to_string(t.folders) + " " + std::to_string(t.errors));
        if (stopAfter == 0) session.scanRoot(queue.front() + "/", 8, kNoNode, false);
    }
    dumpTree(results.tree, lines);
    dumpFileRows("top", results.topList, lines);
    dumpFileRows("hardlink", results.hardlinkList, lines);
    for (std::size_t i = 0; i < results.junctionList.size(); ++i) {
        const JunctionRow& j = results.junctionList.at(i);
        lines.push_back("junction " + std::to_string(i) + ": path=" + j.path + " target=" + j.target +
                        " type=" + std::to_string(j.type) + " picture=" + std::to_string(j.picture));
    }
    for (const auto& line : logTexts(readFile(dataPath + "Quolmar.log")))
        lines.push_back("log: " + line);
    for (const auto& call : host.calls)
        lines.push_back("host: " + call);
    for (const char* name : {"tree.csv", "tree.txt"})
        lines.push_back(std::string(name) + ": " + exportTree(results.tree, dataPath + name));
    if (auto* parallel = dynamic_cast<ParallelDirectoryReader*>(inner.get()); parallel && readInVain) {
        // The walk shows the path of every folder it opens.
        const long opened = std::count_if(host.calls.begin(), host.calls.end(), [](const std::string& c) {
            return c.rfind("status ", 0) == 0 && c.back() == '/';
        });
        parallel->waitUntilIdle();
        *readInVain = static_cast<long>(parallel->foldersRead()) - opened;
    }
    return lines;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Equal line by line; a failure shows the first lines that differ, not the whole scan.
::testing::AssertionResult sameLines(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << expected.size() << " lines expected, " << actual.size() << " got";
    int shown = 0;
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()) && shown < 5; ++i) {
        const std::string e = i < expected.size() ? expected[i] : "(none)";
        const std::string a = i < actual.size() ? actual[i] : "(none)";
        if (e == a) continue;
        failure << "\nline " << i << "\n  expected: " << e << "\n  got:      " << a;
        ++shown;
    }
    return failure;
}

class ReaderEquivalence : public ::testing::Test {
protected:
    void SetUp() override {
        unloadCatalogue();
        stopStatus() = StopNone;
        buildTree(t);
    }
    void TearDown() override { stopStatus() = StopNone; }

    // Every parallel variant against the one-thread reader.
    void expectSameAsSerial(const ScanOptions& options, const std::vector<std::string>& queue,
                            int stopAfter = 0) {
        const auto serial = scanLines(ReaderKind::Serial, options, queue, data.folder(), stopAfter);
        ASSERT_GT(serial.size(), 10u);
        for (ReaderKind kind : {ReaderKind::OneWorker, ReaderKind::FourWorkers, ReaderKind::TightLimits,
                                ReaderKind::RunsShort, ReaderKind::ReadsWait}) {
            SCOPED_TRACE(kindName(kind));
            long readInVain = 0;
            EXPECT_TRUE(
                sameLines(serial, scanLines(kind, options, queue, data.folder(), stopAfter, &readInVain)));
            // Reading ahead follows the walk's own rules of what it enters (links, loops, the
            // files-only walk); only a stop leaves folders read that the walk never opened.
            if (stopAfter == 0) {
                EXPECT_EQ(readInVain, 0);
            }
        }
    }

    TempTree t;
    TempTree data{TempTree::ProgramDataFolder};
};

TEST_F(ReaderEquivalence, SameResultsForEveryOptionThatChangesTheWalk) {
    struct Case {
        const char* name;
        std::function<void(ScanOptions&)> set;
    } cases[] = {
        {"defaults", [](ScanOptions&) {}},
        {"walk into links, loops listed only", [](ScanOptions& o) { o.enterJunctions = true; }},
        {"links left out", [](ScanOptions& o) { o.leaveOutJunctions = true; }},
        {"left out but walked", [](ScanOptions& o) { o.leaveOutJunctions = o.enterJunctions = true; }},
        {"every link counts, short top list",
         [](ScanOptions& o) {
             o.addHardlinksOnlyOnce = false;
             o.topCount = 3;
         }},
        {"command line", [](ScanOptions& o) { o.commandLineMode = true; }},
        {"command line, every link counts, links walked",
         [](ScanOptions& o) {
             o.commandLineMode = o.enterJunctions = true;
             o.addHardlinksOnlyOnce = false;
         }},
        {"no lists, no shading",
         [](ScanOptions& o) {
             o.createListTop = o.createListHardlink = o.createListJunction = false;
             o.folderColorFade = false;
         }},
    };
    // Two roots: the lists are those of the last, hard links count once per root.
    const std::vector<std::string> queue{t.root(), t.path("docs")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanOptions options;
        c.set(options);
        expectSameAsSerial(options, queue);
    }
}

TEST_F(ReaderEquivalence, StopAfterNEntriesLeavesTheSameRowsAndSums) {
    // Stops at the first entry, inside a folder of files, right before a folder is entered, deep
    // down, and in the second root.
    ScanOptions options;
    options.enterJunctions = true;
    const std::vector<std::string> queue{t.root(), t.path("wide")};
    for (int n : {1, 2, 5, 9, 40, 97, 180, 260}) {
        SCOPED_TRACE(n);
        expectSameAsSerial(options, queue, n);
    }
}

TEST_F(ReaderEquivalence, UnreadableFolderGivesTheSameErrorRowAndLogLine) {
    t.writeFile("wide/d105/locked/secret", 10);
    t.writeFile("wide/d105/locked/deeper/more", 10);
    t.makeFolder("wide/d106/locked-empty");
    t.chmod("wide/d105/locked", 0);
    t.chmod("wide/d106/locked-empty", 0);
    // Root reads every folder, so as root the scans run in a child process as user "nobody".
    const bool asNobody = runningAsRoot();
    if (asNobody) {
        t.chmod("", 0755);
        ::chmod(data.folder().c_str(), 0777);
    }
    const std::string serialFile = data.path("serial.lines"), parallelFile = data.path("parallel.lines");
    const pid_t pid = asNobody ? ::fork() : 0;
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ScanOptions options;
        const std::vector<std::string> queue{t.root()};
        for (auto [kind, file] :
             {std::pair{ReaderKind::Serial, serialFile}, std::pair{ReaderKind::TightLimits, parallelFile}}) {
            std::ofstream out(file, std::ios::binary);
            for (const auto& line : scanLines(kind, options, queue, data.folder()))
                out << line << '\n';
        }
        if (asNobody) ::_exit(0);
    } else {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot switch to user nobody";
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    const std::string serial = readFile(serialFile);
    EXPECT_NE(serial.find("log: ERROR: #13 - Permission denied (" + t.path("wide/d105/locked") + "/)"),
              std::string::npos)
        << "the fixture must really hold an unreadable folder";
    EXPECT_NE(serial.find("log: Zugriffsfehler: 2"), std::string::npos);
    EXPECT_TRUE(sameLines(splitLines(serial), splitLines(readFile(parallelFile))));
}

// A reader hook that holds the read of one folder until released, as a hung mount would.
class HeldFolder {
public:
    explicit HeldFolder(std::string path) : m_path(std::move(path)) {}
    void operator()(const std::string& path) {
        if (path != m_path) return;
        std::unique_lock lock(m_mutex);
        m_reached = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_released; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    bool released() {
        std::lock_guard lock(m_mutex);
        return m_released;
    }
    bool reached() {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }

private:
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_reached = false, m_released = false;
};

// Asks for a stop at its k-th call while the walk waits for the held folder (the walk shows a
// folder's path before it waits for its listing).
class StopWhileWaitingPacer final : public Pacer {
public:
    StopWhileWaitingPacer(const RecordingHost& host, std::string folder, int k)
        : m_host(host), m_folder(std::move(folder)), m_k(k) {}
    void pace() override {
        if (stopRequested() || m_host.lastStatus != m_folder) return;
        if (++callsWhileWaiting == m_k) stopStatus() = StopRequested;
    }
    int callsWhileWaiting = 0;

private:
    const RecordingHost& m_host;
    std::string m_folder;
    int m_k;
};

// A chain of folders whose paths pass PATH_MAX: folders deep down are opened by descriptor or, where
// none is kept, part by part; the order of what is read ahead holds at every depth.
TEST_F(ReaderEquivalence, ChainDeeperThanPathMax) {
    const std::string root = t.makeFolder("chain");
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 1000 && fd >= 0; ++i) {
        ::mkdirat(fd, "level", 0755);
        if (i % 100 == 0) ::mkdirat(fd, "side", 0755); // a second folder now and then
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        if (file >= 0 && ::ftruncate(file, i) == 0) ::close(file);
        const int next = ::openat(fd, "level", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    ScanOptions options;
    options.enterJunctions = true; // the loop guard looks at every folder above
    expectSameAsSerial(options, {root});
    std::system(("rm -rf '" + root + "'").c_str()); // the fixture's own removal stops at PATH_MAX
}

// A chain of folders of few entries, where what follows each subfolder (files, a hard link, links
// to an ancestor, to a file and to nowhere) is all that is left of a level while the walk is below
// it; now and then a level has more entries after its subfolder, and far down one has many, after
// a long run of levels of few.
TEST_F(ReaderEquivalence, ChainOfFewEntriesKeepsWhatFollowsEachSubfolder) {
    std::string level = "chain";
    std::int64_t files = 0;
    for (int i = 0; i < 240; ++i) {
        t.writeFile(level + "/a" + std::to_string(i), i); // before the subfolder
        t.writeFile(level + "/e" + std::to_string(i), 1000 + i);
        files += 2;
        if (i % 7 == 0) {
            t.symlink("..", level + "/up");
            t.symlink("e" + std::to_string(i), level + "/to-file");
            t.symlink("missing", level + "/nowhere");
            files += 2; // the link to a file and the dangling one count as files
        }
        if (i % 11 == 0) {
            t.hardlink(level + "/e" + std::to_string(i), level + "/hard");
            ++files;
        }
        if (i % 50 == 25) {
            for (int k = 0; k < 30; ++k)
                t.writeFile(level + "/many" + std::to_string(k), k);
            files += 30;
        }
        if (i == 200) {
            for (int k = 0; k < 1500; ++k)
                t.writeFile(level + "/wide" + std::to_string(k), k % 3);
            files += 1500;
        }
        level += "/d";
    }
    t.writeFile(level + "/leaf", 5);
    ++files;
    for (bool walkLinks : {false, true}) {
        SCOPED_TRACE(walkLinks ? "links walked, loops listed only" : "defaults");
        ScanOptions options;
        options.enterJunctions = walkLinks;
        expectSameAsSerial(options, {t.path("chain")});
    }

    ScanResults results;
    ScanOptions options;
    ScanSession session(results, options);
    session.queue().push_back(t.path("chain"));
    session.runQueue();
    EXPECT_EQ(session.lastTotals().files, files);
    EXPECT_EQ(session.lastTotals().folders, 240 + 240 / 7 + 1); // the links to the ancestor too
}

// The walk goes down a chain whose folders were all read ahead of it, as when it runs behind the
// workers: the folders above, where nothing is left after the subfolder, still give their listings
// back, so a deep walk holds few of them however far down it is.
TEST_F(ReaderEquivalence, ChainReadAheadOfTheWalkIsFoldedAsItGoesDown) {
    constexpr int kLevels = 300;
    std::string level = "read-ahead-chain";
    for (int i = 0; i < kLevels; ++i) {
        t.writeFile(level + "/a", i); // before the subfolder: nothing follows it
        level += "/d";
    }
    t.writeFile(level + "/leaf", 1);
    ParallelDirectoryReader reader(2, {.listings = 2 * kLevels});
    reader.planReadAhead({});
    std::string path = t.path("read-ahead-chain") + "/";
    reader.openRoot(path);
    ASSERT_TRUE(reader.waitListing(-1));
    reader.waitUntilIdle();
    ASSERT_EQ(reader.foldersRead(), kLevels + 1u) << "the whole chain is read before the walk moves";
    for (int i = 0; i < kLevels; ++i) {
        ASSERT_EQ(reader.entryCount(), 2u) << "level " << i;
        const ListedEntry sub = *reader.entry(1);
        ASSERT_EQ(sub.info.name, "d");
        path += "d/";
        reader.openChild(1, sub, path);
        ASSERT_TRUE(reader.waitListing(-1));
    }
    EXPECT_EQ(reader.entry(0)->info.name, "leaf");
    EXPECT_EQ(reader.depth(), kLevels + 1u);
    EXPECT_LE(reader.listingsHeld(), 3u) << "the levels above are folded";
    for (int i = 0; i <= kLevels; ++i)
        reader.close();
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 0u);
}

// A folder that cannot be read however often it is tried, for want of memory or descriptors, is not
// an unreadable folder but a scan that could not be carried out: the outcome says so.
TEST_F(ReaderEquivalence, LastingShortageMakesTheScanFail) {
    ParallelDirectoryReader reader(2);
    const std::string victim = t.path("wide/d120") + "/";
    reader.setReadHook([&](const std::string& path) {
        if (path == victim) throw std::bad_alloc();
    });
    ScanResults results;
    ScanOptions options;
    ScanSession session(results, options, nullptr, nullptr, &reader);
    session.queue().push_back(t.root());
    session.runQueue();
    EXPECT_EQ(results.outcome.failure, "cannot read " + victim + ": Cannot allocate memory");
    EXPECT_TRUE(results.outcome.unreadableRoots.empty());
    EXPECT_EQ(results.outcome.unreadableFolders, 1);
}

// A shortage that passes: the worker's read of a folder and the walk's first two reads of it again
// run out of memory (as while the workers still hold what they read with); the walk's later try
// reads it, and the scan is the one-thread reader's.
TEST_F(ReaderEquivalence, ShortageThatPassesLeavesTheSameResult) {
    const std::string victim = t.path("wide/d120") + "/";
    const auto scanned = [&](DirectoryReader& reader) {
        ScanResults results;
        ScanOptions options;
        {
            ScanSession session(results, options, nullptr, nullptr, &reader);
            session.queue().push_back(t.root());
            session.runQueue();
        }
        EXPECT_EQ(results.outcome.failure, "");
        EXPECT_EQ(results.outcome.unreadableFolders, 0);
        return exportTree(results.tree, data.path("tree.csv"));
    };
    ParallelDirectoryReader reader(2);
    auto shortReads = std::make_shared<std::atomic<int>>(3);
    reader.setReadHook([victim, shortReads](const std::string& path) {
        if (path == victim && shortReads->fetch_sub(1) > 0) throw std::bad_alloc();
    });
    SerialDirectoryReader serial;
    EXPECT_EQ(scanned(reader), scanned(serial));
    EXPECT_LE(shortReads->load(), 0) << "the three short reads happened";
}

TEST_F(ReaderEquivalence, HungReadKeepsPacingAndStopEndsTheWalk) {
    TempTree small;
    small.writeFile("a/f", 5);
    small.writeFile("b/x", 1);
    small.writeFile("c/y", 1);
    const std::string heldPath = small.path("b") + "/";
    auto held = std::make_shared<HeldFolder>(heldPath);
    ParallelDirectoryReader reader(2);
    reader.setReadHook([held](const std::string& path) { (*held)(path); });
    RecordingHost host;
    StopWhileWaitingPacer pacer(host, heldPath, 3);
    ScanResults results;
    ScanOptions options;
    NodeId root = kNoNode;
    {
        ScanSession session(results, options, &host, &pacer, &reader);
        root = session.scanRoot(small.root() + "/", 8, kNoNode, true);
        EXPECT_FALSE(held->released()) << "the walk ended while the folder was still being read";
        EXPECT_EQ(pacer.callsWhileWaiting, 3) << "the walk paced while it waited, until Stop";
        EXPECT_EQ(session.lastTotals(), (ScanTotals{5, 1, 2, 0}));
    }
    // What was read stays; the held folder keeps its row with zero sums.
    EXPECT_EQ(childTexts(results.tree, root), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(results.tree.node(rowAt(results.tree, root, "a")).size, 5);
    EXPECT_EQ(results.tree.node(rowAt(results.tree, root, "b")).size, 0);
    EXPECT_EQ(reader.depth(), 0u);
    held->release();
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 0u) << "everything read ahead was dropped";
    EXPECT_EQ(reader.openDescriptors(), 0u);
}

// The folders below root in the walk's order (depth first, names in byte order), "/" at the end.
std::vector<std::string> walkOrder(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root))
        if (e.is_directory() && !e.is_symlink()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> order;
    for (const auto& name : names) {
        order.push_back(root + name + "/");
        for (auto& below : walkOrder(root + name + "/"))
            order.push_back(std::move(below));
    }
    return order;
}

// Records the folders the workers read, in the order they start them.
struct ReadLog {
    std::mutex mutex;
    std::vector<std::string> paths;
    void add(const std::string& path) {
        std::lock_guard lock(mutex);
        paths.push_back(path);
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return paths;
    }
};

// Logs every folder the reader reads below root (root itself left out).
std::shared_ptr<ReadLog> logReadsBelow(ParallelDirectoryReader& reader, const std::string& root) {
    auto log = std::make_shared<ReadLog>();
    reader.setReadHook([log, root](const std::string& path) {
        if (path != root) log->add(path);
    });
    return log;
}

// Whether the folders read are the first ones of the walk's order, every one of them.
::testing::AssertionResult readInWalkOrder(std::vector<std::string> read,
                                           const std::vector<std::string>& order) {
    std::sort(read.begin(), read.end());
    std::vector<std::string> first(order.begin(), order.begin() + std::min(read.size(), order.size()));
    std::sort(first.begin(), first.end());
    if (read == first) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << read.size() << " folders read are not the first ones of the walk";
}

TEST_F(ReaderEquivalence, ReadingAheadStaysWithinItsLimits) {
    // 40 folders under wide, each with a subfolder: 88 folders to read, with the walk not moving.
    // Workers that read past one another may find subfolders needed before the farthest folder
    // read; those are read too, so what is read is always the walk's next folders, no gaps.
    const std::string wide = t.path("wide") + "/";
    const std::vector<std::string> order = walkOrder(wide);
    ASSERT_EQ(order.size(), 88u);
    const ReadAheadLimits limits{.listings = 10, .entries = 1000, .descriptors = 4};
    ParallelDirectoryReader reader(4, limits);
    const auto log = logReadsBelow(reader, wide);
    reader.planReadAhead({});
    reader.openRoot(wide);
    ASSERT_TRUE(reader.waitListing(-1));
    ASSERT_EQ(reader.entryCount(), 40u);
    reader.waitUntilIdle();
    EXPECT_GE(reader.listingsAhead(), limits.listings);
    EXPECT_LE(reader.listingsAhead(), 2 * limits.listings) << "far fewer than the whole tree";
    EXPECT_EQ(reader.foldersRead(), 1 + reader.listingsAhead()) << "the root and the folders ahead";
    EXPECT_TRUE(readInWalkOrder(log->taken(), order));
    EXPECT_LE(reader.openDescriptors(), limits.descriptors);

    // The walk enters the first folder and its subfolder: reading goes on until the limit again.
    const ListedEntry first = *reader.entry(0);
    reader.openChild(0, first, t.path("wide/d100") + "/");
    const ListedEntry sub = *reader.entry(1);
    EXPECT_EQ(sub.info.name, "sub");
    reader.openChild(1, sub, t.path("wide/d100/sub") + "/");
    EXPECT_EQ(reader.entryCount(), 2u) << "empty and f";
    reader.waitUntilIdle();
    EXPECT_GE(reader.listingsAhead(), limits.listings);
    EXPECT_TRUE(readInWalkOrder(log->taken(), order));

    // Closing the root drops everything read ahead and closes every descriptor.
    reader.close();
    reader.close();
    reader.close();
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 0u);
    EXPECT_EQ(reader.openDescriptors(), 0u);
    EXPECT_EQ(reader.depth(), 0u);

    // Without subfolders in the plan nothing is read ahead; a folder the walk opens all the same is
    // read for it at once.
    const std::size_t before = reader.foldersRead();
    reader.planReadAhead({.folders = false});
    reader.openRoot(t.path("wide") + "/");
    ASSERT_TRUE(reader.waitListing(-1));
    reader.waitUntilIdle();
    EXPECT_EQ(reader.foldersRead(), before + 1);
    const ListedEntry third = *reader.entry(2);
    reader.openChild(2, third, t.path("wide/d102") + "/");
    ASSERT_TRUE(reader.waitListing(-1));
    EXPECT_EQ(reader.entryCount(), 1u) << "d102 holds sub only";
    EXPECT_EQ(reader.entry(0)->info.name, "sub");
    reader.close();
    reader.close();
}

TEST_F(ReaderEquivalence, FoldersFoundLateAreReadBeyondTheLimitsToABound) {
    // The first folder's read is slow while the workers read its siblings until the limit; its 30
    // subfolders come before those siblings in the walk's order, so they are read at once anyway,
    // up to four times the limits.
    TempTree slow;
    for (int i = 0; i < 30; ++i)
        slow.makeFolder("a/sub" + std::to_string(10 + i));
    for (char c = 'b'; c <= 'h'; ++c)
        slow.makeFolder(std::string(1, c));
    const std::string held = slow.path("a") + "/";
    auto hold = std::make_shared<HeldFolder>(held);
    const ReadAheadLimits limits{.listings = 3, .entries = 1000, .descriptors = 4};
    ParallelDirectoryReader reader(4, limits);
    reader.setReadHook([hold](const std::string& path) { (*hold)(path); });
    reader.planReadAhead({});
    reader.openRoot(slow.root() + "/");
    ASSERT_TRUE(reader.waitListing(-1));
    while (reader.foldersRead() < 3 || !hold->reached()) // the root, b and c; a is being read
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(reader.foldersRead(), 3u) << "the limit holds while nothing is found late";
    EXPECT_EQ(reader.listingsAhead(), 3u);

    hold->release();
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 4 * limits.listings) << "a, b, c and nine of a's subfolders";
    EXPECT_EQ(reader.foldersRead(), 1 + 4 * limits.listings);

    // The walk enters a: one more of its subfolders, still within the bound.
    const ListedEntry a = *reader.entry(0);
    reader.openChild(0, a, held);
    ASSERT_TRUE(reader.waitListing(-1));
    EXPECT_EQ(reader.entryCount(), 30u);
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 4 * limits.listings);
    EXPECT_EQ(reader.foldersRead(), 2 + 4 * limits.listings);
    reader.close();
    reader.close();
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 0u);
}

// Goes through wide's first three folders (d100 to d102) and opens its fourth, hung; false when a
// listing did not come.
bool openFourthFolder(ParallelDirectoryReader& reader, const std::string& wide, const std::string& hung) {
    for (std::size_t i = 0; i < 3; ++i) {
        const ListedEntry folder = *reader.entry(i);
        reader.openChild(i, folder, wide + folder.info.name + "/");
        if (!reader.waitListing(-1)) return false;
        reader.close();
    }
    reader.openChild(3, *reader.entry(3), hung);
    return true;
}

// Waits until only the workers (two) read, or within is over.
void waitForTheWorkersAlone(const ParallelDirectoryReader& reader, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (reader.readersNow() > 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// While reads wait for the storage, readers beyond the workers read at once (the walk starts them
// when it waits), in the walk's order still, and the look-ahead holds its limit of folders and at
// most a few times that; the extra readers end once they find no work.
TEST_F(ReaderEquivalence, ReadsThatWaitAreReadByMoreReadersThatEndWhenIdle) {
    const std::string wide = t.path("wide") + "/";
    const std::string hung = t.path("wide/d103") + "/";
    const ReadAheadLimits limits{.listings = 4, .entries = 1000, .descriptors = 4};
    ParallelDirectoryReader reader(2, limits);
    reader.assumeReadsWait(10);
    struct Readers {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::string> paths;
        std::vector<std::thread::id> threads; // that read a folder below wide
        bool gaveUp = false;                  // no third reader came
        std::size_t count() {
            std::lock_guard lock(mutex);
            return threads.size();
        }
    };
    auto readers = std::make_shared<Readers>();
    auto held = std::make_shared<HeldFolder>(hung); // a read that waits long
    reader.setReadHook([readers, held, wide, hung](const std::string& path) {
        if (path == wide) return;
        {
            std::unique_lock lock(readers->mutex);
            const auto self = std::this_thread::get_id();
            if (std::find(readers->threads.begin(), readers->threads.end(), self) == readers->threads.end())
                readers->threads.push_back(self);
            readers->arrived.notify_all();
            // The folders after the hung one wait for a third reader: however slowly the extra
            // readers start, the workers cannot have read all there is before.
            if (path > hung && !readers->gaveUp)
                readers->gaveUp = !readers->arrived.wait_for(lock, std::chrono::seconds(10),
                                                             [&] { return readers->threads.size() > 2; });
        }
        (*held)(path);
        std::this_thread::sleep_for(std::chrono::microseconds(300)); // as a read from a disk
        std::lock_guard lock(readers->mutex);
        readers->paths.push_back(path);
    });
    reader.planReadAhead({});
    reader.openRoot(wide);
    ASSERT_TRUE(reader.waitListing(-1));
    ASSERT_TRUE(openFourthFolder(reader, wide, hung));
    EXPECT_FALSE(reader.waitListing(20)) << "held";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readers->count() <= 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(readers->count(), 2u) << "readers beyond the two workers read while the walk waits";
    held->release();
    ASSERT_TRUE(reader.waitListing(-1));
    reader.waitUntilIdle();
    {
        std::lock_guard lock(readers->mutex);
        EXPECT_GE(reader.listingsAhead(), limits.listings);
        EXPECT_LE(reader.listingsAhead(), 4 * limits.listings + readers->threads.size());
        // From the hung folder on (the walk passed the subfolders of those before it).
        std::vector<std::string> read, order;
        std::copy_if(readers->paths.begin(), readers->paths.end(), std::back_inserter(read),
                     [&](const std::string& p) { return p >= hung; });
        for (const std::string& p : walkOrder(wide))
            if (p >= hung) order.push_back(p);
        EXPECT_TRUE(readInWalkOrder(read, order));
    }
    reader.close();
    reader.close();
    waitForTheWorkersAlone(reader, std::chrono::seconds(10));
    EXPECT_EQ(reader.readersNow(), 2u) << "the extra readers ended";
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 0u);
    EXPECT_EQ(reader.openDescriptors(), 0u);
}

// Holds the reads of the folders below a root, save one, until opened (for at most 10 s), and
// counts the threads held.
class ReadGate {
public:
    void operator()() {
        std::unique_lock lock(m_mutex);
        m_threads.insert(::gettid());
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_open; });
    }
    bool holds(std::size_t threads) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_threads.size() >= threads; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<pid_t> m_threads;
    bool m_open = false;
};

// On a chain of folders the walk waits for each folder's one subfolder while no other folder is
// there to read: no reader beyond the workers is started for nothing.
TEST_F(ReaderEquivalence, ReadersBeyondTheWorkersStartOnlyWithWorkForThem) {
    TempTree chain;
    chain.writeFile("a/b/c/f", 1);
    const std::string held = chain.path("a/b") + "/";
    ParallelDirectoryReader reader(2, ReadAheadLimits{.listings = 4, .entries = 1000, .descriptors = 4});
    reader.assumeReadsWait(6);
    auto hold = std::make_shared<HeldFolder>(held);
    reader.setReadHook([hold](const std::string& path) { (*hold)(path); });
    reader.planReadAhead({});
    reader.openRoot(chain.root() + "/");
    ASSERT_TRUE(reader.waitListing(-1));
    reader.openChild(0, *reader.entry(0), chain.path("a") + "/");
    ASSERT_TRUE(reader.waitListing(-1));
    reader.openChild(0, *reader.entry(0), held);
    std::size_t most = 0; // readers started end after 20 ms idle: looked at while the walk waits
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(reader.waitListing(1)) << "held";
        most = std::max(most, reader.readersNow());
    }
    EXPECT_EQ(most, 2u);
    hold->release();
    ASSERT_TRUE(reader.waitListing(-1));
    EXPECT_EQ(reader.entryCount(), 1u);
}

// A reader of two workers whose readers beyond the workers parked: reads waited (the walk waited
// for a folder whose read hangs, with folders after it to read, so they started), and stopped
// waiting while they read.
std::unique_ptr<ParallelDirectoryReader> readerWithParkedReaders(const TempTree& t) {
    const std::string wide = t.path("wide") + "/";
    const std::string hung = t.path("wide/d103") + "/";
    auto reader = std::make_unique<ParallelDirectoryReader>(
        2, ReadAheadLimits{.listings = 4, .entries = 1000, .descriptors = 4});
    reader->assumeReadsWait(6);
    auto held = std::make_shared<HeldFolder>(hung);
    auto gate = std::make_shared<ReadGate>();
    reader->setReadHook([=](const std::string& path) {
        if (path == hung) (*held)(path);
        if (path > hung) (*gate)(); // the folders after it
    });
    reader->planReadAhead({});
    reader->openRoot(wide);
    EXPECT_TRUE(reader->waitListing(-1));
    EXPECT_TRUE(openFourthFolder(*reader, wide, hung));
    EXPECT_FALSE(reader->waitListing(20)) << "held";
    // At most one of them is a worker: the other reads the held folder.
    EXPECT_TRUE(gate->holds(3)) << "readers beyond the workers read";
    reader->assumeReadsWait(0);
    gate->open();
    held->release();
    EXPECT_TRUE(reader->waitListing(-1));
    return reader;
}

// A tree partly in the cache has reads that wait and reads that do not, in turns. The readers
// beyond the workers that were reading when reads stopped waiting park, rather than end, long past
// the time an idle one ends after; once reads wait again they go on (and end, idle, as there is no
// work for them here).
TEST_F(ReaderEquivalence, ReadersBeyondTheWorkersParkWhileReadsDoNotWait) {
    const auto reader = readerWithParkedReaders(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(reader->readersNow(), 4u) << "parked, not ended";
    reader->assumeReadsWait(6);
    waitForTheWorkersAlone(*reader, std::chrono::milliseconds(500));
    EXPECT_EQ(reader->readersNow(), 2u) << "woken when reads wait again, not after they park for a second";
}

// Parked readers end on their own when reads do not wait again, and at once with the reader.
TEST_F(ReaderEquivalence, ParkedReadersEnd) {
    {
        const auto reader = readerWithParkedReaders(t);
        waitForTheWorkersAlone(*reader, std::chrono::seconds(10));
        EXPECT_EQ(reader->readersNow(), 2u);
    }
    auto reader = readerWithParkedReaders(t);
    ASSERT_GE(reader->readersNow(), 4u);
    const auto before = std::chrono::steady_clock::now();
    reader.reset(); // it waits 200 ms for readers that do not end
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(150));
}

// Ends the test program when a scan does not end in time: a walk that waits for a listing no worker
// reads (a lost wake-up) would otherwise hang the test run.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_cv.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "a scan did not end within %lld s\n",
                               static_cast<long long>(limit.count()));
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// Workers hand listings over, go idle and are woken in ever new orders: no scan may stall or differ
// from the one-thread reader's.
TEST_F(ReaderEquivalence, ReadsAtRandomMomentsNeverStallOrChangeTheResult) {
    ScanOptions options;
    options.enterJunctions = true;
    const std::vector<std::string> queue{t.root(), t.path("wide")};
    const auto serial = scanLines(ReaderKind::Serial, options, queue, data.folder());
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        const Watchdog watchdog(std::chrono::seconds(60));
        long readInVain = 0;
        ASSERT_TRUE(
            sameLines(serial, scanLines(ReaderKind::Jittery, options, queue, data.folder(), 0, &readInVain)));
        EXPECT_EQ(readInVain, 0);
    }
}

#ifndef __SANITIZE_ADDRESS__
#define QUOLMAR_WORKER_ALLOCATIONS_FAIL 1

// While armed, this test program's operator new (at the end of the file) looks at the allocations
// of the reader's worker threads, known by their name: it notes the places in the code they are
// made from, and the first one made from the place failAt fails, and with thenAll every one after
// it too.
struct WorkerAllocationPlan {
    std::atomic<bool> armed{false};
    const void* failAt = nullptr;
    bool thenAll = false;
    std::atomic<bool> failing{false};
    std::atomic<long> failed{0};
    std::mutex mutex; // the places
    std::array<const void*, 512> places{};
    std::size_t placeCount = 0;
};
constinit WorkerAllocationPlan g_workerAllocations;

bool onReaderWorker() {
    char name[16] = {};
    ::prctl(PR_GET_NAME, name);
    return std::strcmp(name, "quolmar-reader") == 0;
}

// Whether the workers' allocation made from place fails.
bool workerAllocationFails(const void* place) {
    WorkerAllocationPlan& plan = g_workerAllocations;
    if (plan.failing.load() && plan.thenAll) return true;
    if (place == plan.failAt && !plan.failing.exchange(true)) return true;
    std::lock_guard lock(plan.mutex);
    const auto end = plan.places.begin() + plan.placeCount;
    if (std::find(plan.places.begin(), end, place) == end && plan.placeCount < plan.places.size())
        plan.places[plan.placeCount++] = place;
    return false;
}

// Arms the plan for as long as it lives.
class WorkerAllocationFailures {
public:
    WorkerAllocationFailures(const void* failAt, bool thenAll) {
        WorkerAllocationPlan& plan = g_workerAllocations;
        plan.failAt = failAt;
        plan.thenAll = thenAll;
        plan.failing = false;
        plan.failed = 0;
        plan.placeCount = 0;
        plan.armed.store(true, std::memory_order_release);
    }
    ~WorkerAllocationFailures() { g_workerAllocations.armed = false; }
    WorkerAllocationFailures(const WorkerAllocationFailures&) = delete;
    WorkerAllocationFailures& operator=(const WorkerAllocationFailures&) = delete;
    std::vector<const void*> places() const {
        std::lock_guard lock(g_workerAllocations.mutex);
        const auto begin = g_workerAllocations.places.begin();
        return std::vector<const void*>(begin, begin + g_workerAllocations.placeCount);
    }
    long failed() const { return g_workerAllocations.failed; }
};
#endif

// Workers that run out of memory anywhere (at their start, making a listing, claiming a folder,
// handing one over, describing a piece) hand what they hold over to the walk, which reads on alone:
// the results are the one-thread reader's, wherever the allocation that failed was made, and
// whether the workers' memory comes back after it or stays gone.
TEST_F(ReaderEquivalence, WorkersRunningOutOfMemoryAnywhereFallBackToTheSameResult) {
#ifndef QUOLMAR_WORKER_ALLOCATIONS_FAIL
    GTEST_SKIP() << "under the address sanitizer, whose operator new this test cannot replace";
#else
    ScanOptions options;
    options.enterJunctions = true;
    const std::vector<std::string> queue{t.root(), t.path("wide")};
    const auto serial = scanLines(ReaderKind::Serial, options, queue, data.folder());
    for (ReaderKind kind : {ReaderKind::FourWorkers, ReaderKind::TightLimits}) {
        std::vector<const void*> places; // where the workers allocate in a whole scan
        {
            const WorkerAllocationFailures none(nullptr, false);
            scanLines(kind, options, queue, data.folder());
            places = none.places();
        }
        ASSERT_GT(places.size(), 5u) << kindName(kind);
        int runsThatFailed = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const bool thenAll = i % 2 == 0;
            SCOPED_TRACE(std::string(kindName(kind)) + ", place " + std::to_string(i) +
                         (thenAll ? ", memory stays gone" : ", memory comes back"));
            const Watchdog watchdog(std::chrono::seconds(60));
            const WorkerAllocationFailures failures(places[i], thenAll);
            EXPECT_TRUE(sameLines(serial, scanLines(kind, options, queue, data.folder())));
            if (failures.failed() > 0) ++runsThatFailed;
        }
        // The workers' order varies from run to run: a place met once may be left out by the next.
        EXPECT_GT(runsThatFailed * 4, static_cast<int>(places.size()) * 3) << kindName(kind);
    }
#endif
}

// A worker that read a folder goes on with its first subfolder itself while the look-ahead has room;
// that must not carry reading past the limits on a chain, where each folder has that one subfolder.
TEST(ReadAheadLimits, AChainIsReadAheadOnlyToTheLimit) {
    TempTree t;
    const std::string top = t.makeChain("chain", 200);
    ParallelDirectoryReader reader(3, {.listings = 20});
    reader.planReadAhead({});
    std::string path = top + "/";
    reader.openRoot(path);
    ASSERT_TRUE(reader.waitListing(-1));
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 20u);
    EXPECT_EQ(reader.foldersRead(), 21u) << "the top and twenty folders below it";
    for (int level = 0; level < 5; ++level) {
        const ListedEntry d = *reader.entry(0);
        ASSERT_EQ(d.info.name, "d");
        path += "d/";
        reader.openChild(0, d, path);
        ASSERT_TRUE(reader.waitListing(-1));
    }
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 20u) << "five folders more, as the walk went five down";
    EXPECT_EQ(reader.foldersRead(), 26u);
    for (int level = 0; level <= 5; ++level)
        reader.close();
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 0u);
    EXPECT_EQ(reader.openDescriptors(), 0u);
}

// The limit of entries holds the look-ahead too: subfolders of twenty files each are read until the
// entries read reach it, give or take the folders the workers had taken by then.
TEST(ReadAheadLimits, TheEntriesLimitHoldsOnAWideFolder) {
    TempTree t;
    for (int i = 0; i < 100; ++i)
        for (int f = 0; f < 20; ++f)
            t.writeFile("wide/d" + std::to_string(100 + i) + "/f" + std::to_string(f), 1);
    const std::string wide = t.path("wide") + "/";
    constexpr unsigned kWorkers = 4;
    ParallelDirectoryReader reader(kWorkers, {.listings = 1000, .entries = 100});
    const auto log = logReadsBelow(reader, wide);
    reader.planReadAhead({});
    reader.openRoot(wide);
    ASSERT_TRUE(reader.waitListing(-1));
    reader.waitUntilIdle();
    EXPECT_GE(reader.listingsAhead(), 5u);
    EXPECT_LE(reader.listingsAhead(), 5u + kWorkers);
    EXPECT_TRUE(readInWalkOrder(log->taken(), walkOrder(wide)));
    reader.close();
    reader.waitUntilIdle();
    EXPECT_EQ(reader.listingsAhead(), 0u);
}

// A folder the walk gives up while it is being read (a stop while the walk waits for it) takes what
// lies below it along: nothing below it is read, and nothing stays counted or open.
TEST(ReadAheadLimits, AFolderGivenUpWhileReadLeavesNothingBelowItRead) {
    TempTree t;
    t.writeFile("a/held/b/c/f", 1);
    t.writeFile("a/held/d/f", 1);
    t.writeFile("a/held/g", 1);
    t.writeFile("z/f", 1);
    const std::string held = t.path("a/held") + "/";
    auto hold = std::make_shared<HeldFolder>(held);
    auto log = std::make_shared<ReadLog>();
    ParallelDirectoryReader reader(4);
    reader.setReadHook([hold, log](const std::string& path) {
        log->add(path);
        (*hold)(path);
    });
    RecordingHost host;
    StopWhileWaitingPacer pacer(host, held, 2);
    ScanResults results;
    ScanOptions options;
    {
        ScanSession session(results, options, &host, &pacer, &reader);
        session.scanRoot(t.root() + "/", 8, kNoNode, true);
    }
    EXPECT_EQ(reader.depth(), 0u);
    hold->release();
    reader.waitUntilIdle();
    for (const std::string& path : log->taken())
        EXPECT_FALSE(path.size() > held.size() && path.rfind(held, 0) == 0) << path << " was read";
    EXPECT_EQ(reader.listingsAhead(), 0u);
    EXPECT_EQ(reader.openDescriptors(), 0u);
    stopStatus() = StopNone;
}

// A root opened from a descriptor is that very folder all the way down. After the open it is moved
// away and a link to another chain put at its path; every level is still its own, also the levels
// a reader opens again by path because it keeps too few descriptors (a chain deeper than the
// one-thread reader keeps open, with a file after each subfolder; one descriptor for the workers).
TEST(DirectoryReaders, ARootOpenedFromADescriptorIsReadFromItAllTheWayDown) {
    for (ReaderKind kind : {ReaderKind::Serial, ReaderKind::OneWorker, ReaderKind::FourWorkers,
                            ReaderKind::TightLimits, ReaderKind::RunsShort}) {
        SCOPED_TRACE(kindName(kind));
        TempTree t;
        std::string mine = "root", theirs = "victim";
        for (std::size_t i = 0; i < SerialDirectoryReader::kMaxOpenFolders + 20; ++i) {
            mine += "/d";
            theirs += "/d";
            t.writeFile(mine + "/z", 1);
            t.writeFile(theirs + "/z", 1000);
        }
        const int fd = ::open(t.path("root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::filesystem::rename(t.path("root"), t.path("moved"));
        t.symlink(t.path("victim"), "root");

        std::unique_ptr<DirectoryReader> reader = makeReader(kind);
        ScanResults results;
        ScanOptions options;
        ScanSession session(results, options, nullptr, nullptr, reader.get());
        ScanTotals totals;
        session.scanFolders(t.path("root") + "/", results.tree.addRoot(t.path("root")), totals, fd);
        ::close(fd);
        EXPECT_EQ(totals.size, std::int64_t(SerialDirectoryReader::kMaxOpenFolders + 20));
        EXPECT_EQ(totals.errors, 0);
    }
}

} // namespace

#ifdef QUOLMAR_WORKER_ALLOCATIONS_FAIL
// The library's operator new, but for the plan above; the library's operator delete frees it.
void* operator new(std::size_t size) {
    if (g_workerAllocations.armed.load(std::memory_order_acquire) && onReaderWorker() &&
        workerAllocationFails(__builtin_return_address(0))) {
        ++g_workerAllocations.failed;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}
#endif
