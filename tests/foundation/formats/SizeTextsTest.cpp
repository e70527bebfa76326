/*
 * Tests the texts for sizes, attributes and file dates. formatSize shows a byte count in a fixed
 * or automatic unit, using separators that are either given or taken from the program-wide
 * setting. formatSizeAuto adds a terabyte step, paddedSizeText right-aligns a fixed-unit size to a
 * width, and attributeText turns flags into letters. The FileDates fixture fixes the time zone and
 * moves the data folder so that bad file times can be read back from error.log.
 */
#include "foundation/formats/SizeTexts.h"

#include "foundation/settings/ProgramGlobals.h"
#include "support/TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The thousands separator comes first and the decimal separator second, so kUs gives 1,234.50 and
// kGerman 1.234,50.
const NumberSeparators kUs{",", "."};
const NumberSeparators kGerman{".", ","};
// Binary units: each is 1024 times the one before, so SizeKB with 1536 bytes shows 1536 / 1024 =
// 1.50.
constexpr std::int64_t KiB = 1024, MiB = 1048576, GiB = 1073741824, TiB = 1099511627776;

TEST(SizeTexts, FormatSizeByUnit) {
    struct Case {
        int unit;
        std::int64_t bytes;
        bool withUnit;
        bool shortBytes;
        const char* expected;
    };
    // SizeAuto shows Bytes up to 1024, KB up to one MiB, MB up to 999 MiB and GB above that. So
    // 999 * MiB + 1 is about 999 / 1024 = 0.9756 GB, shown as 0.98 GB.
    const Case cases[] = {
        {SizeBytes, 1234567, true, false, "1,234,567 Bytes"},
        {SizeBytes, 1234567, true, true, "1,234,567 BS"},
        {SizeBytes, 1234567, false, true, "1,234,567"},
        {SizeBytes, 0, true, false, "0 Bytes"},
        {SizeKB, 1536, true, false, "1.50 KB"},
        {SizeMB, 3 * MiB / 2, true, false, "1.50 MB"},
        {SizeMB, 3 * MiB / 2, false, false, "1.50"},
        {SizeGB, 5 * GiB, true, false, "5.00 GB"},
        {SizeTB, 2 * TiB, true, false, "2.00 TB"},
        {SizeKB, 128, true, false, "0.13 KB"}, // 0.125 rounds away from zero in a shown text
        {SizeKB, -1536, true, false, "-1.50 KB"},
        {SizeMB, std::numeric_limits<std::int64_t>::max(), false, false, "8,796,093,022,208.00"},
        // Automatic unit: the suffix always, whatever withUnit says.
        {SizeAuto, 1024, false, false, "1,024 Bytes"}, // 1024 is not above 1024
        {SizeAuto, 1024, false, true, "1,024 BS"},
        {SizeAuto, 1025, false, false, "1.00 KB"},
        {SizeAuto, MiB, true, false, "1,024.00 KB"},
        {SizeAuto, MiB + 1, true, false, "1.00 MB"},
        {SizeAuto, 999 * MiB, true, false, "999.00 MB"},
        {SizeAuto, 999 * MiB + 1, true, false, "0.98 GB"},
        {SizeAuto, 1000 * MiB, true, false, "0.98 GB"},
        {SizeAuto, GiB, true, false, "1.00 GB"},
        {SizeAuto, 5 * TiB, true, false, "5,120.00 GB"}, // no TB step here
        {SizeAuto, -5000, true, false, "-5,000 Bytes"},
        {6, 1234, true, false, ""},
        {-1, 1234, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " bytes " << c.bytes);
        EXPECT_EQ(formatSize(c.unit, c.bytes, c.withUnit, c.shortBytes, kUs), c.expected);
        // A whole count given as a double (as cells hold it) reads the same where the double is exact.
        if (c.bytes > -(std::int64_t{1} << 53) && c.bytes < (std::int64_t{1} << 53)) {
            // Reached only for counts below 2^53 in size, where a double holds the whole number
            // exactly. The int64 maximum is therefore checked only through the integer overload.
            EXPECT_EQ(formatSize(c.unit, static_cast<double>(c.bytes), c.withUnit, c.shortBytes, kUs),
                      c.expected);
        }
    }
    EXPECT_EQ(formatSize(SizeMB, 1.5 * 1048576, true, false, kUs), "1.50 MB");
    // Fractions are accepted: 0.5 bytes is 0.5 / 1024 = 0.00049 KB, which rounds to 0.00.
    EXPECT_EQ(formatSize(SizeKB, 0.5, true, false, kUs), "0.00 KB");
    EXPECT_EQ(formatSize(SizeBytes, std::numeric_limits<double>::quiet_NaN(), true, false, kUs), "");
    // With no separators given, the program-wide setting is used; 42 needs no separator, so the
    // text is the same under any setting.
    EXPECT_EQ(formatSize(SizeBytes, 42, true), "42 Bytes"); // plain int, program separators
}

