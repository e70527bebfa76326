/*
 * Catches processor-fault signals and writes a crash report without allocating.
 * InstallExceptionFilter gathers the fixed text (application line, system facts, log path, UTC
 * offset) into g_state, sets up an alternate stack and installs AppExceptionFilter for each signal
 * of kFilteredSignals, saving the previous actions in the same order. On a fault the handler
 * builds the report in fixed buffers, appends it to the log and to stderr, restores the previous
 * action and lets the signal end the process or reach that action. g_handlerBusy lets only one
 * report through per installation, and exceptionText gives the handler's wording outside it.
 */
#include "foundation/ExceptionFilter.h"

#include "foundation/ErrorReport.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SystemFacts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// The error every fault report carries: the object-error base 0x80040000 plus 513, as signed 32 bits.
constexpr std::int32_t kExceptionErrorNumber = static_cast<std::int32_t>(0x80040201u);

constexpr size_t kSignalCount = std::size(kFilteredSignals);

// A fixed buffer that collects text without allocating; what does not fit is dropped.
template <size_t N> struct FixedText {
    // Not NUL-terminated; size marks the end.
    char data[N];
    size_t size = 0;

    void add(const char* s, size_t n) {
        // Clamps to the room left, so a full buffer silently drops the rest.
        n = std::min(n, N - size);
        std::memcpy(data + size, s, n);
        size += n;
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void add(const std::string& s) { add(s.data(), s.size()); }
    void addUnsigned(std::uint64_t v, int minDigits = 1) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 || n < minDigits);
        while (n > 0)
            add(&digits[--n], 1);
    }
    void addSigned(std::int64_t v) {
        if (v < 0) {
            add("-", 1);
            // Negating v + 1 and adding 1 back in unsigned arithmetic keeps INT64_MIN from
            // overflowing.
            addUnsigned(static_cast<std::uint64_t>(-(v + 1)) + 1);
        } else {
            addUnsigned(static_cast<std::uint64_t>(v));
        }
    }
};

// Shared by the handler and exceptionText so both give the same wording; it never allocates.
template <size_t N> void addExceptionText(FixedText<N>& t, int signal, int code, std::uintptr_t address) {
    t.add("An unhandled error (");
    t.add(exceptionName(signal, code));
    t.add(") \noccurred at: ");
    t.addUnsigned(address);
    t.add(". NOT ok to continue.");
}

// Local time as "yyyy-mm-dd hh:mm:ss" from the clock and the UTC offset taken at installation;
// localtime and strftime are not safe in a signal handler.
template <size_t N> void addLocalTime(FixedText<N>& t, long utcOffset) {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::int64_t secs = static_cast<std::int64_t>(ts.tv_sec) + utcOffset;
    // Floor division: secs = -1 gives days = -1 and rest = 86399, that is 23:59:59 on the previous
    // day, where plain division would give day 0 and a negative rest.
    std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    std::int64_t rest = secs - days * 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    t.addSigned(year);
    t.add("-");
    t.addUnsigned(static_cast<std::uint64_t>(month), 2);
    t.add("-");
    t.addUnsigned(static_cast<std::uint64_t>(day), 2);
    t.add(" ");
    t.addUnsigned(static_cast<std::uint64_t>(rest / 3600), 2);
    t.add(":");
    t.addUnsigned(static_cast<std::uint64_t>(rest / 60 % 60), 2);
    t.add(":");
    t.addUnsigned(static_cast<std::uint64_t>(rest % 60), 2);
}

// State set while installed; the handler only reads it.
struct FilterState {
    bool installed = false;
    // Indexed like kFilteredSignals.
    struct sigaction previous[kSignalCount];
    stack_t previousStack{};
    void* altStack = nullptr; // kept for the life of the process once allocated
    size_t altStackSize = 0;
    long utcOffset = 0;
    // Filled at installation, because the handler can neither allocate nor build strings.
    char logPath[4096] = {};
    FixedText<256> head;   // "App: ..." line
    FixedText<8192> facts; // "Path: " to "Datapath: " lines
};
FilterState g_state;
// Set by the first handler run and cleared only by InstallExceptionFilter, so one report is
// written per installation even when several threads fault or the report itself faults.
std::atomic_flag g_handlerBusy = ATOMIC_FLAG_INIT;

int signalIndex(int signal) {
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kFilteredSignals[i] == signal) return static_cast<int>(i);
    return -1;
}

