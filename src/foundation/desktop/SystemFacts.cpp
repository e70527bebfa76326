/*
 * Gathers facts about the machine and this process for the error report. Each reader fetches raw
 * text from /proc, os-release, uname, the password database or the clock and hands it to a pure
 * parser that builds the result record. Two function-local static states hold the values that
 * change at run time, each behind its own mutex. One is the strftime pattern that
 * readLocaleFormats fills and dateTimePattern and generalDate read. The other is the start time
 * and command line that recordProgramStart sets and the program-start getters read. Several
 * readers run inside trap, so a fault yields an empty or false result instead of ending the
 * report.
 */
#include "foundation/desktop/SystemFacts.h"

#include "foundation/errors/Trap.h"
#include "foundation/files/FileRead.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <mutex>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr std::string_view kModule = "z_System";

// A whole file; "" when unreadable.
std::string readTextFile(const char* path) {
    std::string text;
    readRegularFile(path, text);
    return text;
}

// Leading blanks and tabs are removed; at the end a carriage return is removed as well.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// "Key:   1234 kB" -> bytes; false when the line is not of that key.
bool kilobytesOf(std::string_view line, std::string_view key, std::uint64_t& out) {
    // The key must open the line and be followed directly by ':', so "Cached" does not match a
    // "SwapCached:" line.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
        return false;
    std::string_view rest = trimmed(line.substr(key.size() + 1));
    std::uint64_t kb = 0;
    // from_chars stops at the first non-digit, so the " kB" unit is ignored. A line with no number
    // after the colon fails, and the earlier value is kept.
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
    if (res.ec != std::errc()) return false;
    out = kb * 1024;
    return true;
}

struct LocaleState {
    std::mutex mutex;
    // Stays "%x %X" until readLocaleFormats replaces it.
    std::string dateTimeFormat = "%x %X";
};
LocaleState& localeState() {
    static LocaleState s;
    return s;
}

struct StartState {
    std::mutex mutex;
    // Set when the static is first built; recordProgramStart overwrites it later.
    std::time_t startTime = std::time(nullptr); // program load, until start-up records its own
    std::string commandLine;
};
StartState& startState() {
    static StartState s;
    return s;
}
// Make sure the load time is taken at load, not at the first report.
[[maybe_unused]] const bool g_startTaken = (startState(), true);

} // namespace

// ---- operating system -----------------------------------------------------------------------

std::string osReleaseValue(std::string_view osRelease, std::string_view key) {
    for (std::string_view line : TextLines(osRelease)) {
        line = trimmed(line);
        // The key must be followed directly by '=', so "ID" does not match a "VERSION_ID=" line.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
            continue;
        std::string result;
        std::string_view v = line.substr(key.size() + 1);
        // Shell-style value: double quotes with backslash escapes, single quotes literal, or bare.
        char quote = 0;
        // A quote character opens or closes quoting and is not copied. A backslash escapes the
        // next character outside single quotes, so NAME="a \"b\"" gives a "b", while 'a\b' gives
        // a\b.
        for (size_t i = 0; i < v.size(); ++i) {
            char c = v[i];
            if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
            } else if (quote != 0 && c == quote) {
                quote = 0;
            } else if (c == '\\' && quote != '\'' && i + 1 < v.size()) {
                result += v[++i];
            } else {
                result += c;
            }
        }
        // The first line with the key wins; later duplicates are ignored.
        return result;
    }
    return {};
}

OSInfo osInfoFrom(std::string_view osRelease, const KernelInfo& kernel) {
    OSInfo os;
    std::string id = osReleaseValue(osRelease, "ID");
    std::string versionId = osReleaseValue(osRelease, "VERSION_ID");
    std::string name = osReleaseValue(osRelease, "NAME");
    std::string version = osReleaseValue(osRelease, "VERSION");
    os.longName = osReleaseValue(osRelease, "PRETTY_NAME");
    // The fallback order is PRETTY_NAME, then NAME with VERSION, then NAME alone, then the
    // kernel's sysname.
    if (os.longName.empty()) os.longName = version.empty() ? name : name + " " + version;
    if (os.longName.empty()) os.longName = kernel.sysname;
    os.platformId = id.empty() ? std::string("linux") : id;
    // Without ID but with VERSION_ID=12 the short name is "linux 12".
    os.shortName = versionId.empty() ? os.platformId : os.platformId + " " + versionId;
    os.versionText = kernel.release;
    os.buildText = kernel.version;
    os.machine = kernel.machine;
    return os;
}

