#include "app/HeadlessExport.h"

#include "app/CommandLine.h"
#include "export/ExportText.h"
#include "export/TreeExport.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/AtomicFileWriter.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/text/NumberFormat.h"
#include "scan/ScanOptions.h"
#include "scan/ScanResults.h"
#include "scan/ScanSession.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* kUsage = "usage: quolmar -s[LEVELS] [-dDIGIT] OUTFILE FOLDER...";
// The one line of a memory shortfall, made before it is needed: by then there may be no memory left
// to make it.
constexpr char kOutOfMemoryLine[] = "quolmar: not enough memory for the export; nothing was written\n";
constexpr std::string_view kOutOfMemoryText{kOutOfMemoryLine + 9, sizeof kOutOfMemoryLine - 11};

// The text as one line: a control character (a line break in a path it names, above all) is
// written as its escape ("\n", "\x1B"), as the TXT export shows it.
std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            out += shownPath(std::string_view(&c, 1), true);
        else
            out += c;
    }
    return out;
}

// One line to the message stream, made whole before any of it is written.
void say(std::ostream& out, const std::string& text) {
    const std::string line = "quolmar: " + oneLine(text) + '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

// "error.log" takes the line as far as it can: the line on the message stream is what counts.
void logLine(std::string_view text) {
    try {
        logErrorEntry(text, false, true);
    } catch (...) {
    }
}

// One line to the message stream and to "error.log".
void message(std::ostream& out, const std::string& text) {
    say(out, text);
    logLine(oneLine(text));
}

// Error reports on the command line: the whole report is in "error.log" already; the road says in
// one line what went wrong, so the sink only keeps the first report's error and routine.
class OneLineErrorSink final : public ErrorSink {
public:
    void showReport(const std::string& report) override {
        std::lock_guard lock(m_mutex);
        ++m_count;
        if (!m_first.empty()) return;
        const auto field = [&](const char* key) {
            const std::size_t at = report.find(key);
            if (at == std::string::npos) return std::string();
            const std::size_t from = at + std::char_traits<char>::length(key);
            return report.substr(from, report.find('\n', from) - from);
        };
        m_first = field("\nErr: ");
        if (const std::string routine = field("\nFunc: "); !routine.empty())
            m_first += " (in " + routine + ")";
    }
    void appendReport(const std::string& report) override { showReport(report); }

    int count() const {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    std::string first() const {
        std::lock_guard lock(m_mutex);
        return m_first;
    }

private:
    mutable std::mutex m_mutex;
    int m_count = 0;
    std::string m_first;
};

// Keeps reports off stderr: each is in "error.log".
class QuietErrorSink final : public ErrorSink {
public:
    void showReport(const std::string&) override {}
};

// The results of the program's export, left to the end of the process: its memory goes back
// whole, far faster than the rows one by one (a deep tree's take milliseconds).
const ScanResults* g_resultsUntilExit = nullptr;

// The road from the arguments to the written file. shortfallsBefore: memoryShortfalls() when the
// road began; once a trap caught one since, whatever that step left out may be missing, so every
// end but a written file is then the memory shortfall's. processEnds: the program ends after it.
int exportRoad(const std::vector<std::string>& args, const std::string& iniFile, std::ostream& messages,
               const HeadlessScan& scan, const OneLineErrorSink& sink, unsigned shortfallsBefore,
               bool processEnds) {
    const auto end = [&](HeadlessExitCode status, const std::string& text) {
        if (memoryShortfalls() != shortfallsBefore) return endExportOutOfMemory(messages);
        message(messages, text);
        return static_cast<int>(status);
    };
    CommandLineExport parsed = parseExportCommandLine(args);
    if (!parsed.usageError.empty()) return end(ExitUsage, parsed.usageError + "; " + kUsage);
    if (parsed.outputFile.empty()) return end(ExitUsage, std::string("no output file given; ") + kUsage);
    if (parsed.folders.empty()) return end(ExitUsage, std::string("no folder to scan given; ") + kUsage);
    std::vector<std::string> existing;
    for (const auto& f : parsed.folders) {
        if (folderExists(f))
            existing.push_back(f);
        else
            message(messages, "folder not found, skipped: " + f);
    }
    if (existing.empty()) return end(ExitNoFolder, "none of the folders exists; nothing was written");

    Options options;
    readOptions(options, OptionKeys::All, iniFile);
    ScanOptions scanOptions = toScanOptions(options);
    scanOptions.commandLineMode = true;

    auto kept = std::make_unique<ScanResults>();
    const ScopeExit keep([&] {
        if (processEnds) g_resultsUntilExit = kept.release();
    });
    ScanResults& results = *kept;
    const int reportsBefore = sink.count();
    scan(results, scanOptions, existing);
    if (memoryShortfalls() != shortfallsBefore) return endExportOutOfMemory(messages);
    ScanOutcome& outcome = results.outcome;
    // A fault reported while scanning means the walk did not finish what it was doing.
    if (outcome.failure.empty() && sink.count() > reportsBefore)
        outcome.failure = "the scan failed: " + sink.first();
    if (!outcome.failure.empty()) return end(ExitScanFailed, outcome.failure + "; nothing was written");
    if (!outcome.unreadableRoots.empty()) {
        for (const std::string& root : outcome.unreadableRoots)
            message(messages, "cannot read the folder " + root + "; nothing was written");
        return ExitRootUnreadable;
    }
    if (results.tree.empty()) return end(ExitNoFolder, "no folder could be scanned; nothing was written");

    TreeExportSource source{.tree = results.tree,
                            .selectedRow = kNoNode,
                            .format = {.sizeUnit = options.FileSizeFormat,
                                       .decimals = options.SizeDecimalsFolders == 1,
                                       .separators = programSeparators()},
                            .askFileName = {},
                            .pace = {}};
    TreeExportChoices choices;
    std::string fileName = parsed.outputFile;
    TreeExportResult r = saveTreeExport(source, choices, fileName, parsed.levels, parsed.delimiter);
    if (!r.written()) return end(ExitNotWritten, "the export file was not written: " + r.error);
    // Written: what follows only tells more, as far as memory lets it.
    try {
        if (outcome.unreadableFolders > 0)
            say(messages, std::to_string(outcome.unreadableFolders) +
                              (outcome.unreadableFolders == 1 ? " folder" : " folders") +
                              " could not be read and count as empty (see Quolmar.log)");
        if (outcome.sizeSaturated)
            say(messages, "a size sum is larger than the largest number the export holds and is written as "
                          "that number");
    } catch (...) {
    }
    return ExitWritten;
}

// The road with its set-up, for the program (shortfallsBefore 0: any of the run counts) or a test.
int runRoad(const std::vector<std::string>& args, const std::string& iniFile, std::ostream& messages,
            const HeadlessScan& scan, unsigned shortfallsBefore, bool processEnds) {
    // What the road sets up for its run and puts back at its end: the crash handler, the one-line
    // error sink and the reporter of log failures.
    OneLineErrorSink sink;
    std::mutex logFailureMutex;
    bool logFailureSaid = false;
    installExceptionFilter();
    setErrorSink(&sink);
    setLogFailureReporter([&](const LogFailure& failure) {
        std::lock_guard lock(logFailureMutex);
        if (std::exchange(logFailureSaid, true)) return; // one line, however many logs fail
        say(messages, "cannot write the log " + failure.path + ": " + failure.reason);
    });
    const ScopeExit putBack([] {
        setLogFailureReporter(nullptr);
        setErrorSink(nullptr);
        removeExceptionFilter();
    });
    const int status = trap({.routine = "Form_Load", .module = "frmMain"}, static_cast<int>(ExitFailed), [&] {
        return exportRoad(args, iniFile, messages, scan, sink, shortfallsBefore, processEnds);
    });
    if (status != ExitFailed) return status;
    if (memoryShortfalls() != shortfallsBefore) return endExportOutOfMemory(messages);
    try {
        message(messages, "the export failed: " + sink.first() + "; the report is in error.log");
    } catch (...) {
        return endExportOutOfMemory(messages);
    }
    return status;
}

std::terminate_handler g_previousTerminate = nullptr;

// Whether std::terminate came of a memory shortfall: an uncaught std::bad_alloc, or the runtime
// found no memory for an exception it was to throw (then none is in flight, or the one being
// handled is another); a small allocation failing now tells that.
bool terminatedForWantOfMemory() {
    if (const std::exception_ptr uncaught = std::current_exception()) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::bad_alloc&) {
            return true;
        } catch (...) {
        }
    }
    void* probe = std::malloc(1024);
    std::free(probe);
    return probe == nullptr;
}

