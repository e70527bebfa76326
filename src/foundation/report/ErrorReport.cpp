#include "foundation/report/Reporting.h"

#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/Logs.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/report/ErrorReportBuilder.h"
#include "foundation/report/FileReportWriter.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Translation.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

class StderrSink : public ErrorSink {
public:
    void showReport(const std::string& report) override { std::fputs((report + "\n\n").c_str(), stderr); }
    void appendReport(const std::string& report) override { showReport(report); }
};

// The report's state, one per program, ready before any constructor runs: the crash handler reads
// the count.
struct ReportState {
    StderrSink stderrSink;
    std::atomic<ErrorSink*> sink{&stderrSink};
    std::atomic<int> errCount{0};
    std::atomic<bool> quitRequested{false};

    std::mutex mutex;
    bool showing = false; // a sink's showReport is running; guarded by mutex
};
constinit ReportState g_report;

// The values the subsystems above register for the report; guarded by g_report.mutex.
struct ReportProviders {
    std::function<int()> lang;
    std::function<int()> stop;
    std::function<std::string()> screen;
};
ReportProviders g_providers;

// This thread is gathering facts for a report: the reports raised meanwhile (a failing fact query
// reports through its own trap) are built without facts and kept here, to be shown together with
// the outer one, so the queries cannot start each other without end. A plain pointer to the outer
// report's own list: a thread-local object with a destructor would be registered on first use, and
// glibc ends the process when that registration runs out of memory.
thread_local std::vector<std::string>* t_raisedWhileBuilding = nullptr;

// Runs one query; a failure leaves the fact at its empty value.
template <class T, class F> void fact(T& out, F&& query) {
    try {
        out = query();
    } catch (...) {
    }
}

} // namespace

SystemFacts gatherReportFacts() {
    SystemFacts f;
    std::function<int()> lang, stop;
    std::function<std::string()> screen;
    {
        std::lock_guard lock(g_report.mutex);
        lang = g_providers.lang;
        stop = g_providers.stop;
        screen = g_providers.screen;
    }
    std::time_t now = std::time(nullptr);
    fact(f.time, [&] { return generalDate(now); });
    f.appTitle = appTitle();
    fact(f.appVersion, [] { return appVersion(); });
    fact(f.programPath, [] { return programFilePath(); });
    fact(f.appUp, [&] { return elapsedTextBetween(programStartTime(), now); });
    fact(f.sysUp, [] { return systemUpTime(); });
    fact(f.os, [] { return osInfo(); });
    f.is64Bit = is64BitMachine(f.os.machine);
    fact(f.memory, [] { return memoryStatus(); });
    fact(f.workingSet, [] { return workingSetBytes(); });
    fact(f.cpu, [] { return cpuNames(); });
    if (screen) fact(f.screen, screen);
    fact(f.commandLine, [] { return programCommandLine(); });
    fact(f.portable, [] { return dataFolders().portable; });
    fact(f.user, [] { return currentUserName(); });
    fact(f.computer, [] { return hostName(); });
    fact(f.separators, [] { return programSeparators(); });
    fact(f.componentMissingText, [] {
        return TL(2412, "Eine benötigte Systemkomponente (OCX/DLL) fehlt,%! ist veraltert oder ungültig. "
                        "Bitte das Setup der Anwendung erneut installieren um den Fehler zu beheben.");
    });
    fact(f.dataPath, [] { return dataFolderPath(); });
    fact(f.admin, [] { return runsAsRoot(); });
    // The language of this run, whichever road it took; a registered query stands in for it.
    if (lang)
        fact(f.lang, lang);
    else
        fact(f.lang, [] { return currentLanguage(); });
    if (stop) fact(f.stopStatus, stop);
    return f;
}

void FileReportWriter::report(const ErrorSite& site, const ReportedError& error,
                              std::span<const TextValue> values) noexcept {
    try {
        if (t_raisedWhileBuilding) {
            // Raised by a fact query of the report being built on this thread.
            SystemFacts bare;
            std::string text = composeErrorReport(site, error, values, bare, ++g_report.errCount);
            logErrorEntry(text, true, true);
            t_raisedWhileBuilding->push_back(std::move(text));
            return;
        }

        SystemFacts facts;
        std::vector<std::string> raisedWhileBuilding;
        {
            t_raisedWhileBuilding = &raisedWhileBuilding;
            const ScopeExit built([] { t_raisedWhileBuilding = nullptr; });
            facts = gatherReportFacts();
        }
        std::string text = composeErrorReport(site, error, values, facts, ++g_report.errCount);
        logErrorEntry(text, true, true);
        for (const auto& raised : raisedWhileBuilding)
            text = appendedReportText(text, raised);

        ErrorSink* sink;
        bool append;
        {
            std::lock_guard lock(g_report.mutex);
            sink = g_report.sink.load();
            append = g_report.showing;
            g_report.showing = true;
        }
        if (append) {
            sink->appendReport(text);
            return;
        }
        try {
            sink->showReport(text);
        } catch (...) {
        }
        std::lock_guard lock(g_report.mutex);
        g_report.showing = false;
    } catch (...) {
        // A report must never fail its caller.
    }
}

void installReporting() {
    static constinit FileReportWriter writer;
    setReportWriter(&writer);
}

void setErrorSink(ErrorSink* sink) {
    g_report.sink = sink ? sink : &g_report.stderrSink;
}

int errorCount() {
    return g_report.errCount.load();
}

void setReportLanguageProvider(std::function<int()> provider) {
    std::lock_guard lock(g_report.mutex);
    g_providers.lang = std::move(provider);
}

void setReportStopProvider(std::function<int()> provider) {
    std::lock_guard lock(g_report.mutex);
    g_providers.stop = std::move(provider);
}

void setReportScreenProvider(std::function<std::string()> provider) {
    std::lock_guard lock(g_report.mutex);
    g_providers.screen = std::move(provider);
}

void requestQuitAfterError() {
    g_report.quitRequested = true;
}

bool quitRequestedAfterError() {
    return g_report.quitRequested.load();
}
