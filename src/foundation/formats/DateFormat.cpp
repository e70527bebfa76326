#include "foundation/formats/DateFormat.h"

#include "foundation/settings/Translation.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <utility>

static_assert(sizeof(std::time_t) == 8, "file times need a 64-bit time_t");
// 2 January 100 and 30 December 9999, 00:00 UTC, as Python's datetime counts them.
static_assert(date_detail::kSurelyDatedFrom == -59011372800 &&
              date_detail::kSurelyDatedBefore == 253402128000);

namespace {

// The program's date settings, one per program: set once at start-up on the main thread before any
// other thread runs, then only read, from any thread.
struct ProgramDates {
    DateSeparators separators;
    LocaleDateFormats formats;
};
ProgramDates g_dates;

// A text of the user's time locale (LC_TIME), "" when it has none.
using LocaleText = std::function<std::string(nl_item)>;

// What read makes of the user's time locale, read without changing the process locale; the
// default value when there is no such locale.
template <class T> T fromTimeLocale(const std::function<T(const LocaleText&)>& read) {
    locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return T{};
    T value = read([loc](nl_item item) {
        const char* t = ::nl_langinfo_l(item, loc);
        return std::string(t ? t : "");
    });
    ::freelocale(loc);
    return value;
}

// The longest text of a date in bytes; formatting stops there and the text is cut to it.
constexpr std::size_t kMaxDateText = 256;

// The text cut to kMaxDateText bytes, never inside a UTF-8 sequence.
std::string cutDateText(std::string text) {
    if (text.size() <= kMaxDateText) return text;
    std::size_t end = kMaxDateText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

void appendNumber(std::string& out, long long value, int width) {
    char buf[24];
    int len = 0;
    bool negative = value < 0;
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        buf[len++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (len < width)
        buf[len++] = '0';
    if (negative) out += '-';
    while (len > 0)
        out += buf[--len];
}

// Appends the literal at i: a quoted text (to its closing quote or end), an escaped character, or
// the character itself; "*" shows nothing. Returns the index of the literal's last character.
std::size_t appendLiteral(std::string& out, std::string_view p, std::size_t i, std::size_t end) {
    const char c = p[i];
    if (c == '"') {
        std::size_t close = p.find('"', i + 1);
        if (close == std::string_view::npos || close > end) close = end;
        out.append(p.substr(i + 1, close - i - 1));
        return close;
    }
    if (c == '\\') {
        if (i + 1 < end) out += p[++i];
    } else if (c != '*') {
        out += c;
    }
    return i;
}

// Appends the pattern's text between begin and end with quotes and escapes resolved, "*" dropped.
void appendText(std::string& out, std::string_view p, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
        i = appendLiteral(out, p, i, end);
}

// Where each ";"-separated section starts; starts[k] == npos when there are fewer sections.
void sectionBounds(std::string_view p, std::size_t (&starts)[4], std::size_t (&ends)[4]) {
    for (int k = 0; k < 4; ++k)
        starts[k] = ends[k] = std::string_view::npos;
    int count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < p.size() && count < 4; ++i) {
        char c = p[i];
        if (c == '"') {
            std::size_t close = p.find('"', i + 1);
            i = close == std::string_view::npos ? p.size() : close;
        } else if (c == '\\') {
            ++i;
        } else if (c == ';') {
            starts[count] = start;
            ends[count++] = i;
            start = i + 1;
        }
    }
    if (count < 4) {
        starts[count] = start;
        ends[count] = p.size();
    }
}

// Past the flags, width and modifier of a strftime conversion that starts at i (after its "%");
// unpadded, when given, tells whether the "-" flag was among them.
std::size_t skipConversionFlags(std::string_view fmt, std::size_t i, bool* unpadded = nullptr) {
    while (i < fmt.size() && std::strchr("-_0^#", fmt[i]) != nullptr && fmt[i] != '\0') {
        if (unpadded && fmt[i] == '-') *unpadded = true;
        ++i;
    }
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
        ++i;
    if (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O')) ++i;
    return i;
}

std::size_t runLength(std::string_view p, std::size_t i, std::size_t end, char lower) {
    std::size_t j = i;
    while (j < end && lowerAscii(p[j]) == lower)
        ++j;
    return j - i;
}

// The separator after the first conversion of a strftime format, or fallback.
std::string separatorOf(std::string_view fmt, const char* fallback) {
    std::size_t i = fmt.find('%');
    if (i == std::string_view::npos) return fallback;
    std::size_t j = skipConversionFlags(fmt, i + 1);
    if (j >= fmt.size()) return fallback;
    switch (fmt[j]) { // conversions that stand for a whole date or time
    case 'D':
        return "/";
    case 'F':
        return "-";
    case 'T':
    case 'R':
    case 'r':
        return ":";
    default:
        break;
    }
    ++j;
    std::size_t next = fmt.find('%', j);
    std::string_view sep = fmt.substr(j, next == std::string_view::npos ? std::string_view::npos : next - j);
    if (sep.empty() || sep.size() > 2) return fallback;
    for (char c : sep) {
        auto u = static_cast<unsigned char>(c);
        bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (u < 0x20 || u >= 0x7f || alnum) return fallback;
    }
    return std::string(sep);
}

std::string faultFields(long long y, int mo, int d, int h, int mi, int s) {
    std::string f;
    f += 'Y';
    appendNumber(f, y, 0);
    f += 'M';
    appendNumber(f, mo, 0);
    f += 'D';
    appendNumber(f, d, 0);
    f += 'H';
    appendNumber(f, h, 0);
    f += 'M';
    appendNumber(f, mi, 0);
    f += 'S';
    appendNumber(f, s, 0);
    return f;
}

} // namespace

DateSeparators dateSeparatorsFromFormats(std::string_view dateFormat, std::string_view timeFormat) {
    return DateSeparators{separatorOf(dateFormat, "/"), separatorOf(timeFormat, ":")};
}

DateSeparators localeDateSeparators() {
    return fromTimeLocale<DateSeparators>(
        [](const LocaleText& text) { return dateSeparatorsFromFormats(text(D_FMT), text(T_FMT)); });
}

void setProgramDateSeparators(const DateSeparators& separators) {
    g_dates.separators = separators;
}

const DateSeparators& programDateSeparators() {
    return g_dates.separators;
}

DateTimeValue invalidDateSubstitute() {
    return DateTimeValue{2070, 2, 9, 20, 59, 59, false};
}

std::int64_t invalidDateSubstituteSeconds() {
    const DateTimeValue d = invalidDateSubstitute();
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

bool date_detail::givesValidDateNearTheEnds(const FileTime& time) {
    DateFault fault;
    toLocalDateTime(time, &fault);
    return fault.step == 0;
}

DateTimeValue toLocalDateTime(const FileTime& time, DateFault* fault) {
    if (!time.valid) return {};
    std::time_t seconds = static_cast<std::time_t>(time.seconds);
    std::tm tm{};
    errno = 0;
    if (::localtime_r(&seconds, &tm) == nullptr) {
        if (fault) {
            fault->number = errno != 0 ? errno : EOVERFLOW;
            fault->description = std::strerror(fault->number);
            fault->step = 1;
            fault->fields = faultFields(0, 0, 0, 0, 0, 0);
        }
        return invalidDateSubstitute();
    }
    long long year = static_cast<long long>(tm.tm_year) + 1900;
    if (year < 100 || year > 9999) {
        if (fault) {
            fault->number = ERANGE;
            fault->description = std::strerror(ERANGE);
            fault->step = 2;
            fault->fields = faultFields(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        }
        return invalidDateSubstitute();
    }
    return DateTimeValue{
        static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, false};
}

namespace {

// Text numbers of the names: full months, short months, full days, short days (Sunday first).
constexpr int kMonthNames = 4301;
constexpr int kMonthShortNames = 4313;
constexpr int kDayNames = 4325;
constexpr int kDayShortNames = 4332;
constexpr int kLongDatePattern = 4339;

constexpr const char* kMonthNamesDe[12] = {"Januar",    "Februar", "März",     "April",
                                           "Mai",       "Juni",    "Juli",     "August",
                                           "September", "Oktober", "November", "Dezember"};
constexpr const char* kMonthShortNamesDe[12] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                                "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
constexpr const char* kDayNamesDe[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                        "Donnerstag", "Freitag", "Samstag"};
constexpr const char* kDayShortNamesDe[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

// Index 0 to 11 of a month number, also for a month outside 1 to 12.
int monthIndex(int m) {
    return ((m - 1) % 12 + 12) % 12;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// 0 Sunday to 6 Saturday (proleptic Gregorian calendar).
int weekday(int y, int m, int d) {
    static constexpr int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) --y;
    int w = (y + y / 4 - y / 100 + y / 400 + t[monthIndex(m)] + d) % 7;
    return w < 0 ? w + 7 : w;
}

int dayOfYear(int y, int m, int d) {
    static constexpr int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return before[monthIndex(m)] + d + (m > 2 && leapYear(y) ? 1 : 0);
}

bool monthInRange(const DateTimeValue& v) {
    return v.month >= 1 && v.month <= 12;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// "AM/PM", "AMPM" or "A/P" in any case at i: its length, else 0.
std::size_t markerLength(std::string_view p, std::size_t i, std::size_t end) {
    auto at = [&](std::string_view what) {
        return i + what.size() <= end && equalsNoCase(p.substr(i, what.size()), what);
    };
    if (at("am/pm")) return 5;
    if (at("ampm")) return 4;
    if (at("a/p")) return 3;
    return 0;
}

// True when the section has a marker outside quotes and escapes: its hours count 12.
bool hasMarker(std::string_view p, std::size_t end) {
    for (std::size_t i = 0; i < end; ++i) {
        char c = p[i];
        if (c == '"') {
            std::size_t close = p.find('"', i + 1);
            i = close == std::string_view::npos ? end : close;
        } else if (c == '\\') {
            ++i;
        } else if (markerLength(p, i, end) != 0) {
            return true;
        }
    }
    return false;
}

// The letter in the case of the pattern's letter at that place.
char inCaseOf(char letter, char patternLetter) {
    bool upper = patternLetter >= 'A' && patternLetter <= 'Z';
    char lower = lowerAscii(letter);
    return upper ? static_cast<char>(lower - 32) : lower;
}

// The pattern a whole section names ("Long Date", ...), or nullopt.
std::optional<std::string_view> namedFormat(std::string_view section) {
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"general date", "c"},   {"long date", "dddddd"}, {"medium date", "dd-mmm-yy"},
        {"short date", "ddddd"}, {"long time", "ttttt"},  {"medium time", "hh:nn AMPM"},
        {"short time", "hh:nn"},
    };
    std::string_view name = section;
    while (!name.empty() && (name.front() == ' ' || name.front() == '*'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '*'))
        name.remove_suffix(1);
    for (const auto& [n, pattern] : names)
        if (equalsNoCase(name, n)) return pattern;
    return std::nullopt;
}

// A catalogue or locale pattern may name itself ("dddddd" in the long date's own text), as often
// as it likes: named parts are expanded at most kMaxNamedDepth deep and kMaxNamedParts times in one
// date, and a date's text stops growing at kMaxDateText bytes, so neither the text nor the time to
// make it can grow with the pattern's powers.
constexpr int kMaxNamedDepth = 3;
constexpr int kMaxNamedParts = 16;

// The named parts one date may still expand.
struct NamedParts {
    int left = kMaxNamedParts;
    // True (and one part used) when a named part at this depth may be expanded; its pattern is
    // looked up only then.
    bool take(int depth) {
        if (depth >= kMaxNamedDepth || left <= 0) return false;
        --left;
        return true;
    }
};

void appendSection(std::string& out, const DateTimeValue& value, std::string_view pattern, std::size_t end,
                   const DateSeparators& separators, int depth, NamedParts& named);

// A named token's pattern, formatted as a whole (its own markers, its own hours).
void appendPattern(std::string& out, const DateTimeValue& value, std::string_view pattern,
                   const DateSeparators& separators, int depth, NamedParts& named) {
    appendSection(out, value, pattern, pattern.size(), separators, depth + 1, named);
}

void appendSection(std::string& out, const DateTimeValue& value, std::string_view pattern, std::size_t end,
                   const DateSeparators& separators, int depth, NamedParts& named) {
    const LocaleDateFormats& locale = g_dates.formats;
    const bool twelveHours = hasMarker(pattern, end);
    bool afterHour = false; // the last field shown was the hour: "m" means minutes
    for (std::size_t i = 0; i < end && out.size() < kMaxDateText;) {
        const char c = pattern[i];
        const char lc = lowerAscii(c);
        const std::size_t run = runLength(pattern, i, end, lc);
        bool field = true; // a date or time field (not literal text)
        switch (lc) {
        case 'd':
            if (run <= 2) {
                appendNumber(out, value.day, static_cast<int>(run));
            } else if (run <= 4) {
                const int w = weekday(value.year, value.month, value.day);
                out += run == 3 ? TL(kDayShortNames + w, kDayShortNamesDe[w])
                                : TL(kDayNames + w, kDayNamesDe[w]);
            } else if (run == 5) {
                if (named.take(depth)) appendPattern(out, value, locale.shortDate, separators, depth, named);
            } else if (named.take(depth)) {
                appendPattern(out, value, TL(kLongDatePattern, "dddd, d. mmmm yyyy"), separators, depth,
                              named);
            }
            i += std::min<std::size_t>(run, 6);
            break;
        case 'm':
            if (run <= 2) {
                appendNumber(out, afterHour ? value.minute : value.month, static_cast<int>(run));
            } else if (monthInRange(value)) {
                const int m = value.month - 1;
                out += run == 3 ? TL(kMonthShortNames + m, kMonthShortNamesDe[m])
                                : TL(kMonthNames + m, kMonthNamesDe[m]);
            }
            i += std::min<std::size_t>(run, 4);
            break;
        case 'y':
            if (run >= 4) {
                appendNumber(out, value.year, 4);
                i += 4;
            } else if (run >= 2) {
                appendNumber(out, value.year % 100, 2);
                i += 2;
            } else {
                appendNumber(out, dayOfYear(value.year, value.month, value.day), 0);
                ++i;
            }
            break;
        case 'w':
            if (run >= 2) {
                const int jan1 = weekday(value.year, 1, 1);
                appendNumber(out, (dayOfYear(value.year, value.month, value.day) - 1 + jan1) / 7 + 1, 0);
                i += 2;
            } else {
                appendNumber(out, weekday(value.year, value.month, value.day) + 1, 0);
                ++i;
            }
            break;
        case 'q':
            appendNumber(out, (value.month + 2) / 3, 0);
            ++i;
            break;
        case 'h': {
            int hour = value.hour;
            if (twelveHours) hour = hour % 12 == 0 ? 12 : hour % 12;
            appendNumber(out, hour, run >= 2 ? 2 : 1);
            i += run >= 2 ? 2 : 1;
            break;
        }
        case 'n':
        case 's':
            appendNumber(out, lc == 'n' ? value.minute : value.second, run >= 2 ? 2 : 1);
            i += run >= 2 ? 2 : 1;
            break;
        case 't':
            if (run < 5) {
                field = false;
                break;
            }
            if (named.take(depth)) appendPattern(out, value, locale.longTime, separators, depth, named);
            i += 5;
            break;
        case 'c': {
            const bool midnight = value.hour == 0 && value.minute == 0 && value.second == 0;
            const bool dateZero = value.year == 1899 && value.month == 12 && value.day == 30;
            if (!dateZero && named.take(depth))
                appendPattern(out, value, locale.shortDate, separators, depth, named);
            if (!dateZero && !midnight) out += ' ';
            if ((!midnight || dateZero) && named.take(depth))
                appendPattern(out, value, locale.longTime, separators, depth, named);
            ++i;
            break;
        }
        case 'a':
            if (std::size_t len = markerLength(pattern, i, end)) {
                const bool pm = value.hour >= 12;
                if (len == 4) {
                    out += pm ? locale.pm : locale.am;
                } else if (len == 5) {
                    const std::size_t at = pm ? i + 3 : i; // "AM" or "PM" of the pattern
                    out += inCaseOf(pm ? 'p' : 'a', pattern[at]);
                    out += inCaseOf('m', pattern[at + 1]);
                } else {
                    out += inCaseOf(pm ? 'p' : 'a', pattern[pm ? i + 2 : i]);
                }
                i += len;
                break;
            }
            field = false;
            break;
        default:
            field = false;
            break;
        }
        if (field) {
            afterHour = lc == 'h';
            continue;
        }
        if (c == '/')
            out += separators.date;
        else if (c == ':')
            out += separators.time;
        else
            i = appendLiteral(out, pattern, i, end);
        ++i;
    }
}

// One strftime conversion as a date pattern; unpadded asks for the short form of a number.
std::string_view patternOfConversion(char conversion, bool unpadded) {
    switch (conversion) {
    case 'd':
        return unpadded ? "d" : "dd";
    case 'e':
        return "d";
    case 'm':
        return unpadded ? "m" : "mm";
    case 'Y':
    case 'G':
        return "yyyy";
    case 'y':
    case 'g':
        return "yy";
    case 'H':
    case 'I':
        return unpadded ? "h" : "hh";
    case 'k':
    case 'l':
        return "h";
    case 'M':
        return unpadded ? "n" : "nn";
    case 'S':
        return unpadded ? "s" : "ss";
    case 'p':
    case 'P':
        return "AMPM";
    case 'b':
    case 'h':
        return "mmm";
    case 'B':
        return "mmmm";
    case 'a':
        return "ddd";
    case 'A':
        return "dddd";
    case 'T':
        return "hh\\:nn\\:ss";
    case 'R':
        return "hh\\:nn";
    case 'r':
        return "hh\\:nn\\:ss AMPM";
    case 'D':
        return "mm\\/dd\\/yy";
    case 'F':
        return "yyyy\\-mm\\-dd";
    case 'j':
        return "y";
    default:
        return "";
    }
}

} // namespace

std::string datePatternFromStrftime(std::string_view format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += '\\';
            out += c;
            continue;
        }
        if (++i >= format.size()) break;
        bool unpadded = false;
        i = skipConversionFlags(format, i, &unpadded);
        if (i >= format.size()) break;
        switch (format[i]) {
        case '%':
            out += "\\%";
            break;
        case 'n':
            out += ' ';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += patternOfConversion(format[i], unpadded);
            break;
        }
    }
    return out;
}

LocaleDateFormats dateFormatsFromLocale(std::string_view dateFormat, std::string_view timeFormat,
                                        std::string_view am, std::string_view pm) {
    LocaleDateFormats f;
    if (!dateFormat.empty()) f.shortDate = datePatternFromStrftime(dateFormat);
    if (!timeFormat.empty()) f.longTime = datePatternFromStrftime(timeFormat);
    f.am = am;
    f.pm = pm;
    return f;
}

LocaleDateFormats localeDateFormats() {
    return fromTimeLocale<LocaleDateFormats>([](const LocaleText& text) {
        return dateFormatsFromLocale(text(D_FMT), text(T_FMT), text(AM_STR), text(PM_STR));
    });
}

void setProgramDateFormats(const LocaleDateFormats& formats) {
    g_dates.formats = formats;
}

const LocaleDateFormats& programDateFormats() {
    return g_dates.formats;
}

std::string formatDate(const DateTimeValue& value, std::string_view pattern,
                       const DateSeparators& separators) {
    std::size_t starts[4], ends[4];
    sectionBounds(pattern, starts, ends);
    std::string out;
    if (value.empty) {
        if (starts[3] != std::string_view::npos) appendText(out, pattern, starts[3], ends[3]);
        return cutDateText(std::move(out));
    }
    out.reserve(std::min<std::size_t>(ends[0], kMaxDateText) + 8);
    NamedParts parts;
    if (std::optional<std::string_view> named = namedFormat(pattern.substr(0, ends[0])))
        appendPattern(out, value, *named, separators, 0, parts);
    else
        appendSection(out, value, pattern, ends[0], separators, 0, parts);
    return cutDateText(std::move(out));
}
