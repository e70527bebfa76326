#pragma once
// Local calendar dates of file times and their texts in VB-style patterns ("dd/MM/yyyy hh:nn:ss").
//
// Pattern rules (letters in either case):
// - "d"/"dd" day, "m"/"mm" month, "yy"/"yyyy" year, "h"/"hh" hour (0-23), "n"/"nn" minute,
//   "s"/"ss" second; the doubled form pads to two digits, "yyyy" to four.
// - "m"/"mm" after an hour ("hh:mm") means minutes, as users of such patterns expect; "n"/"nn" is
//   always minutes.
// - "/" shows the date separator and ":" the time separator passed in.
// - "\x" shows x, "..." shows the quoted text; any other character shows as it stands.
// - "*" marks out the pattern as in number masks and is never shown; ";" ends the pattern (the
//   grid's four-section form "*dd/MM/yyyy hh:nn:ss *;;;"): a date uses the first section, an empty
//   date the fourth as text, else "".
// Names of months and days ("mmm", "dddd") are not supported: no pattern of the program uses them.
#include "foundation/EntryInfo.h"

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

// What went wrong when a time gave no date.
struct DateFault {
    int number = 0;          // errno-style code
    std::string description; // its text
    int step = 0;            // 1: conversion to local time, 2: the date lies outside years 100 to 9999
    std::string fields;      // the calendar fields reached: "Y", year, "M", month, "D", day, "H", ...
};

// 9 February 2070, 20:59:59: what a time that gives no valid date shows.
DateTimeValue invalidDateSubstitute();

// The time as a local date, milliseconds dropped. A time the file system does not keep gives the
// empty date; a time that gives no valid date (outside years 100 to 9999 or beyond the calendar)
// gives invalidDateSubstitute() and, when fault is given, the reason.
DateTimeValue toLocalDateTime(const FileTime& time, DateFault* fault = nullptr);

std::string formatDate(const DateTimeValue& value, std::string_view pattern,
                       const DateSeparators& separators);

// A number that sorts dates in time order (yyyyMMddhhnnss); the empty date gives the smallest.
std::int64_t dateSortKey(const DateTimeValue& value);