// formatSizeAuto differs from SizeAuto only above one TiB: TiB itself still shows 1,024.00 GB,
// while TiB + 1 shows 1.00 TB. Unlike SizeAuto, it honours withUnit.
TEST(SizeTexts, FormatSizeAutoHasATerabyteStep) {
    struct Case {
        std::int64_t bytes;
        bool withUnit;
        const char* expected;
    };
    const Case cases[] = {
        {2 * TiB, true, "2.00 TB"}, {2 * TiB, false, "2.00"},      {TiB, true, "1,024.00 GB"},
        {TiB + 1, true, "1.00 TB"}, {1000 * MiB, true, "0.98 GB"}, {MiB + 1, true, "1.00 MB"},
        {1025, true, "1.00 KB"},    {1024, true, "1,024 Bytes"},   {1024, false, "1,024"},
        {0, true, "0 Bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatSizeAuto(c.bytes, c.withUnit, kUs), c.expected);
        EXPECT_EQ(formatSizeAuto(static_cast<double>(c.bytes), c.withUnit, kUs), c.expected);
    }
}

TEST(SizeTexts, LocaleSeparatorsArePassedThrough) {
    EXPECT_EQ(formatSize(SizeBytes, std::int64_t{1234567}, true, false, kGerman), "1.234.567 Bytes");
    EXPECT_EQ(formatSize(SizeMB, 3 * MiB / 2, true, false, kGerman), "1,50 MB");
    EXPECT_EQ(formatSize(SizeAuto, 5 * TiB, true, false, kGerman), "5.120,00 GB");

    // The default is the program-wide setting.
    const NumberSeparators before = programSeparators();
    // This changes a global, so it is restored at the end. A failing EXPECT does not return early,
    // so the restore still runs.
    setProgramSeparators(kGerman);
    EXPECT_EQ(formatSize(SizeBytes, std::int64_t{1234567}, false), "1.234.567");
    // paddedSizeText also falls back to the program separators: 5 GiB with decimals 1 gives 5,00,
    // and width 0 adds no padding.
    EXPECT_EQ(paddedSizeText(SizeGB, 5 * GiB, 0, false, 1), "5,00");
    setProgramSeparators(before);
}

TEST(SizeTexts, SpacerPadsToWidth) {
    struct Case {
        int unit;
        std::int64_t bytes;
        int width;
        bool withUnit;
        int decimals;
        const char* expected;
    };
    // The width is a minimum in characters, padded on the left. Decimals 1 gives two places, and
    // any other value rounds to a whole number, so 1.5 MB becomes 2. SizeAuto and unknown units
    // give an empty text.
    const Case cases[] = {
        {SizeGB, 5 * GiB, 10, true, 1, "   5.00 GB"},
        {SizeGB, 5 * GiB, 10, true, 0, "      5 GB"},
        {SizeGB, 5 * GiB, 10, false, 2, "         5"}, // only 1 means decimals
        {SizeBytes, 1234567, 15, true, 1, "1,234,567 Bytes"},
        {SizeBytes, 1234567, 17, false, 1, "        1,234,567"},
        {SizeBytes, 1234567, 3, false, 0, "1,234,567"}, // longer text stays whole
        {SizeKB, 1536, 0, true, 1, "1.50 KB"},
        {SizeKB, 1536, -4, false, 0, "2"},
        {SizeTB, 3 * TiB, 8, true, 0, "    3 TB"},
        {SizeMB, 3 * MiB / 2, 6, false, 0, "     2"}, // 1.5 rounds away from zero
        {SizeAuto, 1234567, 10, true, 1, ""},
        {6, 1234567, 10, true, 1, ""},
        // The widths that line up each unit in a column: 15, 17, 13, 9 characters.
        {SizeBytes, 1234, 15, false, 1, "          1,234"},
        {SizeKB, 1536, 17, true, 1, "          1.50 KB"},
        {SizeKB, 1536, 17, false, 1, "             1.50"},
        {SizeMB, 5 * MiB, 13, true, 1, "      5.00 MB"},
        {SizeGB, 123456789 * GiB, 9, true, 1, "123,456,789.00 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(paddedSizeText(c.unit, c.bytes, c.width, c.withUnit, c.decimals, kUs), c.expected);
    }
    // Padding counts characters: a narrow no-break space is one character of three bytes.
    const NumberSeparators wide{"\u202f", ","};
    // The group separator is three bytes, so 1 234 567 is 9 characters but 15 bytes; a width of 11
    // therefore adds two spaces.
    EXPECT_EQ(paddedSizeText(SizeBytes, 1234567, 11, false, 0, wide), "  1\u202f234\u202f567");
}

TEST(SizeTexts, AttributeLetters) {
    struct Case {
        std::uint32_t attributes;
        const char* expected;
    };
    // Each known flag adds one letter in a fixed order; directory and normal add none.
    const Case cases[] = {
        {0x427, "ASHRL"},
        {AttrArchive | AttrHidden | AttrReadOnly, "AHR"},
        {0xFFFFFFFFu, ""}, // nothing known
        {0, ""},
        {AttrDirectory | AttrNormal, ""},
        {0x7FFFFFFF, "ASHRELTCOIP"},
        {AttrSparse | AttrEncrypted | AttrCompressed, "ECP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attributeText(c.attributes), c.expected) << std::hex << c.attributes;
}

// File dates: a fixed time zone and a data folder of its own for "error.log".
class FileDates : public testing::Test {
protected:
    // The zone is set before the folders and restored after them, each time through tzset so that
    // local-time conversions see the change. UTC0 makes the local dates equal the UTC times noted
    // below.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) m_savedTz = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        m_savedFolders = dataFolders();
        DataFolders f = m_savedFolders;
        // Only dataPath moves into the temporary tree, so this test's error.log lands there while
        // the other paths stay as they were.
        f.dataPath = m_dir.root() + "/";
        setDataFolders(f);
    }
    void TearDown() override {
        setDataFolders(m_savedFolders);
        if (m_savedTz)
            ::setenv("TZ", m_savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Reads the whole log; if no log was written, the stream gives nothing and the text is empty.
    std::string errorLog() const {
        std::ifstream in(m_dir.path("error.log"));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    TempTree m_dir;
    DataFolders m_savedFolders;
    std::optional<std::string> m_savedTz;
};

TEST_F(FileDates, EachFunctionReadsItsOwnTime) {
    EntryInfo e;
    e.birthTime = FileTime{1000000000, 0, true};   // 2001-09-09 01:46:40
    e.writeTime = FileTime{1700000000, 500, true}; // 2023-11-14 22:13:20
    e.accessTime = FileTime{1720000000, 0, true};  // 2024-07-03 09:46:40
    const DateSeparators seps;
    EXPECT_EQ(formatDate(birthDateOf(e, "a"), "dd/MM/yyyy hh:nn:ss", seps), "09/09/2001 01:46:40");
    EXPECT_EQ(formatDate(writeDateOf(e, "a"), "dd/MM/yyyy hh:nn:ss", seps), "14/11/2023 22:13:20");
    EXPECT_EQ(formatDate(accessDateOf(e, "a"), "dd/MM/yyyy hh:nn:ss", seps), "03/07/2024 09:46:40");

    // An unset birth time must give an empty date and write no log line, which is checked next.
    e.birthTime = FileTime{}; // a file system without birth times: an empty date, never another time
    EXPECT_TRUE(birthDateOf(e, "a").empty);
    EXPECT_EQ(errorLog(), "");
}

TEST_F(FileDates, InvalidTimeGivesFixedDateAndOneLogLine) {
    EntryInfo e;
    e.writeTime = FileTime{253402300800, 0, true}; // year 10000
    // The path contains a percent sign, and the log must show it exactly as written.
    DateTimeValue v = writeDateOf(e, "/data/50%2off.txt");
    EXPECT_EQ(v, (DateTimeValue{2070, 2, 9, 20, 59, 59, false}));

    std::string log = errorLog();
    EXPECT_NE(
        log.find(
            " - Die Datei '/data/50%2off.txt' besitzt ein ungültiges Datum. Error5: Y10000M1D1H0M0S0 - "),
        std::string::npos)
        << log;
    EXPECT_NE(log.find(" - 2\n\n"), std::string::npos) << log; // failing step, then the blank line
    // find and rfind give the same position only when Error5 occurs once.
    EXPECT_EQ(log.find("Error5"), log.rfind("Error5"));        // one line

    // The int64 extremes are logged with other error numbers: the maximum gives Error2 with all
    // fields zero, and the minimum gives Error7.
    e.birthTime = FileTime{std::numeric_limits<std::int64_t>::max(), 0, true};
    EXPECT_EQ(birthDateOf(e, "b"), invalidDateSubstitute());
    e.accessTime = FileTime{std::numeric_limits<std::int64_t>::min(), 0, true};
    EXPECT_EQ(accessDateOf(e, "c"), invalidDateSubstitute());
    log = errorLog();
    EXPECT_NE(log.find("Datei 'b' besitzt ein ungültiges Datum. Error2: Y0M0D0H0M0S0 - "), std::string::npos)
        << log;
    EXPECT_NE(log.find("Datei 'c' besitzt ein ungültiges Datum. Error7: "), std::string::npos) << log;
}

} // namespace
