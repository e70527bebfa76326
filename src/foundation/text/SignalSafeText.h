#pragma once
// Text building for the crash report, which is written from a signal handler: nothing here
// allocates, locks, touches stdio or asks the C library's locale or time-zone functions. What needs
// those (the names of months, the zone's offset, translated words) is prepared beforehand, outside
// the handler, into fixed-size records that the handler only reads. Functions marked "prepare" are
// the ones that must not run in the handler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

// Collects text in a fixed buffer; what does not fit is dropped.
template <size_t N> struct FixedText {
    char data[N];
    size_t size = 0;

    void clear() { size = 0; }
    std::string_view view() const { return {data, size}; }
    std::string str() const { return std::string(data, size); } // not in the handler

    void add(const char* s, size_t n) {
        n = std::min(n, N - size);
        std::memcpy(data + size, s, n);
        size += n;
    }
    void add(std::string_view s) { add(s.data(), s.size()); }
    void add(const char* s) { add(s, std::strlen(s)); }
    void add(char c) { add(&c, 1); }
    template <size_t M> void add(const FixedText<M>& t) { add(t.data, t.size); }
    // At least minDigits digits, filled on the left with pad.
    void addUnsigned(std::uint64_t v, int minDigits = 1, char pad = '0') {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && n < 24);
        for (int i = n; i < minDigits; ++i)
            add(pad);
        while (n > 0)
            add(digits[--n]);
    }
    void addSigned(std::int64_t v, int minDigits = 1) {
        if (v < 0) {
            add('-');
            addUnsigned(static_cast<std::uint64_t>(-(v + 1)) + 1, minDigits);
        } else {
            addUnsigned(static_cast<std::uint64_t>(v), minDigits);
        }
    }
    // A text holding NUL bytes stops at the first one (paths for open()); false when cut.
    bool terminate() {
        if (size == N) {
            data[N - 1] = '\0';
            return false;
        }
        data[size] = '\0';
        return true;
    }
};

// ---- sizes ----------------------------------------------------------------------------------

// Bytes as megabytes in the report's form "###,##0.00 MB": hundredths rounded half away from zero,
// groups of three digits. group and decimal are the program's separators.
template <size_t N>
void addMegabytes(FixedText<N>& out, std::uint64_t bytes, std::string_view group, std::string_view decimal) {
    constexpr std::uint64_t kMega = std::uint64_t{1} << 20;
    std::uint64_t whole = bytes >> 20;
    std::uint64_t hundredths = ((bytes & (kMega - 1)) * 100 + kMega / 2) >> 20;
    if (hundredths >= 100) {
        ++whole;
        hundredths -= 100;
    }
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) {
        out.add(digits[--n]);
        if (n > 0 && n % 3 == 0) out.add(group);
    }
    out.add(decimal);
    out.addUnsigned(hundredths, 2);
    out.add(" MB");
}

// ---- elapsed time ---------------------------------------------------------------------------

// Words for whole days; in days and years the byte '\x01' stands for the first number and '\x02'
// for the second (the day count), so that translated texts may place them anywhere.
struct DayWordTexts {
    FixedText<128> oneDay; // "1 day"
    FixedText<128> days;   // "\x01 days"
    FixedText<128> years;  // "\x01 year(s) \x02 day(s)"
};

// Up to 86400 s "H:MM:SS"; beyond, the day words, a blank and the rest as "H:MM:SS". Negative
// counts as 0.
template <size_t N> void addElapsed(FixedText<N>& out, std::int64_t seconds, const DayWordTexts& words) {
    std::int64_t s = std::max<std::int64_t>(seconds, 0);
    if (s > 86400) {
        std::int64_t days = s / 86400;
        auto fill = [&](const auto& text, std::int64_t first, std::int64_t second) {
            for (size_t i = 0; i < text.size; ++i) {
                if (text.data[i] == '\x01')
                    out.addUnsigned(static_cast<std::uint64_t>(first));
                else if (text.data[i] == '\x02')
                    out.addUnsigned(static_cast<std::uint64_t>(second));
                else
                    out.add(text.data[i]);
            }
        };
        if (days == 1)
            out.add(words.oneDay);
        else if (days <= 365)
            fill(words.days, days, 0);
        else
            fill(words.years, days / 365, days % 365);
        out.add(' ');
        s -= days * 86400;
    }
    out.addUnsigned(static_cast<std::uint64_t>(s / 3600));
    out.add(':');
    out.addUnsigned(static_cast<std::uint64_t>(s / 60 % 60), 2);
    out.add(':');
    out.addUnsigned(static_cast<std::uint64_t>(s % 60), 2);
}

