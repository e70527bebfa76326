#include "foundation/report/ExceptionFilter.h"

#include "foundation/desktop/SystemFacts.h"
#include "foundation/report/ErrorReportBuilder.h"
#include "foundation/report/LogFile.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/text/SignalSafeText.h"
#include "foundation/text/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <ucontext.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The error every fault report carries: the object-error base 0x80040000 plus 513, as signed 32 bits.
constexpr std::int32_t kExceptionErrorNumber = static_cast<std::int32_t>(0x80040201u);
constexpr std::string_view kModule = "z_Exception";
constexpr std::string_view kRoutine = "AppExceptionFilter";

constexpr size_t kSignalCount = std::size(kFilteredSignals);

template <size_t N> void addExceptionText(FixedText<N>& t, int signal, int code, std::uintptr_t address) {
    t.add("An unhandled error (");
    t.add(exceptionName(signal, code));
    t.add(") \noccurred at: ");
    t.addUnsigned(address);
    t.add(". NOT ok to continue.");
}

// What the handler needs and cannot ask for. Written only outside the handler, into the copy the
// handler is not reading; the handler only reads.
struct CrashFacts {
    // An ordinary report of this fault as of the last refresh; the handler writes its lines anew
    // where the value is the fault's own or changes by the minute.
    FixedText<65536> report;
    FixedText<4096> logPath; // NUL-terminated
    std::int64_t startTime = 0;
    DayWordTexts appUpWords; // translated
    DayWordTexts sysUpWords; // English
    std::uint64_t addressSpace = 0;
    FixedText<16> group, decimal; // separators of the memory figures
    SafeDatePattern date;         // dateTimePattern with the locale's names
    ZoneSpan zone;
};

// The filter's state, one per program, constant-initialised in static storage so the signal
// handler can read it at any time, even before main. Installing, removing and refreshing write it
// from whichever thread calls them; the handler only reads it, apart from the busy flag and its own
// buffers (entry, meminfo, status).
struct FilterState {
    // Two copies: a refresh fills the one not in use and then switches, so a fault during a refresh
    // still finds a whole record.
    CrashFacts facts[2]{};
    std::atomic<int> currentFacts{0};
    std::atomic<bool> refreshing{false}; // one refresh at a time
    std::atomic<std::int64_t> lastRefresh{0};
    std::atomic<const std::atomic<int>*> stopSource{nullptr};

    // Set while installed.
    std::atomic<bool> installed{false};
    struct sigaction previous[kSignalCount] {};
    stack_t previousStack{};
    void* altStack = nullptr; // kept for the life of the process once allocated
    size_t altStackSize = 0;

    std::atomic_flag handlerBusy = ATOMIC_FLAG_INIT;
    FixedText<73728> entry{};     // the handler's text; not on the alternate stack, which is small
    FixedText<4352> logFailure{}; // why the log did not take the entry
    char meminfo[16384]{}, status[16384]{};
};
static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<const std::atomic<int>*>::is_always_lock_free,
              "the handler reads these");
constinit FilterState g_filter;

void gatherCrashFacts(CrashFacts& f) {
    SystemFacts facts = gatherReportFacts();
    // The report as the filter's own trap would give it; values stand in for the Debug lines.
    const std::vector<TextValue> values{0, 0, 0};
    f.report.clear();
    f.report.add(composeErrorReport({.routine = kRoutine, .module = kModule, .line = 0},
                                    {kExceptionErrorNumber, ""}, values, facts, 0));

    f.logPath.clear();
    f.logPath.add(dataFolderPath() + "error.log");
    f.logPath.terminate();
    f.startTime = static_cast<std::int64_t>(programStartTime());
    f.appUpWords = translatedDayWords();
    f.sysUpWords = englishDayWords();
    f.addressSpace = userAddressSpace();
    f.group.clear();
    f.group.add(facts.separators.grouping);
    f.decimal.clear();
    f.decimal.add(facts.separators.decimal);
    prepareDatePattern(dateTimePattern(), f.date);
    f.zone = captureZoneSpan(std::time(nullptr));
}

void refreshFacts() {
    // Skipped while a refresh runs: another thread's, or this one's when a failing fact query
    // reports and its log entry asks for a refresh again.
    if (g_filter.refreshing.exchange(true)) return;
    int spare = 1 - g_filter.currentFacts.load();
    try {
        gatherCrashFacts(g_filter.facts[spare]);
        g_filter.currentFacts.store(spare);
    } catch (...) {
        // The facts kept before stay in use.
    }
    g_filter.lastRefresh = static_cast<std::int64_t>(std::time(nullptr));
    g_filter.refreshing = false;
}

// Room for the handler: the system's least, at least 64 KiB (the report's text is not on it).
size_t faultStackSize() {
    const long least = ::sysconf(_SC_SIGSTKSZ);
    return std::max<size_t>(least > 0 ? static_cast<size_t>(least) : 0, 64 * 1024);
}

// Fault stacks of ended threads, kept for the next ones: a scan's readers end all at once, and each
// unmap would stop every processor the program runs on. Never destroyed: a thread may still give
// its stack back while the statics are destroyed.
MappedPagesPool& faultStacks() {
    static auto* const pool = new MappedPagesPool(faultStackSize(), MAP_STACK, 32);
    return *pool;
}

