#include "foundation/text/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

const NumberSeparators kUs{",", "."};
const NumberSeparators kGerman{".", ","};

struct DoubleCase {
    const char* mask;
    double value;
    const char* expected;
};

// Every case goes through the compiled mask and the one-off function: both must agree.
void expectDouble(const DoubleCase& c, const NumberSeparators& seps) {
    SCOPED_TRACE(testing::Message() << "mask \"" << c.mask << "\" value " << c.value);
    EXPECT_EQ(formatNumber(c.value, c.mask, seps), c.expected);
    EXPECT_EQ(NumberMask(c.mask).format(c.value, seps), c.expected);
}

TEST(NumberFormat, MasksOfTheProgram) {
    const DoubleCase cases[] = {
        {"###,###,##0", 1234567, "1,234,567"},
        {"###,###,##0", 999, "999"},
        {"###,###,##0", 1000, "1,000"},
        {"###,###,##0", 0, "0"},
        {"###,###,##0", -1234, "-1,234"},
        {"###,###,##0", 0.4, "0"},
        {"###,##0.00", 1.5, "1.50"},
        {"###,##0.00", 1234.5, "1,234.50"},
        {"###,##0.00", 999.9951171875, "1,000.00"}, // carry through the decimals into a new group
        {"###,##0", 1023.5, "1,024"},
        {"########0", 1234567, "1234567"},
        {"#####0.00", 1234.5, "1234.50"},
        // "*" marks out the mask; "%" outside it is text and does not scale.
        {"*##0*%", 33.33, "33%"},
        {"*##0*%", 66.67, "67%"},
        {"*##0*%", 0, "0%"},
        {"*##0*%", 100, "100%"},
        {"*##0*%", -5, "-5%"},
        {"*##0.00*%", 33.333, "33.33%"},
        {"*##0*%;;;", 0, ""},
        {"*##0*%;;;", 45.2, "45%"},
        // Four sections: only positive values show.
        {"*###,###,##0*;;;", 1234567, "1,234,567"},
        {"*###,###,##0*;;;", 0, ""},
        {"*###,###,##0*;;;", -5, ""},
        {"*###,###,##0*;;;", 0.4, "0"}, // the section follows the value, not its rounded form
        {"*###,###,##0.00*;;;", 0.125, "0.13"},
        {"*###,###,##0.00* MB;;;", 1.5, "1.50 MB"},
        {"*###,###,##0.00* MB;;;", 0, ""},
        {"*###,###,##0* KB;;;", 2048, "2,048 KB"},
    };
    for (const auto& c : cases)
        expectDouble(c, kUs);
}

