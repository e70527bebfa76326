/*
 * Prepares, outside the signal handler, the zone and locale facts that the header's formatting
 * reads inside it, and holds the calendar arithmetic. captureZoneSpan samples localtime_r at now
 * and at now plus the look-ahead, and when the two differ it halves the interval down to the first
 * second of the new offset. prepareDatePattern writes out composite strftime conversions and
 * records names through strftime itself. civilTime uses integer arithmetic only, so addDate can
 * call it in the handler.
 */
#include "foundation/text/SignalSafeText.h"

#include <langinfo.h>

namespace {

void zoneAt(std::time_t t, long& offset, FixedText<16>& name) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // tm_gmtoff and tm_zone are glibc and BSD extensions of struct tm; an abbreviation longer than
    // 16 bytes is cut by FixedText.
    offset = tm.tm_gmtoff;
    name.clear();
    if (tm.tm_zone) name.add(tm.tm_zone);
}

// Writes f into out with the composite conversions replaced by what they stand for.
void expandComposites(FixedText<512>& out, std::string_view f, int depth) {
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            out.add(f[i]);
            continue;
        }
        size_t j = i + 1;
        // Flags, width and the E/O modifier are stepped over so that "%-c" is still seen as %c;
        // when a composite is written out, these are dropped.
        while (j < f.size() && std::string_view("_-0^#").find(f[j]) != std::string_view::npos)
            ++j;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9')
            ++j;
        if (j < f.size() && (f[j] == 'E' || f[j] == 'O')) ++j;
        if (j >= f.size()) {
            out.add(f.substr(i));
            return;
        }
        const char* sub = nullptr;
        switch (f[j]) {
        case 'c':
            sub = ::nl_langinfo(D_T_FMT);
            break;
        case 'x':
            sub = ::nl_langinfo(D_FMT);
            break;
        case 'X':
            sub = ::nl_langinfo(T_FMT);
            break;
        case 'r':
            sub = ::nl_langinfo(T_FMT_AMPM);
            if (!sub || !*sub) sub = "%I:%M:%S %p";
            break;
        case 'D':
            sub = "%m/%d/%y";
            break;
        case 'F':
            sub = "%Y-%m-%d";
            break;
        case 'R':
            sub = "%H:%M";
            break;
        case 'T':
            sub = "%H:%M:%S";
            break;
        default:
            break;
        }
        // The depth limit stops a locale format that names composites in turn from recursing
        // without end. Past the limit, and for every other conversion, the text from '%' through
        // the letter is copied unchanged.
        if (sub && depth < 4)
            expandComposites(out, sub, depth + 1);
        else
            out.add(f.substr(i, j - i + 1));
        i = j;
    }
}

template <size_t N> void nameOf(FixedText<N>& out, const char* format, const std::tm& tm) {
    char buf[N];
    // strftime returns 0 when the name and its NUL do not fit in N bytes, so such an entry stays
    // empty.
    size_t n = std::strftime(buf, sizeof buf, format, &tm);
    out.clear();
    out.add(buf, n);
}

} // namespace

ZoneSpan captureZoneSpan(std::time_t now, std::int64_t lookAhead) {
    ::tzset(); // a changed TZ is taken now, not in the handler
    ZoneSpan z;
    z.changeAt = INT64_MAX; // no change ahead until one is found
    zoneAt(now, z.offsetBefore, z.nameBefore);
    z.offsetAfter = z.offsetBefore;
    z.nameAfter = z.nameBefore;

    long endOffset = 0;
    FixedText<16> endName;
    std::time_t end = now + static_cast<std::time_t>(lookAhead);
    zoneAt(end, endOffset, endName);
    // Only the two ends are compared; when they agree no change is recorded and changeAt keeps
    // INT64_MAX.
    if (endOffset == z.offsetBefore && endName.view() == z.nameBefore.view()) return z;

    // The first second of the new offset, by halving.
    std::time_t lo = now, hi = end;
    // lo always shows the starting zone and hi a different one, so hi ends on the first changed
    // second; a two-day window of 172800 seconds needs about 18 halvings.
    while (hi - lo > 1) {
        std::time_t mid = lo + (hi - lo) / 2;
        long offset = 0;
        FixedText<16> name;
        zoneAt(mid, offset, name);
        if (offset == z.offsetBefore && name.view() == z.nameBefore.view())
            lo = mid;
        else
            hi = mid;
    }
    z.changeAt = hi;
    zoneAt(hi, z.offsetAfter, z.nameAfter);
    return z;
}

CivilTime civilTime(std::int64_t localSeconds) {
    CivilTime t;
    // Floor division: -1 gives days -1 and rest 86399, which is 23:59:59 on the day before the
    // epoch.
    std::int64_t days = localSeconds >= 0 ? localSeconds / 86400 : (localSeconds - 86399) / 86400;
    std::int64_t rest = localSeconds - days * 86400;
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    // C++ % truncates toward zero: for days -1, -1 % 7 is -1, plus 11 is 10, and 10 % 7 is 3,
    // Wednesday.
    t.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    t.yearDay = kBefore[t.month - 1] + t.day - 1 + (t.month > 2 && signalsafe_detail::isLeap(t.year) ? 1 : 0);
    return t;
}

void prepareDatePattern(std::string_view strftimePattern, SafeDatePattern& out) {
    out.pattern.clear();
    expandComposites(out.pattern, strftimePattern, 0);
    std::tm tm{};
    // struct tm counts years from 1900, so 124 is 2024; the conversions below read only the month,
    // the weekday or the hour.
    tm.tm_year = 124;
    tm.tm_mday = 1;
    for (int m = 0; m < 12; ++m) {
        tm.tm_mon = m;
        nameOf(out.monthAbbr[m], "%b", tm);
        nameOf(out.monthFull[m], "%B", tm);
        nameOf(out.monthAltAbbr[m], "%Ob", tm);
        nameOf(out.monthAltFull[m], "%OB", tm);
    }
    for (int d = 0; d < 7; ++d) {
        tm.tm_wday = d;
        nameOf(out.dayAbbr[d], "%a", tm);
        nameOf(out.dayFull[d], "%A", tm);
    }
    // Hours 1 and 13 select the morning and afternoon markers.
    tm.tm_hour = 1;
    nameOf(out.am, "%p", tm);
    nameOf(out.amLower, "%P", tm);
    tm.tm_hour = 13;
    nameOf(out.pm, "%p", tm);
    nameOf(out.pmLower, "%P", tm);
}

std::string formatSafeDate(const SafeDatePattern& pattern, const ZoneSpan& zone, std::int64_t utcSeconds) {
    // Output longer than 2048 bytes is cut.
    FixedText<2048> out;
    addDate(out, pattern, zone, utcSeconds);
    return out.str();
}
