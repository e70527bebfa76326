/*
 * Tests the number parsing behind numeric settings. settingWholeNumber takes a decimal text with
 * optional surrounding blanks, sign, fraction and exponent and rounds it half to even into a
 * 64-bit integer. parseSettingNumber gives the double, and it goes to infinity or zero by the
 * combined size of digits and exponent. readSettingNumber reads a setting into a range, returning
 * the default and logging the key to debug.log when the text is malformed or out of range, but not
 * when the key is missing.
 */
#include "foundation/settings/SettingNumbers.h"

#include "foundation/settings/Settings.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace {

TEST(SettingNumbers, NumericTextsRoundAsTheIntegerConversionDoes) {
    // An empty value means the text is not a whole number within int64. "9223372036854775807"
    // becomes 2^63 as a double, one past the int64 maximum, and is refused. -2^63 is exactly the
    // minimum and is kept.
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        // Halves go to the even neighbour, everything else to the nearest whole number.
        {"0.4", 0},
        {"9.4", 9},
        {"2.5", 2},
        {"3.5", 4},
        {"0.6", 1},
        {"-2.5", -2},
        {"4387.5", 4388},
        {".5", 0},
        {"1.", 1},
        {" 12 ", 12},
        {"\t7\t", 7},
        {"+7", 7},
        {"-0", 0},
        {"1e3", 1000},
        {"2.5E-1", 0},
        {"1e-400", 0},
        {"9223372036854775807", std::nullopt}, // rounds up to 2^63: outside the range
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        // Not numbers.
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1,5", std::nullopt},
        {"0x1", std::nullopt},
        {"1e", std::nullopt},
        {"1e400", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"12x", std::nullopt},
        {"1 2", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingWholeNumber(c.text), c.value) << '"' << c.text << '"';

    // Beyond the double range, the digits and the exponent together tell too large from too
    // small: a long mantissa may outweigh its exponent's sign.
    const std::string zeros(400, '0');
    // "1" plus 400 zeros with e-10 is 10^390, which is still infinity despite the negative
    // exponent. "0." plus 400 zeros, "1", e100 is 10^-401 × 10^100 = 10^-301.
    const struct {
        std::string text;
        double value;
    } beyond[] = {
        {"1" + zeros + "e-10", std::numeric_limits<double>::infinity()},
        {"-1" + zeros + "e-10", -std::numeric_limits<double>::infinity()},
        {"0." + zeros + "1e+10", 0.0},
        {"0." + zeros + "1e100", 1e-301},
        {"1" + zeros + "e-100", 1e300},
        {"1e99999999999999999999999", std::numeric_limits<double>::infinity()},
        {"1e-99999999999999999999999", 0.0},
    };
    for (const auto& c : beyond)
        EXPECT_EQ(parseSettingNumber(c.text), c.value) << c.text.substr(0, 20) << "..." << c.text.size();
}

TEST(SettingNumbers, ReaderTakesTheDefaultForMissingMalformedAndOutOfRangeValues) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    // With no settings file at all the default is returned.
    EXPECT_EQ(readSettingNumber("Optionen", "Flag", 7, 0, 255, ini), 7) << "no file";
    EXPECT_FALSE(std::filesystem::exists(data.path("debug.log"))) << "a missing key is not logged";

    const struct {
        const char* value;
        std::int64_t read;
        bool logged;
    } cases[] = {
        {"0", 0, false},   {"0.4", 0, false},  {"2.5", 2, false}, {"255.4", 255, false},
        {" 1 ", 1, false}, {"255.6", 7, true}, {"-1", 7, true},   {"300", 7, true},
        {"", 7, true},     {"nein", 7, true},  {"0x0", 7, true},  {"1,0", 7, true},
    };
    for (const auto& c : cases) {
        // The log is removed before each case, so the check afterwards sees only that read's
        // entry.
        std::filesystem::remove(data.path("debug.log"));
        ASSERT_TRUE(writeSetting("Optionen", "Flag", c.value, ini));
        EXPECT_EQ(readSettingNumber("Optionen", "Flag", 7, 0, 255, ini), c.read) << c.value;
        const std::string log = data.read("debug.log");
        EXPECT_EQ(log.find("Flag") != std::string::npos, c.logged) << c.value << ": " << log;
    }
    ASSERT_TRUE(writeSetting("Form", "Width", "99999999999", ini));
    // readSettingInt gives the default for a number that does not fit 32 bits.
    EXPECT_EQ(readSettingInt("Form", "Width", 781, ini), 781) << "beyond 32 bits";
}

} // namespace
