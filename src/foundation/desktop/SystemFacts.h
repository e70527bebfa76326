#pragma once
// Facts about the machine and this process, for the error report. Each reader has a pure parser
// over the text it reads (/etc/os-release, /proc/meminfo, /proc/self/status, /proc/cpuinfo), so the
// parsers can be tested with fixed texts.
#include "foundation/text/NumberFormat.h"
#include "foundation/text/SignalSafeText.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- operating system -----------------------------------------------------------------------

struct KernelInfo { // what uname(2) tells
    std::string sysname;
    std::string nodename;
    std::string release;
    std::string version;
    std::string machine;
};

struct OSInfo {
    std::string longName;    // os-release PRETTY_NAME, e.g. "Debian GNU/Linux 12 (bookworm)"
    std::string shortName;   // os-release ID and VERSION_ID, e.g. "debian 12"
    std::string versionText; // kernel release, e.g. "6.1.0-18-amd64"
    std::string buildText;   // kernel build text, e.g. "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"
    std::string platformId;  // os-release ID, "linux" when it names none
    std::string machine;     // e.g. "x86_64"
};

// The value of key in os-release text, unquoted; "" when absent.
std::string osReleaseValue(std::string_view osRelease, std::string_view key);
OSInfo osInfoFrom(std::string_view osRelease, const KernelInfo& kernel);
// True for a 64-bit machine name (x86_64, aarch64, ppc64le, riscv64, s390x, ...).
bool is64BitMachine(std::string_view machine);

KernelInfo kernelInfo();
OSInfo osInfo();
bool runsAsRoot(); // effective uid 0
std::string currentUserName();
std::string hostName(); // "" when unknown

// ---- memory ---------------------------------------------------------------------------------

struct MemInfo { // /proc/meminfo in bytes; valid is false when MemTotal is missing
    std::uint64_t memTotal = 0;
    std::uint64_t memAvailable = 0; // MemAvailable, or MemFree + Buffers + Cached on old kernels
    std::uint64_t swapTotal = 0;
    std::uint64_t swapFree = 0;
    bool valid = false;
};

struct ProcessMemory {               // /proc/self/status in bytes
    std::uint64_t residentBytes = 0; // VmRSS: the working set
    std::uint64_t virtualBytes = 0;  // VmSize: address space in use
};

struct MemoryStatus {
    int memoryLoad = 0; // per cent of physical memory in use
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t totalPageFile = 0; // physical memory plus swap
    std::uint64_t availPageFile = 0;
    std::uint64_t totalVirtual = 0; // user address space of this process
    std::uint64_t availVirtual = 0;
};

MemInfo parseMeminfo(std::string_view text);
ProcessMemory parseProcessStatus(std::string_view text);
MemoryStatus memoryStatusFrom(const MemInfo& mem, const ProcessMemory& process, std::uint64_t addressSpace);

// Size of the user address space: the RLIMIT_AS cap when there is one, else the architecture's.
std::uint64_t userAddressSpace();
MemoryStatus memoryStatus();
std::uint64_t workingSetBytes(); // working set in bytes, 0 when unknown

// ---- processor ------------------------------------------------------------------------------

// One name per physical package, each followed by a tab. Processors without "model name" are named
// by the first of "cpu model", "cpu", "Processor", "uarch", "Hardware", "Model" that they (or the
// file's trailing section) have, else by the machine name.
std::string cpuNamesFrom(std::string_view cpuinfo, std::string_view machine);
std::string cpuNames();

// ---- time -----------------------------------------------------------------------------------

// Words for whole days in an elapsed-time text (DayWordTexts: "1 day", "5 days", "1 year(s) 1 day(s)").
DayWordTexts englishDayWords();
DayWordTexts translatedDayWords(); // texts 3475-3477 in the present language

// Up to 86400 s "H:MM:SS"; beyond, the day text, a blank and the rest as "H:MM:SS".
std::string elapsedText(std::int64_t seconds, const DayWordTexts& words);

std::string systemUpTime(); // since boot, English words
// Time between two dates in whole seconds, translated words; the order of a and b does not matter.
std::string elapsedTextBetween(std::time_t a, std::time_t b);

// ---- locale ---------------------------------------------------------------------------------

// The general date pattern (strftime) from the locale's short date and time patterns, without
// any time-zone field.
std::string generalDatePattern(std::string_view dateFormat, std::string_view timeFormat);

// Reads the C library's current locale (set by setlocale at start-up) into the date patterns below.
// Number separators are the program separators of NumberFormat.h.
void readLocaleFormats();
std::string dateTimePattern(); // strftime pattern; "%x %X" before readLocaleFormats
// The local time t in dateTimePattern.
std::string generalDate(std::time_t t);

// ---- this program ---------------------------------------------------------------------------

const char* appTitle();   // "Quolmar"
std::string appVersion(); // major.minor.patch

// The arguments as one text; an argument that is empty or holds a blank or tab is double-quoted.
std::string joinCommandLine(const std::vector<std::string>& args);

// Start-up records the start time and the arguments (without the program's own path).
void recordProgramStart(int argc, const char* const* argv);
std::time_t programStartTime(); // the load time of the program until recordProgramStart
std::string programCommandLine();
std::string programFilePath(); // the running executable, from /proc/self/exe

// ---- the record an error report is built from -----------------------------------------------

struct SystemFacts {
    std::string time;       // "Time: " value, in dateTimePattern
    std::string appTitle;   // "App: " title
    std::string appVersion; // major.minor.patch
    std::string programPath;
    std::string appUp;
    std::string sysUp;
    OSInfo os;
    bool is64Bit = false;
    MemoryStatus memory;
    std::uint64_t workingSet = 0;
    std::string cpu;
    std::string screen;      // "1920x1080xTrueColor (16777216)"; "" without a display
    std::string commandLine; // "" leaves the "Command: " line out
    bool portable = false;
    std::string user;
    std::string computer;
    NumberSeparators separators;      // of the memory figures
    std::string componentMissingText; // text 2412, put first for error 429
    // Lines after the report proper.
    std::string dataPath;
    bool admin = false;
    int lang = 0;
    int stopStatus = 0;
};