int signalIndex(int signal) {
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kFilteredSignals[i] == signal) return static_cast<int>(i);
    return -1;
}

std::uintptr_t faultingInstruction(const siginfo_t* info, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc) return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    if (uc) return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    if (uc) return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
#endif
    return info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// A small /proc file into buf with open and read; the text read, "" when unreadable.
template <size_t N> std::string_view readProcFile(const char* path, char (&buf)[N]) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    size_t size = 0;
    while (size < N) {
        ssize_t n = ::read(fd, buf + size, N - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    return {buf, size};
}

// "cannot write the log PATH: " and why, as the logs say it: "not a regular file", or "#", the errno,
// " - " and the system's text. strerrordesc_np only reads the C library's table of (untranslated)
// texts; strerror would ask the locale.
template <size_t N> void addLogFailureLine(FixedText<N>& out, std::string_view path, int error) {
    out.add("cannot write the log ");
    out.add(path);
    out.add(": ");
    if (error == kLogNotARegularFile) {
        out.add(kNotARegularFileText);
    } else {
        out.add('#');
        out.addSigned(error);
        out.add(" - ");
        const char* text = ::strerrordesc_np(error);
        out.add(text ? text : "Unknown error");
    }
    out.add('\n');
}

// The facts read at the fault itself.
struct FaultFacts {
    std::int64_t now = 0;
    std::int64_t upSeconds = 0;
    MemoryStatus memory;
    std::uint64_t workingSet = 0;
};

FaultFacts readFaultFacts(const CrashFacts& facts) {
    FaultFacts f;
    struct timespec ts {};
    if (::clock_gettime(CLOCK_REALTIME, &ts) == 0) f.now = ts.tv_sec;
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) == 0) f.upSeconds = ts.tv_sec;
    MemInfo mem = parseMeminfo(readProcFile("/proc/meminfo", g_filter.meminfo));
    ProcessMemory process = parseProcessStatus(readProcFile("/proc/self/status", g_filter.status));
    f.memory = memoryStatusFrom(mem, process, facts.addressSpace);
    f.workingSet = process.residentBytes;
    return f;
}

// The log entry for a fault: the kept report with the fault's own values put in.
template <size_t N>
void buildEntry(FixedText<N>& out, const CrashFacts& facts, int signal, int code, std::uintptr_t address,
                std::uintptr_t dataAddress) {
    const FaultFacts now = readFaultFacts(facts);
    FixedText<256> date;
    addDate(date, facts.date, facts.zone, now.now);
    auto freeOfTotal = [&](std::uint64_t avail, std::uint64_t total) {
        addMegabytes(out, avail, facts.group.view(), facts.decimal.view());
        out.add(" Free / ");
        addMegabytes(out, total, facts.group.view(), facts.decimal.view());
        out.add(" Total");
    };
    const std::atomic<int>* stop = g_filter.stopSource.load();

    out.add(date);
    out.add(" - ");
    for (std::string_view line : TextLines(facts.report.view())) {
        auto label = [&](std::string_view l) {
            if (!line.starts_with(l)) return false;
            out.add(l);
            return true;
        };
        if (label("Time: ")) {
            out.add(date);
        } else if (label("Err: ")) {
            out.addSigned(kExceptionErrorNumber);
            out.add(" - ");
            addExceptionText(out, signal, code, address);
        } else if (label("AppUp: ")) {
            std::int64_t d = now.now - facts.startTime;
            addElapsed(out, d < 0 ? -d : d, facts.appUpWords);
        } else if (label("SysUp: ")) {
            addElapsed(out, now.upSeconds, facts.sysUpWords);
        } else if (label("PhysRAM: ")) {
            freeOfTotal(now.memory.availPhys, now.memory.totalPhys);
        } else if (label("MemLoad: ")) {
            out.addUnsigned(static_cast<std::uint64_t>(now.memory.memoryLoad));
            out.add('%');
        } else if (label("RAM used: ")) {
            addMegabytes(out, now.workingSet, facts.group.view(), facts.decimal.view());
        } else if (label("Pagefile: ")) {
            freeOfTotal(now.memory.availPageFile, now.memory.totalPageFile);
        } else if (label("VirtMem: ")) {
            freeOfTotal(now.memory.availVirtual, now.memory.totalVirtual);
        } else if (label("Admin: ")) {
            out.add(::geteuid() == 0 ? "True" : "False");
        } else if (label("Errcount: ")) {
            out.addUnsigned(static_cast<std::uint64_t>(errorCount()) + 1);
        } else if (stop && label("Stop:")) {
            out.addSigned(stop->load(std::memory_order_relaxed));
        } else if (label("Debug0: ")) {
            out.addSigned(signal);
        } else if (label("Debug1: ")) {
            out.addSigned(code);
        } else if (label("Debug2: ")) {
            out.addUnsigned(dataAddress); // the address the fault touched
        } else {
            out.add(line);
        }
        out.add('\n');
    }
    out.add('\n');
}

