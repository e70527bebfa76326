/*
 * Checks the signal-safe text helpers against the ordinary formatters they have to match. Dates
 * prepared into a SafeDatePattern and written with a captured ZoneSpan are compared with strftime
 * on localtime_r, and megabyte sizes are compared with formatSize. Elapsed-time words and
 * FixedText overflow are checked against fixed expectations. Each date test sets the process time
 * zone through ScopedTimeZone first, so strftimeLocal and captureZoneSpan read the same zone
 * rules.
 */
#include "foundation/text/SignalSafeText.h"

#include "foundation/formats/SizeTexts.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Formats t in the local zone in force at the call. strftime returns 0 when the text does not fit
// the 1024 bytes, and that gives an empty string.
std::string strftimeLocal(const std::string& pattern, std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[1024];
    return std::string(buf, std::strftime(buf, sizeof buf, pattern.c_str(), &tm));
}

// Central European rules without the zone database: +1, +2 from the last Sunday of March 02:00 to
// the last Sunday of October 03:00.
constexpr const char* kEuropeanZone = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr std::time_t kSummerStarts = 1711846800; // 2024-03-31 01:00 UTC
constexpr std::time_t kSummerEnds = 1729990800;   // 2024-10-27 01:00 UTC

TEST(SignalSafeText, DatesAsStrftimeWritesThem) {
    ScopedTimeZone zone(kEuropeanZone);
    const char* const patterns[] = {
        "%x %X",
        "%c",
        "%d.%m.%Y %H:%M:%S",
        "%m/%d/%y %r",
        "%D %F %R %T",
        "%a %A %b %B %h %p %P",
        "%I %l %k %e %j %C %y %Y",
        "%U %W %V %G %g %u %w",
        "%s %z %Z %% %n%t",
        "%-d.%-m. %_H:%-M %^a %^B %5d %-j",
        "%Ex %EX %Od/%Om/%Ey %OH",
        "plain text, 100%",
    };
    const std::time_t times[] = {
        0,
        951782400,     // 2000-02-29 00:00 UTC: a leap day
        1609372800,    // 2020-12-31: week 53
        1609632000,    // 2021-01-03: still week 53 of 2020
        1735516800,    // 2024-12-30: week 1 of 2025
        1704067199,    // 2023-12-31 23:59:59 UTC, already 2024 here
        kSummerStarts, // the first second of summer time
        kSummerStarts - 1,
        kSummerEnds,
        1718454896, // 2024-06-15, afternoon
        4102444800, // 2100-01-01: no leap year
    };
    // Each prepared pattern is reused across all the times, so any output that depended on an
    // earlier call would show up as a mismatch.
    for (const char* pattern : patterns) {
        SafeDatePattern p;
        prepareDatePattern(pattern, p);
        for (std::time_t t : times) {
            SCOPED_TRACE(std::string(pattern) + " at " + std::to_string(t));
            // The span is captured at t itself here. Using a span captured earlier, past its
            // change, is what the next test covers.
            EXPECT_EQ(formatSafeDate(p, captureZoneSpan(t), t), strftimeLocal(pattern, t));
        }
    }
}

TEST(SignalSafeText, KeptZoneCrossesItsNextChange) {
    ScopedTimeZone zone(kEuropeanZone);
    SafeDatePattern p;
    prepareDatePattern("%Y-%m-%d %H:%M:%S %z %Z", p);
    for (std::time_t change : {kSummerStarts, kSummerEnds}) {
        SCOPED_TRACE(change);
        // changeAt is the first second under the new offset, so a span captured an hour before
        // reports exactly the change time.
        ZoneSpan kept = captureZoneSpan(change - 3600); // an hour before the clocks change
        EXPECT_EQ(kept.changeAt, change);
        // change + 1 and change + 5 hours lie beyond changeAt, so the output only matches strftime
        // if formatSafeDate switches to the offset after the change instead of keeping
        // offsetBefore.
        for (std::time_t t : {change - 3600, change - 1, change, change + 1, change + 5 * 3600})
            EXPECT_EQ(formatSafeDate(p, kept, t), strftimeLocal("%Y-%m-%d %H:%M:%S %z %Z", t)) << t;
    }
    // A zone without changes keeps one offset.
    ScopedTimeZone india("IST-5:30");
    ZoneSpan fixed = captureZoneSpan(kSummerStarts);
    EXPECT_EQ(fixed.changeAt, INT64_MAX);
    EXPECT_EQ(fixed.offsetBefore, 19800);
    EXPECT_EQ(formatSafeDate(p, fixed, 0), "1970-01-01 05:30:00 +0530 IST");
}

TEST(SignalSafeText, MegabytesAsFormatSizeWritesThem) {
    // Each pair is a grouping string and then a decimal string, and one grouping string is several
    // bytes long, so separators of any length have to be copied whole.
    const NumberSeparators separators[] = {{",", "."}, {".", ","}, {"\xE2\x80\xAF", ","}, {"'", "."}};
    // 5242 and 5243 bytes lie just below and just above 0.005 MB, 1048575 and 1048576 lie on
    // either side of one MB, and the last size is one MB under 2^47.
    const std::uint64_t sizes[] = {
        0,
        1,
        5242,
        5243,
        131072,
        1048575,
        1048576,
        1048576 * 999,
        1073741824ull,
        17179869184ull + 524288,
        52428800,
        10485759,
        1234567890123,
        140737488355328ull - 1048576,
    };
    for (const auto& sep : separators)
        for (std::uint64_t bytes : sizes) {
            FixedText<64> text;
            addMegabytes(text, bytes, sep.grouping, sep.decimal);
            // The cast to int64_t is exact because every size is far below 2^63.
            EXPECT_EQ(text.str(), formatSize(SizeMB, static_cast<std::int64_t>(bytes), true, false, sep))
                << bytes << " " << sep.grouping;
        }
}

TEST(SignalSafeText, DayWordsTakeTheirNumbersWhereTheTextPutsThem) {
    DayWordTexts words;
    words.oneDay.add("ein Tag");
    words.days.add("Tage: \x01");
    words.years.add("\x02 d + \x01 y");
    // 86400 seconds is exactly one day and still prints as 24:00:00, so a day word appears only
    // above a full day, and negative input prints as zero. The last case is two 365-day years,
    // seven days and 59 seconds, and each count lands where its text places its marker.
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {-5, "0:00:00"},
        {86400, "24:00:00"},
        {86401, "ein Tag 0:00:01"},
        {3 * 86400 + 3723, "Tage: 3 1:02:03"},
        {(2 * 365 + 7) * 86400 + 59, "7 d + 2 y 0:00:59"},
    };
    for (const auto& c : cases) {
        FixedText<128> text;
        addElapsed(text, c.seconds, words);
        EXPECT_EQ(text.str(), c.text) << c.seconds;
    }
}

TEST(SignalSafeText, FixedTextDropsWhatDoesNotFit) {
    // Eight bytes hold the four digits and the first four characters of -4567. terminate then
    // needs a byte for the terminator, so it takes the last one and reports false.
    FixedText<8> t;
    t.add("0123");
    t.addSigned(-4567);
    EXPECT_EQ(t.str(), "0123-456");
    EXPECT_FALSE(t.terminate());
    EXPECT_STREQ(t.data, "0123-45");
    FixedText<24> n;
    // INT64_MIN cannot be negated within int64_t, so this case checks that all 19 digits still
    // come out; the 20 characters leave room for the terminator in 24 bytes.
    n.addSigned(INT64_MIN);
    EXPECT_EQ(n.str(), "-9223372036854775808");
    EXPECT_TRUE(n.terminate());
}

} // namespace
