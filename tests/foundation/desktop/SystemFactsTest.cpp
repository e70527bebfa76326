/*
 * Tests the readers in SystemFacts.h that turn system text into facts. Each parser takes the
 * file's text as a string, so fixed samples of meminfo, process status, cpuinfo and os-release
 * text can be checked independently of the running machine. memoryStatusFrom then combines the
 * parsed values into one status. Further helpers format elapsed time, build a date pattern and
 * join a command line. A last test only asks the live readers for answers that hold on any
 * machine.
 */
#include "foundation/desktop/SystemFacts.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemFacts, MeminfoAndProcessStatus) {
    const char* meminfo = "MemTotal:       16318480 kB\n"
                          "MemFree:         1203344 kB\n"
                          "MemAvailable:   10203180 kB\n"
                          "Buffers:          442300 kB\n"
                          "Cached:          8123456 kB\n"
                          "SwapCached:            0 kB\n"
                          "SwapTotal:       2097148 kB\n"
                          "SwapFree:        1048576 kB\n"
                          "CommitLimit:    10256388 kB\n"
                          "HugePages_Total:       0\n";
    MemInfo m = parseMeminfo(meminfo);
    ASSERT_TRUE(m.valid);
    // Values given in kB are turned into bytes by multiplying by 1024.
    EXPECT_EQ(m.memTotal, 16318480ull * 1024);
    EXPECT_EQ(m.memAvailable, 10203180ull * 1024); // not confused with MemFree or SwapCached
    EXPECT_EQ(m.swapTotal, 2097148ull * 1024);
    EXPECT_EQ(m.swapFree, 1048576ull * 1024);

    // Kernels before 3.14 have no MemAvailable.
    MemInfo old = parseMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 200 kB\n");
    // Without MemAvailable, the available memory is MemFree + Buffers + Cached: 100 + 50 + 200 =
    // 350 kB.
    EXPECT_EQ(old.memAvailable, 350ull * 1024);
    // Empty text marks the result as invalid.
    EXPECT_FALSE(parseMeminfo("").valid);

    const char* status = "Name:\tquolmar\n"
                         "VmPeak:\t  500000 kB\n"
                         "VmSize:\t  412340 kB\n"
                         "VmHWM:\t   90000 kB\n"
                         "VmRSS:\t   81234 kB\n"
                         "RssAnon:\t   60000 kB\n";
    ProcessMemory p = parseProcessStatus(status);
    // Resident size is taken from VmRSS and virtual size from VmSize, not from the peak values
    // VmHWM and VmPeak.
    EXPECT_EQ(p.residentBytes, 81234ull * 1024);
    EXPECT_EQ(p.virtualBytes, 412340ull * 1024);

    // The third argument is the size of the virtual address space, here 2^47 bytes.
    MemoryStatus s = memoryStatusFrom(m, p, std::uint64_t{1} << 47);
    EXPECT_EQ(s.totalPhys, m.memTotal);
    EXPECT_EQ(s.availPhys, m.memAvailable);
    EXPECT_EQ(s.memoryLoad, 37); // (16318480 - 10203180) * 100 / 16318480 = 37.47
    // The page-file figures add swap to physical memory: the total is MemTotal + SwapTotal and the
    // available amount is MemAvailable + SwapFree.
    EXPECT_EQ(s.totalPageFile, m.memTotal + m.swapTotal);
    EXPECT_EQ(s.availPageFile, m.memAvailable + m.swapFree);
    EXPECT_EQ(s.totalVirtual, std::uint64_t{1} << 47);
    // Available virtual space is the address space minus the process's virtual size.
    EXPECT_EQ(s.availVirtual, (std::uint64_t{1} << 47) - p.virtualBytes);

    // Unreadable files give zeros, never a division by zero.
    MemoryStatus none = memoryStatusFrom(MemInfo{}, ProcessMemory{}, 0);
    EXPECT_EQ(none.memoryLoad, 0);
    EXPECT_EQ(none.availVirtual, 0u);
}