// ---- local time -----------------------------------------------------------------------------

// The local time zone around one moment: the offset in force then, and the next change of it
// (daylight saving) within the look-ahead, so a kept record stays right across the change.
struct ZoneSpan {
    // UTC seconds from which the "after" values hold (INT64_MAX: no change ahead). Zero until
    // captured, when "before" and "after" are equal anyway, so the crash filter's kept facts need
    // no data section.
    std::int64_t changeAt = 0;
    long offsetBefore = 0; // seconds east of UTC
    long offsetAfter = 0;
    FixedText<16> nameBefore; // abbreviation, e.g. "CET"
    FixedText<16> nameAfter;
};

// Prepare: reads the zone (tzset, localtime_r) at now and finds its next change up to lookAhead
// seconds later.
ZoneSpan captureZoneSpan(std::time_t now, std::int64_t lookAhead = 2 * 86400);

// Calendar fields of a moment; what strftime's conversions read.
struct CivilTime {
    std::int64_t year = 1970;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    int hour = 0, minute = 0, second = 0;
    int weekday = 4; // 0 Sunday - 6 Saturday
    int yearDay = 0; // 0-365
};
CivilTime civilTime(std::int64_t localSeconds); // proleptic Gregorian, seconds since 1970 local

// A strftime pattern made ready for the handler: the locale's composite conversions (%c, %x, %X,
// %r and the fixed ones %D, %F, %R, %T) written out, and the names of months and days and the
// AM/PM markers of the C library's current LC_TIME. Every conversion of the C library is rendered
// as strftime renders it, the "E" and "O" modifiers aside (alternative eras and digits are not
// kept: the plain form is written).
struct SafeDatePattern {
    FixedText<512> pattern;
    FixedText<64> monthAbbr[12], monthFull[12], monthAltAbbr[12], monthAltFull[12];
    FixedText<64> dayAbbr[7], dayFull[7];
    FixedText<32> am, pm, amLower, pmLower;
};

// Prepare: from the pattern and the C library's current locale.
void prepareDatePattern(std::string_view strftimePattern, SafeDatePattern& out);

// The moment utcSeconds in the pattern, in local time by the zone span.
template <size_t N>
void addDate(FixedText<N>& out, const SafeDatePattern& pattern, const ZoneSpan& zone,
             std::int64_t utcSeconds);

// The same into a string (tests, and the logs, which must agree with the crash report).
std::string formatSafeDate(const SafeDatePattern& pattern, const ZoneSpan& zone, std::int64_t utcSeconds);

// ---- implementation of addDate --------------------------------------------------------------