TEST(NumberFormat, PlaceholdersLiteralsAndSections) {
    const DoubleCase cases[] = {
        {"0000", 12, "0012"},
        {"#", 0, ""},
        {"#,###", 0, ""},
        {"#.##", 5, "5."},
        {"#.##", 5.1, "5.1"},
        {"0.0#", 5.1, "5.1"},
        {"0.0#", 5.125, "5.13"},
        {".00", 0.5, ".50"},
        {".00", 12.5, "12.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"0.0\" KB\"", 1.25, "1.3 KB"},
        {"\\#0", 5, "#5"},
        {"\"*\"0\"*\"", 5, "*5*"},     // quoted stars are text
        {"\\*0\\*", 5, "*5*"},         // so are escaped ones
        {"*0* #items", 3, "3 #items"}, // outside the markers "#" is text
        {"Size: 0 B", 42, "Size: 42 B"},
        {"0;(0)", -7, "(7)"},
        {"0;(0)", 0, "0"}, // two sections: zero uses the first
        {"0.00;-0.00;\"zero\"", 0, "zero"},
        {"0.00;-0.00;\"zero\"", -0.0, "zero"},
        {"0.00", -0.001, "0.00"}, // no "-0.00"
        {"0.00", -0.005859375, "-0.01"},
        {"0;;;\"n/a\"", 1, "1"},
        // Sections of plain text (the junction type column).
        {"Einhängepunkt;Verknüpfung;Symbolischer Link;", 1, "Einhängepunkt"},
        {"Einhängepunkt;Verknüpfung;Symbolischer Link;", -1, "Verknüpfung"},
        {"Einhängepunkt;Verknüpfung;Symbolischer Link;", 0, "Symbolischer Link"},
        // The empty mask: general form.
        {"", 1234.5, "1234.5"},
        {"", 0.1 + 0.2, "0.3"},
        {"", -3, "-3"},
        // Not a number.
        {"0", std::numeric_limits<double>::quiet_NaN(), ""},
        {"0", std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases)
        expectDouble(c, kUs);
    EXPECT_EQ(NumberMask("Einhängepunkt;Verknüpfung;Symbolischer Link;").formatEmpty(), "");
    EXPECT_EQ(NumberMask("0;-0;0;\"leer\"").formatEmpty(), "leer");
    EXPECT_EQ(NumberMask("0").formatEmpty(), "");
}

// Shown masks round half away from zero on the exact binary value of the double.
TEST(NumberFormat, RoundsHalfAwayFromZero) {
    const DoubleCase cases[] = {
        {"0.00", 0.125, "0.13"},   // exactly halfway: away from zero (half-even would give 0.12)
        {"0.00", -0.125, "-0.13"}, //
        {"0.00", 0.375, "0.38"},   {"0", 2.5, "3"},
        {"0", -2.5, "-3"},         {"0", 0.5, "1"},
        {"0.00", 2.675, "2.67"},                               // the double lies below 2.675
        {"0.00", 1.005, "1.00"},                               // likewise below 1.005
        {"0.00", 0.025, "0.03"},                               // and this one above 0.025
        {"0.0", 0.05, "0.1"},      {"0.000", 1.0005, "1.000"}, // 1.000499999...
    };
    for (const auto& c : cases)
        expectDouble(c, kUs);
}

TEST(NumberFormat, GermanAndWideSeparators) {
    const DoubleCase cases[] = {
        {"###,###,##0", 1234567, "1.234.567"},
        {"###,##0.00", 1234.5, "1.234,50"},
        {"*##0.00*%", 12.345, "12,35%"}, // 12.3450000000000006...
        {"", 2.5, "2,5"},
    };
    for (const auto& c : cases)
        expectDouble(c, kGerman);
    const NumberSeparators narrowBlank{"\u202f", ","};
    EXPECT_EQ(formatNumber(std::int64_t{1234567}, "###,###,##0", narrowBlank), "1\u202f234\u202f567");
}

TEST(NumberFormat, WholeNumbersAreExactBeyondDoublePrecision) {
    struct Case {
        std::int64_t value;
        const char* mask;
        const char* expected;
    };
    const Case cases[] = {
        {9007199254740993, "###,###,##0", "9,007,199,254,740,993"}, // 2^53 + 1
        {std::numeric_limits<std::int64_t>::max(), "###,###,##0", "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "###,###,##0", "-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::int64_t>::min(), "0;(0)", "(9223372036854775808)"},
        {12, "###,##0.00", "12.00"},
        {0, "*###,###,##0*;;;", ""},
        {-1, "*###,###,##0*;;;", ""},
        {7, "", "7"},
        {-7, "", "-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatNumber(c.value, c.mask, kUs), c.expected);
        EXPECT_EQ(NumberMask(c.mask).format(c.value, kUs), c.expected);
    }
    EXPECT_EQ(formatNumber(std::numeric_limits<std::uint64_t>::max(), "#,##0", kUs),
              "18,446,744,073,709,551,615");
    EXPECT_EQ(formatNumber(42, "0", kUs), "42"); // plain int
    // A whole double above 2^64 still shows all its digits.
    EXPECT_EQ(formatNumber(1e20, "###,##0", kUs), "100,000,000,000,000,000,000");
}

TEST(NumberFormat, BinaryFractionsAreExact) {
    const NumberMask twoDecimals("###,##0.00");
    struct Case {
        std::int64_t value;
        int shift;
        const char* expected;
    };
    const Case cases[] = {
        {5LL << 40, 30, "5,120.00"},
        {1000LL << 20, 30, "0.98"},
        {1536LL << 10, 20, "1.50"},
        {128, 10, "0.13"}, // 0.125: halfway, away from zero
        {-128, 10, "-0.13"},
        {5, 10, "0.00"},  // 0.0048828125
        {-5, 10, "0.00"}, // rounds to zero: no minus sign
        {std::numeric_limits<std::int64_t>::max(), 40, "8,388,608.00"},
        {std::numeric_limits<std::int64_t>::min(), 40, "-8,388,608.00"},
        {(1LL << 53) + 1, 0, "9,007,199,254,740,993.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(twoDecimals.formatBinaryFraction(c.value, c.shift, kUs), c.expected);
    }
    // The exact path and the double path agree where the double is exact.
    for (std::int64_t v = 0; v < 4096; v += 7)
        EXPECT_EQ(twoDecimals.formatBinaryFraction(v, 10, kUs),
                  twoDecimals.format(std::ldexp(double(v), -10), kUs))
            << v;
    EXPECT_EQ(NumberMask("*##0*;;;").formatBinaryFraction(0, 10, kUs), "");
}

TEST(NumberFormat, RoundHalfEvenToHundredths) {
    struct Case {
        double in;
        double out;
    };
    const Case cases[] = {
        {0.125, 0.12},
        {0.375, 0.38},
        {0.625, 0.62},
        {-0.125, -0.12},
        {1.125, 1.12},
        {2.5, 2.5},
        {1234.5678, 1234.57},
        {0.005, 0.01}, // the double lies above 0.005 although 0.005 *
                       // 100 rounds to exactly 0.5
        {0.015, 0.01}, // the double lies below 0.015 although 0.015 * 100 rounds to exactly 1.5
        {0.025, 0.03},
        {0.045, 0.04},
        {2.675, 2.67},
        {33.3333333, 33.33},
        {66.6666666, 66.67},
        {1e300, 1e300},
        {0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven2(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(roundHalfEven2(std::numeric_limits<double>::quiet_NaN())));
    // Sizes in KB of byte counts: every exact half goes to the even hundredth.
    EXPECT_EQ(roundHalfEven2(128 / 1024.0), 0.12);
    EXPECT_EQ(roundHalfEven2(384 / 1024.0), 0.38);
}

TEST(NumberFormat, LocaleFacts) {
    EXPECT_EQ(separatorsFromLocaleFacts("", ".").grouping, ","); // C locale has no grouping symbol
    EXPECT_EQ(separatorsFromLocaleFacts(".", ",").decimal, ",");
    EXPECT_EQ(separatorsFromLocaleFacts("\xa0", ",").grouping, "\u00a0"); // Latin-1 locale byte
    EXPECT_EQ(separatorsFromLocaleFacts("\u202f", ",").grouping, "\u202f");
    NumberSeparators here = localeSeparators();
    EXPECT_FALSE(here.grouping.empty());
    EXPECT_FALSE(here.decimal.empty());
}

} // namespace