// Takes the instruction pointer from the saved register context where the architecture is known;
// otherwise it falls back to si_addr, which for an access fault is the address touched rather than
// the instruction.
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
        // Retries after an interrupting signal and continues after partial writes; any other error
        // or a zero-byte write abandons the rest.
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeReport(int signal, const siginfo_t* info, void* context) {
    // Emptied at each use, since a static buffer keeps its size from before.
    static FixedText<16384> text; // static: the alternate stack is small
    text.size = 0;
    FixedText<40> when;
    addLocalTime(when, g_state.utcOffset);
    // Written twice: as the entry's prefix and as the "Time:" field.
    text.add(when.data, when.size);
    text.add(" - Time: ");
    text.add(when.data, when.size);
    text.add("\n");
    text.add(g_state.head.data, g_state.head.size);
    text.add("Modul: z_Exception\nFunc: AppExceptionFilter\nLine: 0\nErr: ");
    text.addSigned(kExceptionErrorNumber);
    text.add(" - ");
    int code = info ? info->si_code : 0;
    addExceptionText(text, signal, code, faultingInstruction(info, context));
    text.add("\n");
    text.add(g_state.facts.data, g_state.facts.size);
    text.add("Errcount: ");
    // Plus one because this report does not pass through ShowErrorReport and so is not yet
    // counted.
    text.addUnsigned(static_cast<std::uint64_t>(ErrCount()) + 1);
    text.add("\nDebug0: ");
    text.addSigned(signal);
    text.add("\nDebug1: ");
    text.addSigned(code);
    text.add("\nDebug2: ");
    text.addUnsigned(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    text.add("\n\n");

    // Opened for each report with plain system calls usable in a signal handler; O_APPEND keeps
    // earlier entries.
    int fd = ::open(g_state.logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeAll(fd, text.data, text.size);
        ::close(fd);
    }
    // Also written to stderr, whether or not the log could be opened.
    writeAll(STDERR_FILENO, text.data, text.size);
}

void AppExceptionFilter(int signal, siginfo_t* info, void* context) {
    // Saved and put back so the interrupted code does not see errno changed by the handler.
    int savedErrno = errno;
    if (!g_handlerBusy.test_and_set()) writeReport(signal, info, context);

    // Put the previous action back and let the signal end the process (or reach that action).
    int i = signalIndex(signal);
    struct sigaction previous {};
    if (i >= 0) previous = g_state.previous[i];
    // The previous action counts as a function only when its pointer is set; SIG_DFL, SIG_IGN and
    // a null SA_SIGINFO handler are replaced by the default action.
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
    // A positive si_code marks a fault raised by the kernel; sent signals have codes of zero or
    // below. The raised signal stays blocked until the handler returns and then meets the restored
    // action; for a real fault with a previous handler, returning runs the instruction again,
    // which faults into that handler.
    if (!previousIsFunction || !refaults) ::raise(signal);
}

// Gathered at installation, because these lookups allocate and may not be called from the handler.
void prepareFixedText() {
    g_state.head.size = 0;
    g_state.head.add("App: ");
    g_state.head.add(AppTitle());
    g_state.head.add(" ");
    g_state.head.add(AppVersion());
    g_state.head.add("\n");

    OSInfo os = GetOSName();
    auto& f = g_state.facts;
    f.size = 0;
    f.add("Path: " + programFilePath() + "\n");
    f.add("OS: " + os.longName + " Version: " + os.versionText + " ID: " + os.platformId + "\n");
    f.add(std::string("64bit: ") + (is64BitMachine(os.machine) ? "True" : "False") + "\n");
    f.add("CPU: " + GetCPUName() + "\n");
    f.add(std::string("Portable: ") + (dataFolders().portable ? "1" : "0") + "\n");
    f.add("User: " + GetCurrentUserName() + "\n");
    f.add("Comp: " + xGetComputerName() + "\n");
    f.add("Datapath: " + DataPath() + "\n");

    std::string log = DataPath() + "error.log";
    // A longer path is cut to fit logPath with its terminator.
    size_t n = std::min(log.size(), sizeof g_state.logPath - 1);
    std::memcpy(g_state.logPath, log.data(), n);
    g_state.logPath[n] = '\0';

    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    g_state.utcOffset = tm.tm_gmtoff;
}

} // namespace

const char* exceptionName(int signal, int code) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        // SIGBUS is reported as an access violation as well.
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

bool InstallExceptionFilter() {
    // Installing again would save this filter as its own previous action, so a second call keeps
    // the first call's facts and actions.
    if (g_state.installed) return true;
    prepareFixedText();

    if (!g_state.altStack) {
        long min = ::sysconf(_SC_SIGSTKSZ);
        // At least 64 KiB, more when the system's minimum signal stack is larger.
        g_state.altStackSize = std::max<size_t>(min > 0 ? static_cast<size_t>(min) : 0, 64 * 1024);
        g_state.altStack = std::malloc(g_state.altStackSize);
    }
    // sigaltstack applies to the calling thread only; faults on other threads, or every fault when
    // malloc failed, run the handler on the thread's own stack.
    if (g_state.altStack) {
        stack_t ss{};
        ss.ss_sp = g_state.altStack;
        ss.ss_size = g_state.altStackSize;
        ::sigaltstack(&ss, &g_state.previousStack);
    }

    struct sigaction action {};
    action.sa_sigaction = AppExceptionFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // All filtered signals stay blocked while the handler runs, so a second fault of another kind
    // waits until it has finished.
    for (int s : kFilteredSignals)
        sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kFilteredSignals[i], &action, &g_state.previous[i]);
    // Re-arms the one-report guard for this installation.
    g_handlerBusy.clear();
    g_state.installed = true;
    return true;
}

void RemoveExceptionFilter() {
    if (!g_state.installed) return;
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kFilteredSignals[i], &g_state.previous[i], nullptr);
    if (g_state.altStack) {
        stack_t current{};
        // The previous stack is put back only when ours is still current, so one set up since is
        // left alone; the buffer is kept for the next installation.
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == g_state.altStack)
            ::sigaltstack(&g_state.previousStack, nullptr);
    }
    g_state.installed = false;
}

const struct sigaction* PreviousExceptionFilter(int signal) {
    int i = signalIndex(signal);
    if (!g_state.installed || i < 0) return nullptr;
    return &g_state.previous[i];
}
