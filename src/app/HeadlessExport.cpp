#include "app/HeadlessExport.h"

#include "app/CommandLine.h"
#include "export/ExportText.h"
#include "export/TreeExport.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/text/NumberFormat.h"
#include "scan/ScanOptions.h"
#include "scan/ScanResults.h"
#include "scan/ScanSession.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace {

constexpr const char* kUsage = "usage: quolmar -s[LEVELS] [-dDIGIT] OUTFILE FOLDER...";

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

// One line to the message stream.
void say(std::ostream& out, const std::string& text) {
    out << "quolmar: " << oneLine(text) << '\n';
    out.flush();
}

// One line to the message stream and to "error.log".
void message(std::ostream& out, const std::string& text) {
    say(out, text);
    logErrorEntry(oneLine(text), false, true);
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

int exportRoad(const std::vector<std::string>& args, const std::string& iniFile, std::ostream& messages,
               const HeadlessScan& scan, const OneLineErrorSink& sink) {
    CommandLineExport parsed = parseExportCommandLine(args);
    if (!parsed.usageError.empty()) {
        message(messages, parsed.usageError + "; " + kUsage);
        return ExitUsage;
    }
    if (parsed.outputFile.empty()) {
        message(messages, std::string("no output file given; ") + kUsage);
        return ExitUsage;
    }
    if (parsed.folders.empty()) {
        message(messages, std::string("no folder to scan given; ") + kUsage);
        return ExitUsage;
    }
    std::vector<std::string> existing;
    for (const auto& f : parsed.folders) {
        if (folderExists(f))
            existing.push_back(f);
        else
            message(messages, "folder not found, skipped: " + f);
    }
    if (existing.empty()) {
        message(messages, "none of the folders exists; nothing was written");
        return ExitNoFolder;
    }

    Options options;
    readOptions(options, false, iniFile);
    ScanOptions scanOptions = toScanOptions(options);
    scanOptions.commandLineMode = true;

    ScanResults results;
    const int reportsBefore = sink.count();
    scan(results, scanOptions, existing);
    ScanOutcome& outcome = results.outcome;
    // A fault reported while scanning means the walk did not finish what it was doing.
    if (outcome.failure.empty() && sink.count() > reportsBefore)
        outcome.failure = "the scan failed: " + sink.first();
    if (!outcome.failure.empty()) {
        message(messages, outcome.failure + "; nothing was written");
        return ExitScanFailed;
    }
    if (!outcome.unreadableRoots.empty()) {
        for (const std::string& root : outcome.unreadableRoots)
            message(messages, "cannot read the folder " + root + "; nothing was written");
        return ExitRootUnreadable;
    }
    if (results.tree.empty()) {
        message(messages, "no folder could be scanned; nothing was written");
        return ExitNoFolder;
    }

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
    if (!r.written()) {
        message(messages, "the export file was not written: " + r.error);
        return ExitNotWritten;
    }
    if (outcome.unreadableFolders > 0)
        say(messages, std::to_string(outcome.unreadableFolders) +
                          (outcome.unreadableFolders == 1 ? " folder" : " folders") +
                          " could not be read and count as empty (see Quolmar.log)");
    if (outcome.sizeSaturated)
        say(messages,
            "a size sum is larger than the largest number the export holds and is written as that number");
    return ExitWritten;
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
    const int status = trap({.routine = "Form_Load", .module = "frmMain"}, static_cast<int>(ExitFailed),
                            [&] { return exportRoad(args, iniFile, messages, scan, sink); });
    if (status == ExitFailed)
        message(messages, "the export failed: " + sink.first() + "; the report is in error.log");
    return status;
}

int runHeadlessExport(const std::vector<std::string>& args) {
    return runHeadlessExport(args, settingsFilePath(), std::cerr, scanFoldersHeadless);
}