// Two packages with two processors each. One name in the second package carries trailing blanks,
// yet it must still match its twin and not count as a third name.
const char* const kTwoPackages = "processor\t: 0\nvendor_id\t: GenuineIntel\nphysical id\t: 0\n"
                                 "model name\t: Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\n\n"
                                 "processor\t: 1\nphysical id\t: 0\n"
                                 "model name\t: Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\n\n"
                                 "processor\t: 2\nphysical id\t: 1\n"
                                 "model name\t: Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz  \n\n"
                                 "processor\t: 3\nphysical id\t: 1\n"
                                 "model name\t: Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz\n\n";

// One name is collected per distinct physical id, and each name is followed by a tab; without any
// physical id, all processors form one package. When no model name is present, a Hardware line or
// a uarch line names the CPU. With nothing at all, the machine name passed as the second argument
// is used, and empty text gives an empty result.
TEST(SystemFacts, CpuNamesOnePerPackage) {
    const struct {
        const char* name;
        const char* cpuinfo;
        const char* expected;
    } cases[] = {
        {"two packages", kTwoPackages,
         "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\tIntel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz\t"},
        {"no physical id: one package",
         "processor\t: 0\nmodel name\t: AMD EPYC 7B12\n\nprocessor\t: 1\nmodel name\t: AMD EPYC 7B12\n",
         "AMD EPYC 7B12\t"},
        {"arm board: name from the trailing section",
         "processor\t: 0\nBogoMIPS\t: 108.00\nCPU part\t: 0xd08\n\n"
         "processor\t: 1\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev "
         "1.4\n",
         "BCM2835\t"},
        {"risc-v", "processor\t: 0\nhart\t\t: 0\nisa\t\t: rv64imafdc\nuarch\t\t: sifive,u74-mc\n",
         "sifive,u74-mc\t"},
        {"nothing to name it by", "processor\t: 0\nBogoMIPS\t: 50.00\n", "aarch64\t"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cpuNamesFrom(c.cpuinfo, "aarch64"), c.expected) << c.name;
}

TEST(SystemFacts, OsReleaseAndKernel) {
    const KernelInfo kernel{"Linux", "werkbank", "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1",
                            "x86_64"};
    const char* debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                         "NAME=\"Debian GNU/Linux\"\n"
                         "VERSION_ID=\"12\"\n"
                         "VERSION=\"12 (bookworm)\"\n"
                         "ID=debian\n"
                         "HOME_URL=\"https://www.debian.org/\"\n";
    // longName is PRETTY_NAME and shortName joins ID and VERSION_ID with a blank. platformId is
    // ID, and the remaining fields are copied from the kernel info.
    OSInfo os = osInfoFrom(debian, kernel);
    EXPECT_EQ(os.longName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(os.shortName, "debian 12");
    EXPECT_EQ(os.platformId, "debian");
    EXPECT_EQ(os.versionText, "6.1.0-18-amd64");
    EXPECT_EQ(os.buildText, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    EXPECT_EQ(os.machine, "x86_64");

    // Quoting as the shell reads it; a key must match whole ("ID" is not "VERSION_ID").
    const char* quoted = "VERSION_ID=\"3.19\"\nNAME='Alpine Linux'\nVERSION=\"a \\\"b\\\" \\$c\"\n";
    EXPECT_EQ(osReleaseValue(quoted, "NAME"), "Alpine Linux");
    EXPECT_EQ(osReleaseValue(quoted, "VERSION"), "a \"b\" $c");
    EXPECT_EQ(osReleaseValue(quoted, "ID"), "");
    OSInfo alpine = osInfoFrom(quoted, kernel);
    // Without PRETTY_NAME, longName joins NAME and VERSION with a blank; without ID, platformId
    // becomes "linux".
    EXPECT_EQ(alpine.longName, "Alpine Linux a \"b\" $c");
    EXPECT_EQ(alpine.platformId, "linux");

    OSInfo bare = osInfoFrom("", kernel);
    // With no os-release text at all, longName is the kernel's system name and shortName is
    // "linux".
    EXPECT_EQ(bare.longName, "Linux");
    EXPECT_EQ(bare.shortName, "linux");

    // The set mixes endings such as 64, 64le and x, while names like s390 and riscv32 must stay
    // false.
    for (const char* m : {"x86_64", "aarch64", "ppc64le", "riscv64", "s390x", "mips64"})
        EXPECT_TRUE(is64BitMachine(m)) << m;
    for (const char* m : {"i686", "armv7l", "riscv32", "s390", ""})
        EXPECT_FALSE(is64BitMachine(m)) << m;
}

TEST(SystemFacts, ElapsedTimeTexts) {
    const std::int64_t day = 86400;
    const struct {
        std::int64_t seconds;
        const char* english;
    } cases[] = {
        {0, "0:00:00"},
        {3599, "0:59:59"},
        {day, "24:00:00"},
        {day + 1, "1 day 0:00:01"},
        {90061, "1 day 1:01:01"},
        {2 * day + 3 * 3600, "2 days 3:00:00"},
        {365 * day, "365 days 0:00:00"},
        {366 * day + 5, "1 year(s) 1 day(s) 0:00:05"},
        {(3 * 365 + 10) * day, "3 year(s) 10 day(s) 0:00:00"},
    };
    // Days appear only beyond exactly one day, so 86400 s still reads 24:00:00. Years appear only
    // beyond 365 days, and then both units use the "(s)" words. 90061 = 86400 + 3600 + 60 + 1
    // gives "1 day 1:01:01".
    for (const auto& c : cases)
        EXPECT_EQ(elapsedText(c.seconds, englishDayWords()), c.english) << c.seconds;

    // Translated words (German defaults here), whichever date comes first.
    const std::time_t a = 1700000000;
    // The order of the two times does not matter, and 400 days split into 1 year and 35 days.
    EXPECT_EQ(elapsedTextBetween(a, a + 2 * day + 3 * 3600), "2 Tage 3:00:00");
    EXPECT_EQ(elapsedTextBetween(a + 2 * day + 3 * 3600, a), "2 Tage 3:00:00");
    EXPECT_EQ(elapsedTextBetween(a, a + day + 60), "1 Tag 0:01:00");
    EXPECT_EQ(elapsedTextBetween(a, a + 400 * day), "1 Jahr(e) 35 Tag(e) 0:00:00");
}

// Both %Z and %z are removed from the time part together with the blank beside them, wherever they
// stand. When both parts are empty, the pattern is "%x %X".
TEST(SystemFacts, GeneralDatePatternDropsTheTimeZone) {
    const struct {
        const char* date;
        const char* time;
        const char* pattern;
    } cases[] = {
        {"%m/%d/%Y", "%r", "%m/%d/%Y %r"},
        {"%d.%m.%Y", "%T %Z", "%d.%m.%Y %T"},
        {"%Y-%m-%d", "%Z %H:%M:%S", "%Y-%m-%d %H:%M:%S"},
        {"%d/%m/%y", "%H:%M:%S %z", "%d/%m/%y %H:%M:%S"},
        {"%d/%m/%y", "%H.%M%%Z", "%d/%m/%y %H.%M%%Z"}, // a literal "%Z" stays
        {"", "", "%x %X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generalDatePattern(c.date, c.time), c.pattern) << c.date << " " << c.time;
}

TEST(SystemFacts, CommandLineText) {
    // Arguments are joined by blanks. An argument holding a blank or a tab, and an empty one, is
    // wrapped in double quotes, while other characters such as ';' stay bare.
    EXPECT_EQ(joinCommandLine({}), "");
    EXPECT_EQ(joinCommandLine({"-s2", "/tmp/out file.txt", "", "/home/a\tb", "-d;"}),
              "-s2 \"/tmp/out file.txt\" \"\" \"/home/a\tb\" -d;");
}

TEST(SystemFacts, LiveReadersAnswer) {
    // The machine running the tests: only what holds everywhere.
    EXPECT_FALSE(osInfo().longName.empty());
    EXPECT_GT(memoryStatus().totalPhys, 0u);
    EXPECT_GT(workingSetBytes(), 0u);
    EXPECT_FALSE(cpuNames().empty());
    EXPECT_FALSE(currentUserName().empty());
    EXPECT_FALSE(systemUpTime().empty());
    // The program path is absolute, so it starts with '/'.
    EXPECT_EQ(programFilePath().rfind("/", 0), 0u);
}

} // namespace
