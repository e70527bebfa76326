// Times a large scan through the main window, offscreen: the walk of each root, the work after each
// root's walk and the end of the run (from the last walk's end until the window leaves the busy
// state). The window is the program's own, with the three result lists on and the views attached.
//
//   quolmar_scan_end_bench [--tree DIR] [--entries N] [--hardlink-every N] [--runs N] [--open-levels N]
//
// The tree (default /tmp/quolmar-scanend-tree, 2,000,000 entries, every 16th file with a second
// hard link) is generated once in three roots and reused while those two numbers stay. Run 1 scans
// the three roots in a fresh window; every further run scans them again in the same window after
// opening the tree's rows down to --open-levels (default 3), as a user who looked around before
// scanning again would. Each run prints a digest of the tree and the lists, so that two builds can
// be checked for identical results.
#include "app/ProgramStart.h"
#include "app/ui/MainWindow.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Settings.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "options/Options.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Arguments {
    std::string tree = "/tmp/quolmar-scanend-tree";
    long entries = 2000000;
    int runs = 2;
    int openLevels = 3;
    int linkEvery = 16; // every n-th file gets a second hard link
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "quolmar_scan_end_bench: %s\n", what.c_str());
    std::exit(2);
}

Arguments parseArguments(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) fail("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--tree")
            a.tree = value;
        else if (arg == "--entries")
            a.entries = std::stol(value);
        else if (arg == "--runs")
            a.runs = std::stoi(value);
        else if (arg == "--open-levels")
            a.openLevels = std::stoi(value);
        else if (arg == "--hardlink-every")
            a.linkEvery = std::stoi(value);
        else
            fail("unknown argument " + arg);
    }
    if (a.entries < 1000 || a.runs < 1 || a.linkEvery < 1)
        fail("--entries must be at least 1000, --runs and --hardlink-every at least 1");
    return a;
}

// ---------------------------------------------------------------------------------------------
// The generated tree

// A fixed pseudo-random sequence, so that every generation makes the same tree.
struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : next() % n; }
};

void check(bool ok, const std::string& what) {
    if (!ok) fail(what + ": " + std::strerror(errno));
}

