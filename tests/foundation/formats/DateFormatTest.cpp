#include "foundation/formats/DateFormat.h"

#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "support/SettingsTestSupport.h"
#include "support/SourceFolder.h"
#include "support/TempTree.h"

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
    void useZone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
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
    EXPECT_EQ(formatDate(late, "yy", us), "09");

    const DateTimeValue none;
    EXPECT_EQ(formatDate(none, "*dd/MM/yyyy hh:nn:ss *;;;", us), "");
    EXPECT_EQ(formatDate(none, "dd/MM/yyyy", us), "");
    EXPECT_EQ(formatDate(none, "dd/MM/yyyy;;;\"(keins)\"", us), "(keins)");
}

// Date texts in a chosen language (German: no catalogue) and with the default locale parts;
// German again at the end, as other tests expect.
class DateTexts : public testing::Test {
protected:
    void useLanguage(int id) {
        settings_test::writeFile(m_dir.path("Quolmar.ini"), "[Allgemein]\nLang=" + std::to_string(id) + "\n");
        LanguageSetup s;
        s.catalogueFolder = programCatalogueFolder();
        s.translationFolder = m_dir.folder();
        s.settingsFile = m_dir.path("Quolmar.ini");
        s.arguments = std::vector<std::string>{};
        chooseLanguage("", false, s);
        ASSERT_EQ(currentLanguage(), id);
    }
    void SetUp() override {
        useLanguage(kLanguageGerman);
        m_saved = programDateFormats();
        setProgramDateFormats(LocaleDateFormats{});
    }
    void TearDown() override {
        useLanguage(kLanguageGerman);
        setProgramDateFormats(m_saved);
    }

    TempTree m_dir;
    LocaleDateFormats m_saved;
};

// Thursday, 7 March 2024, morning; Tuesday, 31 December 2024 (a leap year's last day), afternoon.
const DateTimeValue kMorning{2024, 3, 7, 9, 5, 3, false};
const DateTimeValue kAfternoon{2024, 12, 31, 15, 4, 5, false};

