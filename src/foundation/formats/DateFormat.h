#pragma once
// Local calendar dates of file times and their texts in VB-style patterns ("dd/MM/yyyy hh:nn:ss").
//
// Pattern rules (the VB date tokens; letters in either case):
// - "d"/"dd" day, "ddd"/"dddd" the day's short and full name, "ddddd" the locale's short date,
//   "dddddd" the long date of the program's language; "w" weekday (1 Sunday to 7 Saturday), "ww"
//   week of the year (weeks start on Sunday, week 1 holds 1 January); "m"/"mm" month,
//   "mmm"/"mmmm" the month's short and full name; "q" quarter; "y" day of the year, "yy"/"yyyy"
//   year; "h"/"hh" hour, "n"/"nn" minute, "s"/"ss" second; "ttttt" the locale's time; "c" the
//   short date and the time (only the date at midnight). The doubled forms pad to two digits.
// - Names of months and days are texts of the program's language (the catalogues).
// - "m"/"mm" right after an hour ("hh:mm") means minutes; "n"/"nn" is always minutes.
// - "AM/PM", "am/pm", "A/P", "a/p" show the 12-hour clock with that marker, in the case written;
//   "AMPM" with the locale's markers. Any of them makes "h"/"hh" count 12 hours.
// - A whole pattern naming a VB format ("General Date", "Long Date", "Medium Date", "Short Date",
//   "Long Time", "Medium Time", "Short Time") shows that format.
// - "/" shows the date separator and ":" the time separator passed in.
// - "\x" shows x, "..." shows the quoted text; any other character shows as it stands.
// - "*" marks out the pattern as in number masks and is never shown; ";" ends the pattern (the
//   grid's four-section form "*dd/MM/yyyy hh:nn:ss *;;;"): a date uses the first section, an empty
//   date the fourth as text, else "".
#include "foundation/files/EntryInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

// A date and time of day in local time, whole seconds. empty: no date (a file system that keeps no
// birth time); it shows as the empty text and sorts before every date.
struct DateTimeValue {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool empty = true;
    bool operator==(const DateTimeValue&) const = default;
};

struct DateSeparators {
    std::string date = "/";
    std::string time = ":";
};

// The user's locale (LC_ALL / LC_TIME / LANG) read without changing the process locale: the
// separators of its date and time formats; "/" and ":" where it has none of one character or
// two (e.g. "%Y年%m月%d日").
DateSeparators localeDateSeparators();

// The rule localeDateSeparators applies to the locale's strftime formats (D_FMT and T_FMT).
DateSeparators dateSeparatorsFromFormats(std::string_view dateFormat, std::string_view timeFormat);

// Program-wide date separators, set once at start-up (before any thread runs); until then "/", ":".
void setProgramDateSeparators(const DateSeparators& separators);
const DateSeparators& programDateSeparators();

// The locale's parts of the named date tokens: the markers of "AMPM", the short date of "ddddd"
// and the time of "ttttt" (both as patterns of the rules above).
struct LocaleDateFormats {
    std::string am = "AM";
    std::string pm = "PM";
    std::string shortDate = "dd/mm/yyyy";
    std::string longTime = "hh:nn:ss";
};

// The user's locale (LC_TIME) read without changing the process locale.
LocaleDateFormats localeDateFormats();

// The locale's strftime formats (D_FMT, T_FMT) and markers (AM_STR, PM_STR) as LocaleDateFormats;
// an empty format keeps the default.
LocaleDateFormats dateFormatsFromLocale(std::string_view dateFormat, std::string_view timeFormat,
                                        std::string_view am, std::string_view pm);

// A strftime format as a date pattern: its conversions as tokens, everything else escaped.
std::string datePatternFromStrftime(std::string_view format);

// Program-wide, set once at start-up (before any thread runs); until then the defaults.
void setProgramDateFormats(const LocaleDateFormats& formats);
const LocaleDateFormats& programDateFormats();

// What went wrong when a time gave no date.
struct DateFault {
    int number = 0;          // errno-style code
    std::string description; // its text
    int step = 0;            // 1: conversion to local time, 2: the date lies outside years 100 to 9999
    std::string fields;      // the calendar fields reached: "Y", year, "M", month, "D", day, "H", ...
};

// 9 February 2070, 20:59:59: what a time that gives no valid date shows.
DateTimeValue invalidDateSubstitute();
// The same date as seconds since the epoch, in local time: what such a time sorts by.
std::int64_t invalidDateSubstituteSeconds();

namespace date_detail {
// Days from 1 January 1970 to a day of the Gregorian calendar.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
// Times from the first to before the second give a date of the years 100 to 9999 in every time
// zone: no zone lies a day away from UTC.
inline constexpr std::int64_t kSurelyDatedFrom = daysFromCivil(100, 1, 2) * 86400;
inline constexpr std::int64_t kSurelyDatedBefore = daysFromCivil(9999, 12, 30) * 86400;
bool givesValidDateNearTheEnds(const FileTime& time);
} // namespace date_detail

// Whether the time gives a valid date (a time the file system does not keep does: it shows the
// empty date). Two comparisons for a time more than a day inside the range; only times nearer its
// ends or beyond them ask the calendar, so a walk can check every entry.
inline bool givesValidDate(const FileTime& time) {
    return !time.valid ||
           (time.seconds >= date_detail::kSurelyDatedFrom &&
            time.seconds < date_detail::kSurelyDatedBefore) ||
           date_detail::givesValidDateNearTheEnds(time);
}

// The time as a local date, milliseconds dropped. A time the file system does not keep gives the
// empty date; a time that gives no valid date (outside years 100 to 9999 or beyond the calendar)
// gives invalidDateSubstitute() and, when fault is given, the reason.
DateTimeValue toLocalDateTime(const FileTime& time, DateFault* fault = nullptr);

// The date as the pattern shows it. At most 256 bytes (a longer text is cut, never inside a
// character); named parts inside named parts are expanded at most three deep and 16 times in all,
// so a catalogue or locale pattern that names itself cannot make the text or its cost explode.
std::string formatDate(const DateTimeValue& value, std::string_view pattern,
                       const DateSeparators& separators);