[[noreturn]] void endOnUncaughtShortfall() {
    if (terminatedForWantOfMemory()) {
        removeUnfinishedFiles();
        (void)!::write(STDERR_FILENO, kOutOfMemoryLine, sizeof kOutOfMemoryLine - 1);
        ::_exit(ExitScanFailed);
    }
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

} // namespace

void scanFoldersHeadless(ScanResults& results, const ScanOptions& options,
                         const std::vector<std::string>& folders) {
    ScanSession session(results, options);
    for (const auto& f : folders)
        session.queue().push_back(f);
    session.runQueue();
}

int runHeadlessExport(const std::vector<std::string>& args, const std::string& iniFile,
                      std::ostream& messages, const HeadlessScan& scan) {
    return runRoad(args, iniFile, messages, scan, memoryShortfalls(), false);
}

int runHeadlessExport(const std::vector<std::string>& args) {
    return runRoad(args, settingsFilePath(), std::cerr, scanFoldersHeadless, 0, true);
}

int endExportOutOfMemory(std::ostream& messages) noexcept {
    try {
        messages.write(kOutOfMemoryLine, sizeof kOutOfMemoryLine - 1);
        messages.flush();
    } catch (...) {
    }
    logLine(kOutOfMemoryText);
    return ExitScanFailed;
}

void prepareExportProgram() {
    // Threads share the allocator's arenas: one per processor and one more, so that the walk and
    // its workers (as many as processors) each have their own. glibc makes one per thread up to
    // eight per processor, and each keeps what its thread let go: the 64 readers of an export from
    // a cold disk held 3 MB more at the peak that way, and were no faster. (The window's own
    // threads would share with the workers, so it keeps the allocator's default.)
    ::mallopt(M_ARENA_MAX, static_cast<int>(std::thread::hardware_concurrency() + 1));
    static QuietErrorSink quiet;
    setErrorSink(&quiet);
    if (std::get_terminate() != endOnUncaughtShortfall)
        g_previousTerminate = std::set_terminate(endOnUncaughtShortfall);
}