TEST_F(DateTexts, VbDateTokens) {
    const DateSeparators us;
    struct Case {
        const char* pattern;
        const char* morning;
        const char* afternoon;
    };
    const Case cases[] = {
        // Names in the program's language (German without catalogue).
        {"dd mmm yyyy", "07 Mär 2024", "31 Dez 2024"},
        {"dddd, d. mmmm yyyy", "Donnerstag, 7. März 2024", "Dienstag, 31. Dezember 2024"},
        {"ddd", "Do", "Di"},
        {"DDDD MMMM", "Donnerstag März", "Dienstag Dezember"},
        {"mmmmm", "März3", "Dezember12"}, // a fifth "m" is a month of its own
        // 12-hour clock with the marker in the case written.
        {"hh:nn AM/PM", "09:05 AM", "03:04 PM"},
        {"h:nn am/pm", "9:05 am", "3:04 pm"},
        {"h A/P", "9 A", "3 P"},
        {"h a/p", "9 a", "3 p"},
        {"hh AMPM", "09 AM", "03 PM"},
        {"hh:mm AM/PM", "09:05 AM", "03:04 PM"}, // minutes after the hour also on the 12-hour clock
        {"HH:nn", "09:05", "15:04"},
        // Numbers of the calendar.
        {"y", "67", "366"},
        {"q", "1", "4"},
        {"w", "5", "3"},
        {"ww", "10", "53"},
        {"yyyy-ww-w", "2024-10-5", "2024-53-3"},
        {"yyy", "2467", "24366"},
        // Named parts: the locale's short date and time, the language's long date.
        {"ddddd", "07/03/2024", "31/12/2024"},
        {"dddddd", "Donnerstag, 7. März 2024", "Dienstag, 31. Dezember 2024"},
        {"ttttt", "09:05:03", "15:04:05"},
        {"c", "07/03/2024 09:05:03", "31/12/2024 15:04:05"},
        {"General Date", "07/03/2024 09:05:03", "31/12/2024 15:04:05"},
        {"Long Date", "Donnerstag, 7. März 2024", "Dienstag, 31. Dezember 2024"},
        {"medium date", "07-Mär-24", "31-Dez-24"},
        {"Short Date", "07/03/2024", "31/12/2024"},
        {"Long Time", "09:05:03", "15:04:05"},
        {"Medium Time", "09:05 AM", "03:04 PM"},
        {"Short Time", "09:05", "15:04"},
        {"*Short Date *;;;", "07/03/2024", "31/12/2024"},
        // Literal text and quoting as before.
        {"\"mmm\" mmm", "mmm Mär", "mmm Dez"},
        {"\\A\\M dd", "AM 07", "AM 31"},
        {"ttt", "ttt", "ttt"},
        {"Am", "A3", "A12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDate(kMorning, c.pattern, us), c.morning) << c.pattern;
        EXPECT_EQ(formatDate(kAfternoon, c.pattern, us), c.afternoon) << c.pattern;
    }

    const DateTimeValue midnight{2024, 3, 7, 0, 0, 0, false};
    EXPECT_EQ(formatDate(midnight, "c", us), "07/03/2024"); // a date alone at midnight
    EXPECT_EQ(formatDate(midnight, "h AM/PM", us), "12 AM");
    const DateTimeValue noon{2024, 3, 7, 12, 0, 0, false};
    EXPECT_EQ(formatDate(noon, "h AM/PM", us), "12 PM");
    const DateTimeValue firstDay{2023, 1, 1, 8, 0, 0, false}; // a Sunday
    EXPECT_EQ(formatDate(firstDay, "ww w y", us), "1 1 1");
}

TEST_F(DateTexts, NamesFollowTheProgramsLanguage) {
    const DateSeparators us;
    useLanguage(kLanguageEnglish);
    EXPECT_EQ(formatDate(kMorning, "dddd, mmmm d / ddd mmm", us), "Thursday, March 7 / Thu Mar");
    EXPECT_EQ(formatDate(kMorning, "dddddd", us), "Thursday, March 7, 2024");
    useLanguage(kLanguageRussian);
    EXPECT_EQ(formatDate(kAfternoon, "dddd mmmm", us), "вторник Декабрь");
    useLanguage(kLanguageItalian);
    EXPECT_EQ(formatDate(kAfternoon, "ddd d mmm", us), "mar 31 dic");
}

// A translator's long date that names itself: each "dddddd" in it would take the text again.
TEST_F(DateTexts, ACatalogueDateNamingItselfStaysSmallAndCheap) {
    const DateSeparators us;
    std::string selfNaming;
    for (int k = 0; k < 10; ++k)
        selfNaming += "dddddd \"\"Wochentag\"\" "; // quotes doubled in the catalogue
    struct Case {
        std::string longDate;
        const char* expected; // "" : only the bounds are checked
    };
    const Case cases[] = {
        {selfNaming, ""},
        {"ddddd (dddd), c", "07/03/2024 (Donnerstag), 07/03/2024 09:05:03"}, // named parts still work
        {"dddd dddddd", "Donnerstag Donnerstag Donnerstag "},                // three deep, no more
    };
    for (const auto& c : cases) {
        settings_test::writeFile(m_dir.path("QuolmarTL.txt"), "4339,\"" + c.longDate + "\"\n");
        loadTranslationFile(m_dir.path("QuolmarTL.txt"));
        ASSERT_TRUE(inTranslationMode());
        int lookups = 0;
        setTextRequestObserver([&](int number, std::string_view) { lookups += number == 4339; });
        const std::string shown = formatDate(kMorning, "dddddd", us);
        setTextRequestObserver({});
        EXPECT_LE(lookups, 16) << c.longDate;
        EXPECT_LE(shown.size(), 256u) << c.longDate;
        if (*c.expected) {
            EXPECT_EQ(shown, c.expected) << c.longDate;
        }
    }
    // The bound holds for a pattern given whole as well, and a cut keeps whole characters.
    EXPECT_EQ(formatDate(kMorning, std::string(300, 'x'), us), std::string(256, 'x'));
    EXPECT_EQ(formatDate(kMorning, std::string(254, 'x') + "mmmm", us),
              std::string(254, 'x') + "M"); // "Mä|rz"
}

TEST_F(DateTexts, LocalePartsFromStrftimeFormats) {
    const DateSeparators us;
    struct Case {
        const char* dateFormat;
        const char* timeFormat;
        const char* am;
        const char* pm;
        const char* general; // "c" of the afternoon
    };
    const Case cases[] = {
        {"%m/%d/%y", "%H:%M:%S", "AM", "PM", "12/31/24 15:04:05"}, // C
        {"%m/%d/%Y", "%r", "AM", "PM", "12/31/2024 03:04:05 PM"},  // en_US
        {"%d.%m.%Y", "%T", "", "", "31.12.2024 15:04:05"},         // de_DE
        {"%-d.%-m.%Y", "%k.%M", "", "", "31.12.2024 15.04"},       // flags, own separators
        {"%e %b %Y", "%I:%M %p", "vorm.", "nachm.", "31 Dez 2024 03:04 nachm."},
        {"%Y年%m月%d日", "%H時%M分%S秒", "", "", "2024年12月31日 15時04分05秒"}, // literal text as it stands
        {"%F %%", "%R", "", "", "2024-12-31 % 15:04"},
        {"", "", "AM", "PM", "31/12/2024 15:04:05"}, // nothing known: the defaults
    };
    for (const auto& c : cases) {
        setProgramDateFormats(dateFormatsFromLocale(c.dateFormat, c.timeFormat, c.am, c.pm));
        EXPECT_EQ(formatDate(kAfternoon, "c", us), c.general) << c.dateFormat << " " << c.timeFormat;
    }
    setProgramDateFormats(dateFormatsFromLocale("", "", "vorm.", "nachm."));
    EXPECT_EQ(formatDate(kMorning, "h:nn AMPM", us), "9:05 vorm.");
    EXPECT_EQ(formatDate(kAfternoon, "Medium Time", us), "03:04 nachm.");
}

TEST_F(TimeZone, LocalDateOfFileTimes) {
    EXPECT_EQ(toLocalDateTime(at(0)), (DateTimeValue{1970, 1, 1, 0, 0, 0, false}));
    EXPECT_EQ(toLocalDateTime(at(1700000000, 999999999)), (DateTimeValue{2023, 11, 14, 22, 13, 20, false}));
    EXPECT_EQ(toLocalDateTime(at(-1)), (DateTimeValue{1969, 12, 31, 23, 59, 59, false}));
    EXPECT_TRUE(toLocalDateTime(FileTime{}).empty); // no such time: no date, not a substitute

    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(toLocalDateTime(at(1720000000)), (DateTimeValue{2024, 7, 3, 11, 46, 40, false}));   // summer +2
    EXPECT_EQ(toLocalDateTime(at(1700000000)), (DateTimeValue{2023, 11, 14, 23, 13, 20, false})); // winter +1
}

TEST_F(TimeZone, TimesWithoutValidDate) {
    struct Case {
        std::int64_t seconds;
        int step;
    };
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
    EXPECT_EQ(toLocalDateTime(at(253402300799), &none), (DateTimeValue{9999, 12, 31, 23, 59, 59, false}));
    EXPECT_EQ(none.step, 0);
}

// The quick test agrees with the calendar on both sides of each end of the range, in the zones
// farthest from UTC, and such a time sorts as the substitute date it shows.
TEST_F(TimeZone, ValidDatesAreToldWithoutTheCalendarInsideTheRange) {
    const std::int64_t day = 86400;
    const std::int64_t ends[] = {-59011459200, 253402300800}; // 1 January 100 and 10000, UTC
    for (const char* zone : {"UTC0", "XXX-14", "YYY+12"}) {
        useZone(zone);
        for (std::int64_t end : ends)
            for (std::int64_t offset = -2 * day; offset <= 2 * day; offset += 3600) {
                DateFault fault;
                toLocalDateTime(at(end + offset), &fault);
                EXPECT_EQ(givesValidDate(at(end + offset)), fault.step == 0) << zone << " " << end + offset;
            }
        EXPECT_TRUE(givesValidDate(at(1700000000)));
        EXPECT_TRUE(givesValidDate(FileTime{})); // not kept: the empty date
        EXPECT_FALSE(givesValidDate(at(std::numeric_limits<std::int64_t>::max())));
        const DateTimeValue shown = toLocalDateTime(at(invalidDateSubstituteSeconds()));
        EXPECT_EQ(shown, invalidDateSubstitute()) << zone;
    }
}

TEST(DateFormat, SeparatorsOfLocaleFormats) {
    struct Case {
        const char* dateFormat;
        const char* timeFormat;
        const char* date;
        const char* time;
    };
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
    DateSeparators here = localeDateSeparators();
    EXPECT_FALSE(here.date.empty());
    EXPECT_FALSE(here.time.empty());
}

} // namespace