bool is64BitMachine(std::string_view machine) {
    // "64" anywhere in the name counts, as in "x86_64", "ppc64le" or "riscv64"; s390x carries no
    // "64" and is listed by name.
    return machine.find("64") != std::string_view::npos || machine == "s390x";
}

KernelInfo kernelInfo() {
    struct utsname u {};
    // A failing uname gives all fields empty, which is why hostName can be "".
    if (::uname(&u) != 0) return {};
    return {u.sysname, u.nodename, u.release, u.version, u.machine};
}

OSInfo osInfo() {
    std::string text = readTextFile("/etc/os-release");
    if (text.empty()) text = readTextFile("/usr/lib/os-release");
    return osInfoFrom(text, kernelInfo());
}

bool runsAsRoot() {
    return trap({.routine = "AdminRightsAvailable", .module = kModule}, false,
                [] { return ::geteuid() == 0; });
}

std::string currentUserName() {
    return trap({.routine = "GetCurrentUserName", .module = kModule}, std::string(), [] {
        long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf returns -1 when it gives no hint, and 16384 bytes are used then.
        std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 16384);
        struct passwd pw {};
        struct passwd* found = nullptr;
        int rc;
        // On ERANGE the buffer is doubled, but it is not grown past 1 MiB.
        while ((rc = ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found)) == ERANGE &&
               buf.size() < (1u << 20))
            buf.resize(buf.size() * 2);
        if (rc == 0 && found && found->pw_name) return std::string(found->pw_name);
        // When the password database gives no name, the USER and LOGNAME variables are tried, and
        // last the numeric uid as text.
        for (const char* var : {"USER", "LOGNAME"})
            if (const char* v = std::getenv(var); v && *v) return std::string(v);
        return std::to_string(::getuid());
    });
}

std::string hostName() {
    return kernelInfo().nodename;
}

// ---- memory ---------------------------------------------------------------------------------

MemInfo parseMeminfo(std::string_view text) {
    MemInfo m;
    std::uint64_t memFree = 0, buffers = 0, cached = 0, v = 0;
    bool haveAvailable = false;
    for (std::string_view line : TextLines(text)) {
        if (kilobytesOf(line, "MemTotal", v)) {
            m.memTotal = v;
            m.valid = true;
        } else if (kilobytesOf(line, "MemAvailable", v)) {
            m.memAvailable = v;
            haveAvailable = true;
        } else if (kilobytesOf(line, "MemFree", v)) {
            memFree = v;
        } else if (kilobytesOf(line, "Buffers", v)) {
            buffers = v;
        } else if (kilobytesOf(line, "Cached", v)) {
            cached = v;
        } else if (kilobytesOf(line, "SwapTotal", v)) {
            m.swapTotal = v;
        } else if (kilobytesOf(line, "SwapFree", v)) {
            m.swapFree = v;
        }
    }
    // The estimate is used only when no MemAvailable line was read, and it is capped at MemTotal.
    // Without MemTotal the cap is 0.
    if (!haveAvailable) m.memAvailable = std::min(m.memTotal, memFree + buffers + cached);
    return m;
}

ProcessMemory parseProcessStatus(std::string_view text) {
    ProcessMemory p;
    std::uint64_t v = 0;
    for (std::string_view line : TextLines(text)) {
        if (kilobytesOf(line, "VmRSS", v))
            p.residentBytes = v;
        else if (kilobytesOf(line, "VmSize", v))
            p.virtualBytes = v;
    }
    return p;
}

MemoryStatus memoryStatusFrom(const MemInfo& mem, const ProcessMemory& process, std::uint64_t addressSpace) {
    MemoryStatus s;
    if (mem.valid) {
        s.totalPhys = mem.memTotal;
        s.availPhys = std::min(mem.memAvailable, mem.memTotal);
        // For example, 8 GiB total with 2 GiB available gives (8 − 2) × 100 / 8 = 75.
        if (s.totalPhys > 0) s.memoryLoad = static_cast<int>((s.totalPhys - s.availPhys) * 100 / s.totalPhys);
        s.totalPageFile = mem.memTotal + mem.swapTotal;
        // Free swap is capped at total swap before it is added to the available physical memory.
        s.availPageFile = s.availPhys + std::min(mem.swapFree, mem.swapTotal);
    }
    s.totalVirtual = addressSpace;
    // When the process already uses more than the address space, 0 is returned instead of a
    // wrapped subtraction.
    s.availVirtual = addressSpace > process.virtualBytes ? addressSpace - process.virtualBytes : 0;
    return s;
}