namespace signalsafe_detail {

inline bool isLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// ISO 8601 week number and its year.
inline void isoWeek(const CivilTime& t, std::int64_t& isoYear, int& week) {
    int mondayBased = (t.weekday + 6) % 7; // 0 Monday
    int w = (t.yearDay - mondayBased + 10) / 7;
    auto weeksIn = [](std::int64_t y) {
        auto p = [](std::int64_t v) {
            std::int64_t r = (v + v / 4 - v / 100 + v / 400) % 7;
            return r < 0 ? r + 7 : r;
        };
        return (p(y) == 4 || p(y - 1) == 3) ? 53 : 52;
    };
    isoYear = t.year;
    if (w < 1) {
        isoYear = t.year - 1;
        w = weeksIn(isoYear);
    } else if (w > weeksIn(t.year)) {
        isoYear = t.year + 1;
        w = 1;
    }
    week = w;
}

template <size_t N, size_t M> void addName(FixedText<N>& out, const FixedText<M>& name, bool upper) {
    if (!upper) {
        out.add(name);
        return;
    }
    for (size_t i = 0; i < name.size; ++i) {
        char c = name.data[i];
        out.add(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
}

} // namespace signalsafe_detail

template <size_t N>
void addDate(FixedText<N>& out, const SafeDatePattern& p, const ZoneSpan& zone, std::int64_t utcSeconds) {
    using namespace signalsafe_detail;
    const bool after = utcSeconds >= zone.changeAt;
    const long offset = after ? zone.offsetAfter : zone.offsetBefore;
    const auto& zoneName = after ? zone.nameAfter : zone.nameBefore;
    const CivilTime t = civilTime(utcSeconds + offset);
    const std::string_view f = p.pattern.view();

    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            out.add(f[i]);
            continue;
        }
        const size_t start = i;
        // Flags, width and modifier as glibc reads them.
        char padFlag = 0;
        bool upper = false;
        size_t j = i + 1;
        while (j < f.size() && (f[j] == '_' || f[j] == '-' || f[j] == '0' || f[j] == '^' || f[j] == '#')) {
            if (f[j] == '^') upper = true;
            if (f[j] == '_' || f[j] == '-' || f[j] == '0') padFlag = f[j];
            ++j;
        }
        int width = -1;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
            width = (width < 0 ? 0 : width * 10) + (f[j] - '0');
            if (width > 64) width = 64;
            ++j;
        }
        bool alt = false;
        if (j < f.size() && (f[j] == 'E' || f[j] == 'O')) {
            alt = f[j] == 'O';
            ++j;
        }
        if (j >= f.size()) {
            out.add(f.substr(start));
            break;
        }
        i = j;
        // A number with its natural width and padding, changed by the flags and width.
        auto number = [&](std::int64_t v, int digits, char pad) {
            if (padFlag == '-') digits = 1;
            if (padFlag == '_') pad = ' ';
            if (padFlag == '0') pad = '0';
            if (width >= 0) digits = width;
            if (v < 0) {
                out.add('-');
                v = -v;
                --digits;
            }
            out.addUnsigned(static_cast<std::uint64_t>(v), digits, pad);
        };
        auto text = [&](const auto& name) {
            if (width > 0 && static_cast<size_t>(width) > name.size)
                for (size_t k = name.size; k < static_cast<size_t>(width); ++k)
                    out.add(padFlag == '0' ? '0' : ' ');
            addName(out, name, upper);
        };
        const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
        switch (f[i]) {
        case '%':
            out.add('%');
            break;
        case 'n':
            out.add('\n');
            break;
        case 't':
            out.add('\t');
            break;
        case 'a':
            text(p.dayAbbr[t.weekday]);
            break;
        case 'A':
            text(p.dayFull[t.weekday]);
            break;
        case 'b':
        case 'h':
            text(alt ? p.monthAltAbbr[t.month - 1] : p.monthAbbr[t.month - 1]);
            break;
        case 'B':
            text(alt ? p.monthAltFull[t.month - 1] : p.monthFull[t.month - 1]);
            break;
        case 'p':
            text(t.hour < 12 ? p.am : p.pm);
            break;
        case 'P':
            text(t.hour < 12 ? p.amLower : p.pmLower);
            break;
        case 'C': {
            std::int64_t c = t.year / 100 - (t.year % 100 < 0 ? 1 : 0);
            number(c, 2, '0');
            break;
        }
        case 'd':
            number(t.day, 2, '0');
            break;
        case 'e':
            number(t.day, 2, ' ');
            break;
        case 'H':
            number(t.hour, 2, '0');
            break;
        case 'k':
            number(t.hour, 2, ' ');
            break;
        case 'I':
            number(hour12, 2, '0');
            break;
        case 'l':
            number(hour12, 2, ' ');
            break;
        case 'j':
            number(t.yearDay + 1, 3, '0');
            break;
        case 'm':
            number(t.month, 2, '0');
            break;
        case 'M':
            number(t.minute, 2, '0');
            break;
        case 'S':
            number(t.second, 2, '0');
            break;
        case 'u':
            number(t.weekday == 0 ? 7 : t.weekday, 1, '0');
            break;
        case 'w':
            number(t.weekday, 1, '0');
            break;
        case 'U':
            number((t.yearDay + 7 - t.weekday) / 7, 2, '0');
            break;
        case 'W':
            number((t.yearDay + 7 - (t.weekday + 6) % 7) / 7, 2, '0');
            break;
        case 'V':
        case 'G':
        case 'g': {
            std::int64_t isoYear = 0;
            int week = 0;
            isoWeek(t, isoYear, week);
            if (f[i] == 'V')
                number(week, 2, '0');
            else if (f[i] == 'G')
                number(isoYear, 1, '0');
            else
                number((isoYear % 100 + 100) % 100, 2, '0');
            break;
        }
        case 'y':
            number((t.year % 100 + 100) % 100, 2, '0');
            break;
        case 'Y':
            number(t.year, 1, '0');
            break;
        case 's':
            number(utcSeconds, 1, '0');
            break;
        case 'z': {
            long a = offset < 0 ? -offset : offset;
            out.add(offset < 0 ? '-' : '+');
            out.addUnsigned(static_cast<std::uint64_t>(a / 3600), 2);
            out.addUnsigned(static_cast<std::uint64_t>(a / 60 % 60), 2);
            break;
        }
        case 'Z':
            text(zoneName);
            break;
        default: // unknown: written as it stands
            out.add(f.substr(start, i - start + 1));
            break;
        }
    }
}