// One root with about `entries` entries: folders about 8 %, the rest files, of which every
// linkEvery-th has a second link in another folder and every 200th a symbolic link beside it; every
// 50th folder gets a symbolic link to another folder. Most folders hang a few levels below the root;
// every 2000th starts a chain 25 folders deep.
void generateRoot(const std::string& root, long entries, int linkEvery, std::uint64_t seed) {
    Random rnd{seed};
    check(::mkdir(root.c_str(), 0755) == 0, root);
    const long folderCount = std::max(10L, entries * 8 / 100);
    std::vector<std::string> folders{root};
    folders.reserve(static_cast<std::size_t>(folderCount));
    long made = 1;
    while (made < folderCount) {
        const auto i = static_cast<std::uint32_t>(folders.size());
        const std::uint32_t lo = i / 4;
        std::string parent = folders[lo + rnd.below(i - lo)];
        const int chain = (made % 2000 == 0) ? 25 : 1;
        for (int c = 0; c < chain && made < folderCount; ++c, ++made) {
            char name[32];
            std::snprintf(name, sizeof name, "/dir%06ld", made);
            parent += name;
            check(::mkdir(parent.c_str(), 0755) == 0, parent);
            folders.push_back(parent);
        }
    }
    // Links between folders (entries of their own).
    long linkEntries = 0;
    for (std::size_t i = 0; i < folders.size(); i += 50) {
        const std::string link = folders[i] + "/folderlink";
        check(::symlink(folders[(i * 7 + 13) % folders.size()].c_str(), link.c_str()) == 0, link);
        ++linkEntries;
    }

    // Files, spread over the folders by several threads.
    static const char* const kExtensions[] = {".txt", ".so",  ".png", ".c",   ".h",    ".py",  ".json",
                                              ".gz",  ".xml", ".mo",  ".pyc", ".html", ".svg", ""};
    // Each file comes with 1/linkEvery second links and 1/200 symbolic links.
    const double perFile = 1.0 + 1.0 / linkEvery + 1.0 / 200;
    const auto files = static_cast<long>(
        static_cast<double>(std::max(0L, entries - static_cast<long>(folders.size()) - linkEntries)) /
        perFile);
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    auto work = [&](unsigned t) {
        Random r{seed * 31 + t};
        std::string path, second;
        for (long f = t; f < files; f += threads) {
            const std::string& folder = folders[static_cast<std::size_t>(f) % folders.size()];
            char name[48];
            std::snprintf(name, sizeof name, "/file%07ld%s", f, kExtensions[f % 14]);
            path.assign(folder).append(name);
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
            check(fd >= 0, path);
            // Mostly small sizes, a few large ones; sparse, so they take no disk space.
            const std::uint32_t x = r.next();
            const off_t size = (x % 500 == 0) ? static_cast<off_t>(x % 1000) << 20 : x % 65536;
            check(::ftruncate(fd, size) == 0, path);
            ::close(fd);
            if (f % linkEvery == 0) {
                const std::string& other = folders[(static_cast<std::size_t>(f) * 13 + 5) % folders.size()];
                std::snprintf(name, sizeof name, "/hardlink%07ld%s", f, kExtensions[f % 14]);
                second.assign(other).append(name);
                check(::link(path.c_str(), second.c_str()) == 0, second);
            }
            if (f % 200 == 0) {
                std::snprintf(name, sizeof name, "/filelink%07ld", f);
                second.assign(folder).append(name);
                check(::symlink(path.c_str(), second.c_str()) == 0, second);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (std::thread& t : pool)
        t.join();
}

// The three roots, smallest first: the lists after the run are those of the largest one.
std::vector<std::string> prepareTree(const Arguments& a) {
    namespace fs = std::filesystem;
    const std::vector<std::pair<std::string, int>> roots{{"alpha", 20}, {"beta", 30}, {"gamma", 50}};
    const std::string stamp =
        a.tree + "/.scanend-bench-" + std::to_string(a.entries) + "-" + std::to_string(a.linkEvery);
    std::vector<std::string> paths;
    for (const auto& r : roots)
        paths.push_back(a.tree + "/" + r.first + "/");
    if (fs::exists(stamp)) {
        std::printf("tree: %s (reused)\n", a.tree.c_str());
        return paths;
    }
    std::printf("tree: generating %s with about %ld entries ...\n", a.tree.c_str(), a.entries);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    std::error_code ec;
    fs::remove_all(a.tree, ec);
    fs::create_directories(a.tree);
    std::uint64_t seed = 4711;
    for (const auto& r : roots)
        generateRoot(a.tree + "/" + r.first, a.entries * r.second / 100, a.linkEvery, seed++);
    std::ofstream(stamp) << "generated\n";
    std::printf("tree: generated in %.1f s\n", timer.elapsed() / 1000.0);
    return paths;
}

// ---------------------------------------------------------------------------------------------
// Digests, so that two builds can be shown to give the same results

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * 1099511628211ULL;
}
std::uint64_t mix(std::uint64_t h, const std::string& s) {
    for (unsigned char c : s)
        h = mix(h, c);
    return mix(h, 0xFF);
}

std::uint64_t digestOf(const QAbstractItemModel& m, const QModelIndex& parent, std::uint64_t h, long& rows) {
    const int count = m.rowCount(parent);
    for (int r = 0; r < count; ++r) {
        ++rows;
        for (int c = 0; c < m.columnCount(parent); ++c)
            h = mix(h, m.index(r, c, parent).data().toString().toStdString());
        const QModelIndex child = m.index(r, 0, parent);
        if (m.hasChildren(child)) h = digestOf(m, child, h, rows);
    }
    return h;
}

std::string digest(const QAbstractItemModel* m) {
    if (!m) return "-";
    long rows = 0;
    const std::uint64_t h = digestOf(*m, {}, 1469598103934665603ULL, rows);
    char out[64];
    std::snprintf(out, sizeof out, "%ld rows %016llx", rows, static_cast<unsigned long long>(h));
    return out;
}

long peakKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// One run through the window

// Nanoseconds of processor time this thread has used: the window's work runs on it, so on a
// loaded machine it tells the work apart from the waiting.
qint64 threadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// When each root's walk starts (the folder box is brought up to date for it) and ends (the
// largest-files heading is set right after the walk).
struct Marks {
    QElapsedTimer clock;
    std::vector<qint64> walkStart, walkEnd, walkEndCpu;
    void boxChanged() {
        if (walkStart.size() == walkEnd.size()) walkStart.push_back(clock.nsecsElapsed());
    }
    void headingSet() {
        if (walkEnd.size() < walkStart.size()) {
            walkEnd.push_back(clock.nsecsElapsed());
            walkEndCpu.push_back(threadCpuNs());
        }
    }
};

// Opens the tree's rows down to `levels` below the top, as a user who looked around would, but
// without fitting the columns after every row: the view is told with its signals blocked and a
// layout pending (so that each row is only noted), the core through the model.
void openRows(GridView& view, FolderTreeModel& model, const QModelIndex& parent, int levels) {
    if (levels <= 0) return;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        if (!model.hasChildren(i)) continue;
        view.expand(i);
        model.setExpandedFromView(i, true);
        openRows(view, model, i, levels - 1);
    }
}

void openLevels(GridView& view, int levels) {
    auto* model = qobject_cast<FolderTreeModel*>(view.model());
    if (!model) fail("the tree has no folder tree model");
    const QSignalBlocker quiet(view);
    view.setRootIndex(QModelIndex()); // lays the rows out anew later: expanding only notes the row
    openRows(view, *model, {}, levels);
}

double seconds(qint64 ns) {
    return static_cast<double>(ns) / 1e9;
}

void run(MainWindow& w, const std::vector<std::string>& roots, int number) {
    Marks marks;
    QAbstractItemModel* box = w.folderBox()->model();
    const auto onBox = [&marks] { marks.boxChanged(); };
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(box, &QAbstractItemModel::rowsInserted, onBox)
                << QObject::connect(box, &QAbstractItemModel::rowsRemoved, onBox)
                << QObject::connect(box, &QAbstractItemModel::modelReset, onBox);
    CommandBar* heading = w.bars().largestFilesBar ? w.bars().largestFilesBar->bar(1) : nullptr;
    CommandControl* label = heading ? heading->control(1) : nullptr;
    if (!label) fail("the largest-files heading is missing");
    connections << QObject::connect(label->action(), &QAction::changed, [&marks] { marks.headingSet(); });

    for (const std::string& r : roots)
        w.folderQueue().push_back(r);
    marks.clock.start();
    w.scanQueuedFolders();
    const qint64 done = marks.clock.nsecsElapsed();
    const qint64 doneCpu = threadCpuNs();
    for (const auto& c : connections)
        QObject::disconnect(c);
    if (w.isBusy()) fail("the window is still busy after the run");
    if (marks.walkEnd.size() != roots.size()) fail("a root's walk was not seen to end");

    double walk = 0;
    std::string perRoot, afterRoot;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        const double s = seconds(marks.walkEnd[k] - marks.walkStart[k]);
        walk += s;
        perRoot += (k ? " + " : "") + QString::number(s, 'f', 2).toStdString();
        if (k + 1 < roots.size())
            afterRoot +=
                (k ? ", " : "") +
                QString::number(seconds(marks.walkStart[k + 1] - marks.walkEnd[k]), 'f', 2).toStdString();
    }
    std::printf("run %d: walk %.2f s (%s), after roots 1-%zu %s s, end of scan %.2f s (processor %.2f s), "
                "total %.2f s\n",
                number, walk, perRoot.c_str(), roots.size() - 1, afterRoot.c_str(),
                seconds(done - marks.walkEnd.back()), seconds(doneCpu - marks.walkEndCpu.back()),
                seconds(done));
    std::printf("run %d: tree %s; largest %s; hard links %s; links %s\n", number,
                digest(w.treeModel()).c_str(), digest(w.panes().largestFilesView->model()).c_str(),
                digest(w.panes().hardlinkView->model()).c_str(),
                digest(w.panes().junctionView->model()).c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const Arguments a = parseArguments(argc, argv);
    const std::vector<std::string> roots = prepareTree(a);

    // A data folder of its own with the three lists on and shown.
    namespace fs = std::filesystem;
    std::string home = (fs::temp_directory_path() / "quolmar-scanend-XXXXXX").string();
    if (!::mkdtemp(home.data())) fail("no temporary folder");
    ::setenv("QUOLMAR_HOME", home.c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* const programArgs[] = {argv[0]};
    return runProgram(1, programArgs, [&] {
        for (const char* key :
             {"CreateListTOP", "CreateListHardlink", "CreateListJunction", "HardlinksVisible"})
            writeSetting(kOptionsSection, key, "1", settingsFilePath());
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        std::setlocale(LC_NUMERIC, "C");
        {
            MainWindow w;
            w.resize(1280, 900);
            w.show();
            QApplication::processEvents();
            for (int r = 1; r <= a.runs; ++r) {
                if (r > 1) {
                    openLevels(*w.panes().treeView, a.openLevels);
                    QApplication::processEvents();
                }
                run(w, roots, r);
                QApplication::processEvents();
            }
            std::printf("peak memory: %ld KiB\n", peakKiB());
            w.close();
        }
        fs::remove_all(home);
        return 0;
    });
}