std::uint64_t userAddressSpace() {
    struct rlimit lim {};
    // RLIM_INFINITY means there is no cap, so the architecture's size below is used.
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        return static_cast<std::uint64_t>(lim.rlim_cur);
#if defined(__aarch64__)
    return std::uint64_t{1} << 48;
#elif UINTPTR_MAX > 0xFFFFFFFFu
    return std::uint64_t{1} << 47; // x86-64: the lower half of a 48-bit address space
#else
    return std::uint64_t{3} << 30; // 32-bit: the usual 3 GiB user split
#endif
}

MemoryStatus memoryStatus() {
    return memoryStatusFrom(parseMeminfo(readTextFile("/proc/meminfo")),
                            parseProcessStatus(readTextFile("/proc/self/status")), userAddressSpace());
}

std::uint64_t workingSetBytes() {
    return parseProcessStatus(readTextFile("/proc/self/status")).residentBytes;
}

// ---- processor ------------------------------------------------------------------------------

std::string cpuNamesFrom(std::string_view cpuinfo, std::string_view machine) {
    using Block = std::vector<std::pair<std::string_view, std::string_view>>;
    // The list starts with one block. A blank line opens a new block only after a non-empty one,
    // so runs of blank lines make no empty blocks.
    std::vector<Block> blocks(1);
    for (std::string_view line : TextLines(cpuinfo)) {
        if (trimmed(line).empty()) {
            if (!blocks.back().empty()) blocks.emplace_back();
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        blocks.back().emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    auto valueOf = [](const Block& b, std::string_view key) -> std::string_view {
        for (const auto& [k, v] : b)
            if (k == key) return v;
        return {};
    };
    auto isProcessor = [](const Block& b) {
        return std::any_of(b.begin(), b.end(), [](const auto& kv) { return kv.first == "processor"; });
    };
    // Keys of sections that describe no single processor (the trailing "Hardware" of ARM boards).
    Block general;
    // The keys of every block without a "processor" key are pooled as a last source for names.
    for (const auto& b : blocks)
        if (!isProcessor(b)) general.insert(general.end(), b.begin(), b.end());

    static constexpr std::string_view kNameKeys[] = {"model name", "cpu model", "cpu",  "Processor",
                                                     "uarch",      "Hardware",  "Model"};
    auto nameOf = [&](const Block& b) -> std::string {
        // The processor's own block is searched first and the pooled keys second; within each,
        // keys are tried in kNameKeys order.
        for (const Block* source : {&b, static_cast<const Block*>(&general)})
            for (std::string_view key : kNameKeys)
                if (std::string_view v = valueOf(*source, key); !v.empty()) return std::string(v);
        return std::string(machine);
    };

    std::string names;
    std::vector<std::string_view> packages; // physical ids already named
    for (const auto& b : blocks) {
        if (!isProcessor(b)) continue;
        std::string_view package = valueOf(b, "physical id"); // "" for all: one package
        // One name per physical id: two sockets with ids 0 and 1 give two names. Without "physical
        // id" all processors share "", so only the first is named.
        if (std::find(packages.begin(), packages.end(), package) != packages.end()) continue;
        packages.push_back(package);
        names += nameOf(b);
        names += '\t';
    }
    return names;
}

std::string cpuNames() {
    return cpuNamesFrom(readTextFile("/proc/cpuinfo"), kernelInfo().machine);
}

// ---- time -----------------------------------------------------------------------------------

DayWordTexts englishDayWords() {
    DayWordTexts w;
    w.oneDay.add("1 day");
    w.days.add("\x01 days");
    w.years.add("\x01 year(s) \x02 day(s)");
    return w;
}

// The \x01 and \x02 markers take the place of the numbers in the translated texts.
DayWordTexts translatedDayWords() {
    // The numbers' places are marked, so the crash report can fill them without the translation.
    DayWordTexts w;
    w.oneDay.add(TL(3475, "1 Tag"));
    w.days.add(TL(3476, "%1 Tage", {"\x01"}));
    w.years.add(TL(3477, "%1 Jahr(e) %2 Tag(e)", {"\x01", "\x02"}));
    return w;
}

std::string elapsedText(std::int64_t seconds, const DayWordTexts& words) {
    FixedText<512> text;
    addElapsed(text, seconds, words);
    return text.str();
}

std::string systemUpTime() {
    return trap({.routine = "GetSystemUpTime", .module = kModule}, std::string(), [] {
        struct timespec ts {};
        // CLOCK_BOOTTIME also counts time spent suspended; if the clock cannot be read the result
        // is "".
        if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return std::string();
        return elapsedText(ts.tv_sec, englishDayWords());
    });
}

std::string elapsedTextBetween(std::time_t a, std::time_t b) {
    return trap({.routine = "GetDateFromDiff", .module = kModule}, std::string(), [&] {
        // The larger time minus the smaller is taken in time_t, so the difference is never
        // negative.
        std::int64_t diff = static_cast<std::int64_t>(a > b ? a - b : b - a);
        return elapsedText(diff, translatedDayWords());
    });
}

// ---- locale ---------------------------------------------------------------------------------

std::string generalDatePattern(std::string_view dateFormat, std::string_view timeFormat) {
    // Drops "%Z" / "%z" (with an E or O modifier too) and the blank that separated it.
    auto withoutZone = [](std::string_view f) {
        std::string out;
        for (size_t i = 0; i < f.size(); ++i) {
            // Ordinary characters, and a '%' at the very end, are copied unchanged.
            if (f[i] != '%' || i + 1 >= f.size()) {
                out += f[i];
                continue;
            }
            size_t j = i + 1;
            // An E or O modifier is stepped over so that "%EZ" and "%Oz" are caught too.
            if ((f[j] == 'E' || f[j] == 'O') && j + 1 < f.size()) ++j;
            if (f[j] == 'Z' || f[j] == 'z') {
                // Only one blank goes with the zone field: the one before it if there is one,
                // otherwise the one after. "%H:%M %Z" gives "%H:%M", and "%Z %H" gives "%H".
                if (!out.empty() && out.back() == ' ')
                    out.pop_back();
                else if (j + 1 < f.size() && f[j + 1] == ' ')
                    ++j;
                i = j;
                continue;
            }
            // Copying "%%" as a pair keeps "%%Z" as literal text, so it is not taken for a zone
            // field.
            out.append(f.substr(i, j - i + 1)); // keeps "%%" whole
            i = j;
        }
        return out;
    };
    std::string d = withoutZone(dateFormat);
    std::string t = withoutZone(timeFormat);
    // A pattern that was empty, or held only a zone field, falls back to the locale's own %x or
    // %X.
    if (d.empty()) d = "%x";
    if (t.empty()) t = "%X";
    return d + " " + t;
}

void readLocaleFormats() {
    auto& st = localeState();
    // nl_langinfo is called while the lock is held, so a reader never sees a half-written pattern.
    std::lock_guard lock(st.mutex);
    const char* d = ::nl_langinfo(D_FMT);
    const char* t = ::nl_langinfo(T_FMT);
    st.dateTimeFormat = generalDatePattern(d ? d : "", t ? t : "");
}

std::string dateTimePattern() {
    auto& st = localeState();
    std::lock_guard lock(st.mutex);
    return st.dateTimeFormat;
}

std::string generalDate(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[256];
    // strftime returns 0 when the result would not fit in 256 bytes, and the date is then "".
    size_t n = std::strftime(buf, sizeof buf, dateTimePattern().c_str(), &tm);
    return std::string(buf, n);
}

// ---- this program ---------------------------------------------------------------------------

const char* appTitle() {
    return "Quolmar";
}

std::string appVersion() {
    return std::to_string(QUOLMAR_VERSION_MAJOR) + "." + std::to_string(QUOLMAR_VERSION_MINOR) + "." +
           std::to_string(QUOLMAR_VERSION_PATCH);
}

std::string joinCommandLine(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) {
        if (!text.empty()) text += ' ';
        // {"a b", "", "c"} gives "a b" in quotes, an empty pair of quotes, and c; quotes inside an
        // argument are not escaped.
        if (a.empty() || a.find_first_of(" \t") != std::string::npos)
            text += '"' + a + '"';
        else
            text += a;
    }
    return text;
}

void recordProgramStart(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Index 0, the program's own path, is left out; a null argument is taken as "".
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    auto& st = startState();
    std::lock_guard lock(st.mutex);
    // Replaces the load time taken when the static was built.
    st.startTime = std::time(nullptr);
    st.commandLine = joinCommandLine(args);
}

std::time_t programStartTime() {
    auto& st = startState();
    std::lock_guard lock(st.mutex);
    return st.startTime;
}

std::string programCommandLine() {
    auto& st = startState();
    std::lock_guard lock(st.mutex);
    return st.commandLine;
}

std::string programFilePath() {
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    // readlink writes no terminating NUL, so the string is built from the returned length; a
    // failure gives "".
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
