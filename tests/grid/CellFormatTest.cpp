/*
 * Checks CellFormat, which turns a cell value into text from a format string whose sections are
 * split by ';' and whose mask sits between '*' marks, with number and date separators passed per
 * call. Quoted or escaped ';' and '*' in a date pattern stay literal.
 */
#include "grid/CellFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(CellFormat, GridFormatsOfTheViews) {
    const NumberSeparators en{",", "."};
    const NumberSeparators de{".", ","};
    const DateSeparators ds{"/", ":"};
    // The sections read as positive;negative;zero, as the cases below trace: 1 takes the first
    // text, -1 the second and 0 the third.
    const std::string junctionTypes = "Einhängepunkt;Verknüpfung;Symbolischer Link;";
    struct Case {
        const char* format;
        CellValue value;
        NumberSeparators seps;
        const char* expected;
    };
    // The same mask gives ',' or '.' groups by the separators passed, and its empty zero section
    // makes 0 and an empty value show nothing.
    const Case cases[] = {
        {"*###,###,##0*;;;", CellValue(std::int64_t{1234567}), en, "1,234,567"},
        {"*###,###,##0*;;;", CellValue(std::int64_t{1234567}), de, "1.234.567"},
        {"*###,###,##0*;;;", CellValue(std::int64_t{0}), en, ""}, // a 0-byte file shows nothing
        {"*###,###,##0*;;;", CellValue(), en, ""},
        {"*###,###,##0.00* MB;;;", CellValue(1.5), en, "1.50 MB"},
        {"*##0*%", CellValue(33.33), en, "33%"},
        {"*##0.00*%", CellValue(0.0), en, "0.00%"},
        {junctionTypes.c_str(), CellValue(1), en, "Einhängepunkt"},
        {junctionTypes.c_str(), CellValue(0), en, "Symbolischer Link"},
        {junctionTypes.c_str(), CellValue(-1), en, "Verknüpfung"},
        {"", CellValue(std::int64_t{3}), en, "3"},
        {"", CellValue("text"), en, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(CellFormat(c.format).format(c.value, c.seps, ds), c.expected);
    }
}

TEST(CellFormat, DatesUseTheMarkedPatternAndShowNothingWithoutATime) {
    // Pinned to UTC so the clock time shown does not depend on the machine's zone.
    setenv("TZ", "UTC", 1);
    tzset();
    CellFormat f("*dd/MM/yyyy hh:nn:ss *;;;");
    // 365 days plus 3661 seconds, that is one hour, one minute and one second.
    FileTime t{86400 * 365 + 3661, 0, true}; // 1971-01-01 01:01:01 UTC
    EXPECT_EQ(f.format(CellValue(t), {}, {"/", ":"}), "01/01/1971 01:01:01 ");
    EXPECT_EQ(f.format(CellValue(t), {}, {".", ":"}), "01.01.1971 01:01:01 ");
    EXPECT_EQ(f.format(CellValue(FileTime{}), {}, {"/", ":"}), "");

    // A user's date pattern may quote or escape the characters that mark out the sections.
    const struct {
        const char* pattern;
        const char* expected;
    } quoted[] = {
        {"dd\";\" mm", "01; 01"},
        {"yyyy\"*\"dd", "1971*01"},
        {"dd\\;mm", "01;01"},
        {"dd\\*mm", "01*01"},
    };
    for (const auto& q : quoted) {
        SCOPED_TRACE(q.pattern);
        EXPECT_EQ(CellFormat("*" + std::string(q.pattern) + " *;;;").format(CellValue(t), {}, {"/", ":"}),
                  std::string(q.expected) + " ");
    }
}

} // namespace
