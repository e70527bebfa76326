/*
 * Checks the date helpers: formatDate turns a DateTimeValue into text by a pattern and separators,
 * dateSortKey orders values by time, toLocalDateTime converts FileTime seconds in the process time
 * zone and reports a DateFault with a substitute value when no valid date results, and
 * dateSeparatorsFromFormats reads separators out of strftime-style formats. The zone-dependent
 * tests run in the TimeZone fixture, which sets TZ before each test and restores it afterwards, so
 * results do not depend on the machine. Case tables drive most checks, and each failure names its
 * pattern or seconds.
 */
#include "foundation/DateFormat.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

// Runs a test in a fixed time zone and restores the one before.
class TimeZone : public testing::Test {
protected:
    // Setting TZ alone is not enough; tzset makes the C library reread it so later local-time
    // conversions use the new zone, and tests may call this again to switch mid-test.
    void useZone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    void SetUp() override {
        // TZ is saved only when it was set, so TearDown can unset it again rather than leave an
        // empty value behind.
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
        // UTC0 has no offset, so seconds map straight onto the wall clock: 0 gives 1970-01-01
        // 00:00:00.
        useZone("UTC0");
    }
    void TearDown() override {
        if (m_saved)
            ::setenv("TZ", m_saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// The third field is true here, unlike the default FileTime{} used below for a missing time.
FileTime at(std::int64_t seconds, std::uint32_t nanoseconds = 0) {
    return FileTime{seconds, nanoseconds, true};
}

TEST(DateFormat, Patterns) {
    const DateTimeValue v{2024, 3, 7, 9, 5, 3, false};
    const DateSeparators us;
    const DateSeparators german{".", ":"};
    struct Case {
        const char* pattern;
        const DateSeparators& seps;
        const char* expected;
    };
    // Letters may be in either case; "mm" means month except right after an hour token, where it
    // means minutes, and "*" and the ";;;" section change what is printed.
    const Case cases[] = {
        {"dd/MM/yyyy hh:nn:ss", us, "07/03/2024 09:05:03"},
        {"dd/MM/yyyy hh:nn:ss", german, "07.03.2024 09:05:03"},
        {"d/M/yy h:n:s", us, "7/3/24 9:5:3"},
        {"yyyy-MM-dd", us, "2024-03-07"},
        {"DD/MM/YYYY HH:NN:SS", us, "07/03/2024 09:05:03"}, // letters in either case
        {"hh:mm", us, "09:05"},                             // "mm" after the hour: minutes
        {"dd.mm.yyyy hh:mm", us, "07.03.2024 09:05"},
        {"*dd/MM/yyyy hh:nn:ss *;;;", us, "07/03/2024 09:05:03 "}, // the lists' date columns
        {"\"am\" dd\\/MM", us, "am 07/03"},                        // quoted and escaped text
        {"dd-MM-yyyy, hh\\h", us, "07-03-2024, 09h"},
        {"", us, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(v, c.pattern, c.seps), c.expected) << c.pattern;

    const DateTimeValue late{2009, 12, 31, 23, 59, 58, false};
    EXPECT_EQ(formatDate(late, "dd/MM/yyyy hh:nn:ss", us), "31/12/2009 23:59:58");
    // Only the last two digits remain for yy, zero-padded: 2009 gives 09.
    EXPECT_EQ(formatDate(late, "yy", us), "09");

    // A default DateTimeValue has no date: patterns give empty text unless a section after ";;;"
    // supplies text for that case.
    const DateTimeValue none;
    EXPECT_EQ(formatDate(none, "*dd/MM/yyyy hh:nn:ss *;;;", us), "");
    EXPECT_EQ(formatDate(none, "dd/MM/yyyy", us), "");
    EXPECT_EQ(formatDate(none, "dd/MM/yyyy;;;\"(keins)\"", us), "(keins)");
}

TEST(DateFormat, SortKeyFollowsTime) {
    const DateTimeValue ordered[] = {
        DateTimeValue{},                          // no date sorts first
        DateTimeValue{100, 1, 1, 0, 0, 0, false}, //
        DateTimeValue{2023, 12, 31, 23, 59, 59, false},
        DateTimeValue{2024, 1, 1, 0, 0, 0, false},
        DateTimeValue{2024, 1, 1, 0, 0, 1, false},
        DateTimeValue{2024, 1, 1, 0, 1, 0, false},
        DateTimeValue{2024, 1, 1, 1, 0, 0, false},
        DateTimeValue{2024, 1, 2, 0, 0, 0, false},
        DateTimeValue{2024, 2, 1, 0, 0, 0, false},
        DateTimeValue{9999, 12, 31, 23, 59, 59, false},
    };
    // Each key must be strictly below the next; neighbouring values differ in one field, from
    // seconds up to years, so equal keys would fail.
    for (std::size_t i = 1; i < std::size(ordered); ++i)
        EXPECT_LT(dateSortKey(ordered[i - 1]), dateSortKey(ordered[i])) << i;
}

TEST_F(TimeZone, LocalDateOfFileTimes) {
    EXPECT_EQ(toLocalDateTime(at(0)), (DateTimeValue{1970, 1, 1, 0, 0, 0, false}));
    // The 999999999 nanoseconds do not round the seconds up: they stay at 20.
    EXPECT_EQ(toLocalDateTime(at(1700000000, 999999999)), (DateTimeValue{2023, 11, 14, 22, 13, 20, false}));
    // Negative seconds count back from the epoch instead of failing.
    EXPECT_EQ(toLocalDateTime(at(-1)), (DateTimeValue{1969, 12, 31, 23, 59, 59, false}));
    EXPECT_TRUE(toLocalDateTime(FileTime{}).empty); // no such time: no date, not a substitute

    // This zone is one hour east of UTC in winter and two during summer time, so the same
    // conversion gives different offsets by season.
    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(toLocalDateTime(at(1720000000)), (DateTimeValue{2024, 7, 3, 11, 46, 40, false}));   // summer +2
    EXPECT_EQ(toLocalDateTime(at(1700000000)), (DateTimeValue{2023, 11, 14, 23, 13, 20, false})); // winter +1
}

TEST_F(TimeZone, TimesWithoutValidDate) {
    struct Case {
        std::int64_t seconds;
        int step;
    };
    // step records which stage rejected the time: the int64 bounds fail at step 1, years just
    // outside 100 to 9999 at step 2.
    const Case cases[] = {
        {253402300800, 2},                             // 1 January 10000
        {-59011459201, 2},                             // 31 December 99
        {std::numeric_limits<std::int64_t>::max(), 1}, // beyond any calendar year
        {std::numeric_limits<std::int64_t>::min(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        DateFault fault;
        EXPECT_EQ(toLocalDateTime(at(c.seconds), &fault), invalidDateSubstitute());
        EXPECT_EQ(fault.step, c.step);
        EXPECT_NE(fault.number, 0);
        EXPECT_FALSE(fault.description.empty());
    }
    DateFault fault;
    toLocalDateTime(at(253402300800), &fault);
    EXPECT_EQ(fault.fields, "Y10000M1D1H0M0S0");
    EXPECT_EQ(invalidDateSubstitute(), (DateTimeValue{2070, 2, 9, 20, 59, 59, false}));

    DateFault none;
    // One second earlier converts normally and leaves step at 0.
    EXPECT_EQ(toLocalDateTime(at(253402300799), &none), (DateTimeValue{9999, 12, 31, 23, 59, 59, false}));
    EXPECT_EQ(none.step, 0);
}

TEST(DateFormat, SeparatorsOfLocaleFormats) {
    struct Case {
        const char* dateFormat;
        const char* timeFormat;
        const char* date;
        const char* time;
    };
    // Unusable or missing separators fall back to "/" and ":", as the empty, digit-only and CJK
    // cases show; %D, %F, %T, %R and %r give their usual separators.
    const Case cases[] = {
        {"%m/%d/%y", "%H:%M:%S", "/", ":"},         // C
        {"%d.%m.%Y", "%T", ".", ":"},               // de_DE
        {"%Y-%m-%d", "%H.%M.%S", "-", "."},         //
        {"%-d. %-m. %Y", "%r", ". ", ":"},          // flags, composite time
        {"%D", "%R", "/", ":"},                     //
        {"%F", "%I:%M:%S %p", "-", ":"},            //
        {"%Y年%m月%d日", "%H時%M分%S秒", "/", ":"}, // not a separator we can use
        {"", "", "/", ":"},
        {"%d%m%Y", "%H%M", "/", ":"},
    };
    for (const auto& c : cases) {
        DateSeparators s = dateSeparatorsFromFormats(c.dateFormat, c.timeFormat);
        EXPECT_EQ(s.date, c.date) << c.dateFormat;
        EXPECT_EQ(s.time, c.time) << c.timeFormat;
    }
    // Whatever the running locale is, both separators must come out non-empty.
    DateSeparators here = localeDateSeparators();
    EXPECT_FALSE(here.date.empty());
    EXPECT_FALSE(here.time.empty());
}

} // namespace