void writeReport(int signal, const siginfo_t* info, void* context) {
    FixedText<73728>& entry = g_filter.entry;
    entry.clear();
    const CrashFacts& facts = g_filter.facts[g_filter.currentFacts.load()];
    buildEntry(entry, facts, signal, info ? info->si_code : 0, faultingInstruction(info, context),
               info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);

    const int logError = appendToLog(facts.logPath.data, entry.view());
    writeAll(STDERR_FILENO, entry.data, entry.size);
    if (logError != 0) {
        FixedText<4352>& line = g_filter.logFailure;
        line.clear();
        addLogFailureLine(line, facts.logPath.view(), logError);
        writeAll(STDERR_FILENO, line.data, line.size);
    }
}

void handleFaultSignal(int signal, siginfo_t* info, void* context) {
    int savedErrno = errno;
    if (!g_filter.handlerBusy.test_and_set()) writeReport(signal, info, context);

    // Put the previous action back and let the signal end the process (or reach that action).
    int i = signalIndex(signal);
    struct sigaction previous {};
    if (i >= 0) previous = g_filter.previous[i];
    bool previousIsFunction = (previous.sa_flags & SA_SIGINFO)
                                  ? previous.sa_sigaction != nullptr
                                  : previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN;
    if (!previousIsFunction) {
        previous.sa_handler = SIG_DFL; // an ignored fault would repeat without end
        previous.sa_flags = 0;
        sigemptyset(&previous.sa_mask);
    }
    ::sigaction(signal, &previous, nullptr);
    errno = savedErrno;
    // A real fault repeats when the instruction runs again and then reaches the previous action with
    // its own details; a sent signal, a breakpoint or the default action needs raising again.
    bool refaults = info && info->si_code > 0 && signal != SIGTRAP;
    if (!previousIsFunction || !refaults) ::raise(signal);
}

} // namespace

const char* exceptionName(int signal, int code) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return "EXCEPTION_ACCESS_VIOLATION";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF:
            return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV:
            return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTINV:
            return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTOVF:
            return "EXCEPTION_FLT_OVERFLOW";
        default:
            return "Unknown exception type";
        }
    case SIGILL:
        return code == ILL_PRVOPC ? "EXCEPTION_PRIV_INSTRUCTION" : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
        return "EXCEPTION_BREAKPOINT";
    default:
        return "Unknown exception type";
    }
}

std::string exceptionText(int signal, int code, std::uintptr_t address) {
    FixedText<256> t;
    addExceptionText(t, signal, code, address);
    return std::string(t.data, t.size);
}

bool installExceptionFilter() {
    if (g_filter.installed) return true;
    refreshFacts();

    if (!g_filter.altStack) {
        g_filter.altStackSize = faultStackSize();
        g_filter.altStack = std::malloc(g_filter.altStackSize);
    }
    if (g_filter.altStack) {
        stack_t ss{};
        ss.ss_sp = g_filter.altStack;
        ss.ss_size = g_filter.altStackSize;
        ::sigaltstack(&ss, &g_filter.previousStack);
    }

    struct sigaction action {};
    action.sa_sigaction = handleFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kFilteredSignals)
        sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kFilteredSignals[i], &action, &g_filter.previous[i]);
    g_filter.handlerBusy.clear();
    g_filter.installed = true;
    return true;
}

void removeExceptionFilter() {
    if (!g_filter.installed) return;
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kFilteredSignals[i], &g_filter.previous[i], nullptr);
    if (g_filter.altStack) {
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == g_filter.altStack)
            ::sigaltstack(&g_filter.previousStack, nullptr);
    }
    g_filter.installed = false;
}

ThreadFaultStack::ThreadFaultStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    // Untouched until a fault, the pages cost a thread no memory.
    MappedPages pages = faultStacks().take();
    if (!pages.ok()) return;
    stack_t ss{};
    ss.ss_sp = pages.data();
    ss.ss_size = pages.size();
    if (::sigaltstack(&ss, nullptr) == 0)
        m_stack = std::move(pages);
    else
        faultStacks().giveBack(std::move(pages));
}

ThreadFaultStack::~ThreadFaultStack() {
    if (!m_stack.ok()) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    faultStacks().giveBack(std::move(m_stack));
}

const struct sigaction* previousExceptionFilter(int signal) {
    int i = signalIndex(signal);
    if (!g_filter.installed || i < 0) return nullptr;
    return &g_filter.previous[i];
}

void refreshCrashReport() {
    if (g_filter.installed) refreshFacts();
}

void keepCrashReportCurrent() {
    if (!g_filter.installed) return;
    if (static_cast<std::int64_t>(std::time(nullptr)) - g_filter.lastRefresh.load() < 60) return;
    refreshFacts();
}

void setCrashStopSource(const std::atomic<int>* status) {
    g_filter.stopSource = status;
}

std::string crashReportEntry(int signal, int code, std::uintptr_t address) {
    if (!g_filter.installed) return {};
    auto entry = std::make_unique<FixedText<73728>>();
    buildEntry(*entry, g_filter.facts[g_filter.currentFacts.load()], signal, code, address, 0);
    return entry->str();
}
