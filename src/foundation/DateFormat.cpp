/*
 * Converts file times into local calendar fields and formats them with the header's patterns.
 * toLocalDateTime converts through localtime_r and refuses years outside 100 to 9999, filling a
 * DateFault when asked. formatDate splits the pattern into ';' sections with sectionBounds, then
 * walks the first section, printing fields with appendNumber and resolving quotes, escapes and
 * separators inline. The separators come from the caller, usually the program-wide pair that
 * localeDateSeparators derives from the locale's strftime formats through separatorOf. dateSortKey
 * packs the fields into one integer that orders like time.
 */
#include "foundation/DateFormat.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

// toLocalDateTime casts the 64-bit file seconds to time_t; a narrower type would wrap distant
// times instead of letting localtime_r report them.
static_assert(sizeof(std::time_t) == 8, "file times need a 64-bit time_t");

namespace {

DateSeparators g_programDateSeparators;

char lowerAscii(char c) {
    // ASCII only and independent of the locale, so pattern letters match the same way everywhere.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Writes value in decimal, zero-padded to width digits after any minus sign: 7 with width 2 gives
// "07", -5 with width 2 gives "-05", 12345 with width 2 stays "12345".
void appendNumber(std::string& out, long long value, int width) {
    char buf[24];
    int len = 0;
    bool negative = value < 0;
    // Negating in unsigned arithmetic keeps LLONG_MIN from overflowing.
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Digits are collected least significant first and copied out in reverse after the padding
    // zeros.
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

// Appends the pattern's text between begin and end with quotes and escapes resolved, "*" dropped.
void appendText(std::string& out, std::string_view p, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        char c = p[i];
        if (c == '"') {
            std::size_t close = p.find('"', i + 1);
            // An unclosed quote, or one closed only past end, takes the rest of the range as text.
            if (close == std::string_view::npos || close > end) close = end;
            out.append(p.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '\\') {
            // A trailing backslash shows nothing.
            if (i + 1 < end) out += p[++i];
        } else if (c != '*') {
            out += c;
        }
    }
}

// Where each ";"-separated section starts; starts[k] == npos when there are fewer sections.
void sectionBounds(std::string_view p, std::size_t (&starts)[4], std::size_t (&ends)[4]) {
    for (int k = 0; k < 4; ++k)
        starts[k] = ends[k] = std::string_view::npos;
    // For "*dd/MM/yyyy hh:nn:ss *;;;" (25 characters) the sections are [0,22), [23,23), [24,24)
    // and [25,25), so the fourth, used for an empty date, is empty; without any ';' only section 0
    // is set and spans the whole pattern.
    int count = 0;
    std::size_t start = 0;
    // Stops after four sections, so text after a fourth ';' belongs to none.
    for (std::size_t i = 0; i < p.size() && count < 4; ++i) {
        char c = p[i];
        // A ';' inside quotes or after a backslash does not split; an unclosed quote runs to the
        // end.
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

// Length of the run of the letter lower, in either case, from i up to end.
std::size_t runLength(std::string_view p, std::size_t i, std::size_t end, char lower) {
    std::size_t j = i;
    while (j < end && lowerAscii(p[j]) == lower)
        ++j;
    return j - i;
}

// The separator after the first conversion of a strftime format, or fallback.
std::string separatorOf(std::string_view fmt, const char* fallback) {
    // Example: in "%d/%m/%Y" the conversion is 'd' and the text up to the next '%' is "/", which
    // is returned; "%H:%M:%S" gives ":".
    std::size_t i = fmt.find('%');
    if (i == std::string_view::npos) return fallback;
    std::size_t j = i + 1;
    // strchr also matches the terminating NUL, so the extra test keeps a '\0' byte from counting
    // as a flag.
    while (j < fmt.size() && std::strchr("-_0^#", fmt[j]) != nullptr && fmt[j] != '\0')
        ++j;
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9')
        ++j;
    // After flags, width and an E or O modifier, fmt[j] is the conversion letter.
    if (j < fmt.size() && (fmt[j] == 'E' || fmt[j] == 'O')) ++j;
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
    // The separator is the text between this conversion and the next '%', or the rest of the
    // format when there is none.
    std::string_view sep = fmt.substr(j, next == std::string_view::npos ? std::string_view::npos : next - j);
    // Empty text, more than two bytes, or any letter, digit, control or non-ASCII byte (such as
    // part of a UTF-8 character) gives the fallback.
    if (sep.empty() || sep.size() > 2) return fallback;
    for (char c : sep) {
        auto u = static_cast<unsigned char>(c);
        bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (u < 0x20 || u >= 0x7f || alnum) return fallback;
    }
    return std::string(sep);
}

// Fields unpadded after their letters: year 10000, month 1, day 2 and 3:04:05 give
// "Y10000M1D2H3M4S5".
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
    // The empty name reads the user's environment into a separate locale object, leaving the
    // process locale as it is; failure gives the default separators.
    locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return {};
    const char* d = ::nl_langinfo_l(D_FMT, loc);
    const char* t = ::nl_langinfo_l(T_FMT, loc);
    // The format strings belong to loc, so the separators are copied into the result before
    // freelocale.
    DateSeparators s = dateSeparatorsFromFormats(d ? d : "", t ? t : "");
    ::freelocale(loc);
    return s;
}

void setProgramDateSeparators(const DateSeparators& separators) {
    g_programDateSeparators = separators;
}

const DateSeparators& programDateSeparators() {
    return g_programDateSeparators;
}

DateTimeValue invalidDateSubstitute() {
    return DateTimeValue{2070, 2, 9, 20, 59, 59, false};
}

DateTimeValue toLocalDateTime(const FileTime& time, DateFault* fault) {
    // A default DateTimeValue is the empty date.
    if (!time.valid) return {};
    std::time_t seconds = static_cast<std::time_t>(time.seconds);
    std::tm tm{};
    // Cleared so that a failure which sets no errno can be recognised; it is then recorded as
    // EOVERFLOW.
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
    // Years outside 100 to 9999 are refused even when localtime_r succeeds; the fields reached go
    // into the fault.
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

std::string formatDate(const DateTimeValue& value, std::string_view pattern,
                       const DateSeparators& separators) {
    std::size_t starts[4], ends[4];
    sectionBounds(pattern, starts, ends);
    std::string out;
    // An empty date ignores the fields and shows the fourth section's text, where '/' and ':' stay
    // literal; with fewer than four sections it gives "".
    if (value.empty) {
        if (starts[3] != std::string_view::npos) appendText(out, pattern, starts[3], ends[3]);
        return out;
    }
    // Only the first section is formatted; the others matter only for the empty date.
    const std::size_t end = ends[0];
    out.reserve(end + 8);
    bool afterHour = false; // the last field shown was the hour: "m" means minutes
    for (std::size_t i = 0; i < end;) {
        char c = pattern[i];
        char lc = lowerAscii(c);
        std::size_t run = 0;
        switch (lc) {
        case 'd':
        case 'h':
        case 'n':
        case 's':
        case 'm': {
            // A field takes at most two letters: "ddd" prints the day padded ("dd") and then
            // unpadded ("d").
            run = runLength(pattern, i, end, lc) >= 2 ? 2 : 1;
            int v = 0;
            if (lc == 'd')
                v = value.day;
            else if (lc == 'h')
                v = value.hour;
            else if (lc == 'n' || (lc == 'm' && afterHour))
                v = value.minute;
            else if (lc == 's')
                v = value.second;
            else
                v = value.month;
            appendNumber(out, v, static_cast<int>(run));
            // Any field other than the hour clears the flag, so "hh:mm" shows minutes but "hh
            // dd/mm" the month; separators and literal text leave the flag as it is.
            afterHour = lc == 'h';
            i += run;
            continue;
        }
        case 'y': {
            std::size_t len = runLength(pattern, i, end, 'y');
            // Four or more 'y' print a four-digit year (year 5 gives "0005") and leave any extra
            // letters for the next pass; two or three print the last two digits, so "yyy" ends in
            // a literal 'y'; a lone 'y' shows as it stands.
            if (len >= 4) {
                appendNumber(out, value.year, 4);
                i += 4;
            } else if (len >= 2) {
                appendNumber(out, value.year % 100, 2);
                i += 2;
            } else {
                out += c;
                ++i;
                continue;
            }
            afterHour = false;
            continue;
        }
        default:
            break;
        }
        // Replaced by the given separators, which may be two bytes long.
        if (c == '/') {
            out += separators.date;
        } else if (c == ':') {
            out += separators.time;
        } else if (c == '"') {
            std::size_t close = pattern.find('"', i + 1);
            if (close == std::string_view::npos || close > end) close = end;
            out.append(pattern.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '\\') {
            if (i + 1 < end) out += pattern[++i];
        } else if (c != '*') {
            out += c;
        }
        ++i;
    }
    return out;
}

std::int64_t dateSortKey(const DateTimeValue& v) {
    // The smallest int64 puts the empty date before every real one.
    if (v.empty) return INT64_MIN;
    // Two decimal digits per field: year 123, month 4, day 5 at 6:07:08 give 1230405060708; a
    // four-digit year needs 14 digits, well inside int64.
    return ((((static_cast<std::int64_t>(v.year) * 100 + v.month) * 100 + v.day) * 100 + v.hour) * 100 +
            v.minute) *
               100 +
           v.second;
}
