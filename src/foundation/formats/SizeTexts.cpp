/*
 * Turns byte counts, attribute bits and file times into the texts the views, exports and error log
 * show. The double overloads hand whole values to the int64 ones, so 1536.0 and 1536 give the same
 * text. formatSize and formatSizeAuto pick a unit, either the one passed or the one autoUnit's
 * ladder picks, and pass the count to bytesText or unitText with a mask; paddedSizeText does the
 * same for exports and then pads. The date functions convert through toLocalDateTime and log a
 * line when a time gives no valid date, and InvalidDateNote holds that line back until a walk
 * ends.
 */
#include "foundation/formats/SizeTexts.h"

#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/Utf8Text.h"

#include <cmath>
#include <vector>

namespace {

// Thresholds of autoUnit. Each step is taken only strictly above its value, so exactly 1024 bytes
// stay Bytes and 1048576 bytes show in KB.
constexpr std::int64_t kKilo = 1024;
constexpr std::int64_t kMega = 1048576;
constexpr std::int64_t kGigaStep = 1047527424; // 999 MB: the GB step starts here, not at 2^30
constexpr std::int64_t kTera = 1099511627776;

// Masks are built once, on first use, and shared by every call.
const NumberMask& wholeBytesMask() {
    static const NumberMask mask("###,###,##0");
    return mask;
}
const NumberMask& twoDecimalsMask() {
    static const NumberMask mask("###,##0.00");
    return mask;
}
const NumberMask& noDecimalsMask() {
    static const NumberMask mask("###,##0");
    return mask;
}

// Anything other than KB to TB falls back to " Bytes", SizeAuto included.
const char* suffixOf(int unit) {
    switch (unit) {
    case SizeKB:
        return " KB";
    case SizeMB:
        return " MB";
    case SizeGB:
        return " GB";
    case SizeTB:
        return " TB";
    default:
        return " Bytes";
    }
}

std::string bytesText(std::int64_t bytes, bool withUnit, bool shortBytes, const NumberSeparators& seps) {
    std::string s = wholeBytesMask().format(bytes, seps);
    if (withUnit) s += shortBytes ? " BS" : " Bytes";
    return s;
}

// An empty number text gets no suffix, so the result stays "".
std::string bytesText(double bytes, bool withUnit, bool shortBytes, const NumberSeparators& seps) {
    std::string s = wholeBytesMask().format(bytes, seps);
    if (!s.empty() && withUnit) s += shortBytes ? " BS" : " Bytes";
    return s;
}

// The mask gets the count and the unit's shift rather than a quotient, which is how whole counts
// are divided exactly; 1536 bytes in KB is 1536 / 2^10 = 1.5, shown as 1.50.
std::string unitText(std::int64_t bytes, int unit, bool withUnit, const NumberMask& mask,
                     const NumberSeparators& seps) {
    std::string s = mask.formatBinaryFraction(bytes, sizeUnitShift(unit), seps);
    if (withUnit) s += suffixOf(unit);
    return s;
}

// ldexp divides by a power of two by changing only the exponent, so the double loses no digits in
// the division.
std::string unitText(double bytes, int unit, bool withUnit, const NumberMask& mask,
                     const NumberSeparators& seps) {
    std::string s = mask.format(std::ldexp(bytes, -sizeUnitShift(unit)), seps);
    if (!s.empty() && withUnit) s += suffixOf(unit);
    return s;
}

// The unit the automatic ladder picks; with the TB step of formatSizeAuto or without it.
template <class V> int autoUnit(V bytes, bool withTera) {
    // Units are checked from the largest down, and the first threshold exceeded wins. With
    // withTera false, a 2 TB count still lands in GB.
    if (withTera && bytes > static_cast<V>(kTera)) return SizeTB;
    if (bytes > static_cast<V>(kGigaStep)) return SizeGB;
    if (bytes > static_cast<V>(kMega)) return SizeMB;
    if (bytes > static_cast<V>(kKilo)) return SizeKB;
    return SizeBytes;
}

// SizeAuto ignores withUnit and always appends a suffix. It still honours shortBytes when the
// ladder stays at Bytes.
template <class V>
std::string formatSizeOf(int unit, V bytes, bool withUnit, bool shortBytes, const NumberSeparators& seps) {
    switch (unit) {
    case SizeBytes:
        return bytesText(bytes, withUnit, shortBytes, seps);
    case SizeKB:
    case SizeMB:
    case SizeGB:
    case SizeTB:
        return unitText(bytes, unit, withUnit, twoDecimalsMask(), seps);
    case SizeAuto: {
        int picked = autoUnit(bytes, false);
        if (picked == SizeBytes) return bytesText(bytes, true, shortBytes, seps);
        return unitText(bytes, picked, true, twoDecimalsMask(), seps);
    }
    default:
        return {};
    }
}

// Unlike SizeAuto in formatSize, this ladder reaches TB, honours withUnit and always writes "
// Bytes", never " BS".
template <class V> std::string formatSizeAutoOf(V bytes, bool withUnit, const NumberSeparators& seps) {
    int picked = autoUnit(bytes, true);
    if (picked == SizeBytes) return bytesText(bytes, withUnit, false, seps);
    return unitText(bytes, picked, withUnit, twoDecimalsMask(), seps);
}

// A whole double count is formatted as the integer it is, so both overloads agree exactly.
bool asWhole(double bytes, std::int64_t& whole) {
    // The negated comparison also rejects NaN, and the bound 2^63 keeps the cast in range. A
    // fraction, an infinity or a value at ±2^63 or beyond stays on the double path.
    if (!(std::fabs(bytes) < 9223372036854775808.0) || bytes != std::floor(bytes)) return false;
    whole = static_cast<std::int64_t>(bytes);
    return true;
}

std::string spacerText(int unit, std::int64_t bytes, int width, bool withUnit, int decimals,
                       const NumberSeparators& seps) {
    std::string s;
    switch (unit) {
    case SizeBytes:
        s = bytesText(bytes, withUnit, false, seps);
        break;
    case SizeKB:
    case SizeMB:
    case SizeGB:
    case SizeTB:
        s = unitText(bytes, unit, withUnit, decimals == 1 ? twoDecimalsMask() : noDecimalsMask(), seps);
        break;
    default:
        return s;
    }
    // Width counts characters, so a separator of several bytes pads like one. A text of 11
    // characters at width 14 gets 3 blanks in front.
    std::size_t chars = utf8Length(s);
    if (width > 0 && chars < static_cast<std::size_t>(width))
        s.insert(0, static_cast<std::size_t>(width) - chars, ' ');
    return s;
}

std::string attributeLetters(std::uint32_t attributes) {
    std::string s;
    // All bits set is checked before the table, so it does not print every letter.
    if (attributes == 0xFFFFFFFFu) return s; // nothing known
    static constexpr struct {
        std::uint32_t bit;
        char letter;
    } kLetters[] = {
        {AttrArchive, 'A'},   {AttrSystem, 'S'},     {AttrHidden, 'H'},    {AttrReadOnly, 'R'},
        {AttrEncrypted, 'E'}, {AttrReparse, 'L'},    {AttrTemporary, 'T'}, {AttrCompressed, 'C'},
        {AttrOffline, 'O'},   {AttrNotIndexed, 'I'}, {AttrSparse, 'P'},
    };
    // Letters follow the table's order, not bit order.
    for (const auto& l : kLetters)
        if (attributes & l.bit) s += l.letter;
    return s;
}

// Shared body of the three date functions. textNumber and german pick the logged line's catalogue
// text, and routine names the trap site.
DateTimeValue fileDate(const FileTime& time, std::string_view fileName, int textNumber,
                       std::string_view german, std::string_view routine) {
    return trap(ErrorSite{.routine = routine, .module = "z_Filesystem"}, invalidDateSubstitute(), [&] {
        DateFault fault;
        DateTimeValue value = toLocalDateTime(time, &fault);
        // A nonzero step means the time gave no date. The line joins fields, number, description
        // and step with " - ".
        if (fault.step != 0) {
            std::string detail = fault.fields + " - " + std::to_string(fault.number) + " - " +
                                 fault.description + " - " + std::to_string(fault.step);
            logErrorEntry(TL(textNumber, german, {fileName, detail}), true, true);
        }
        return value;
    });
}

} // namespace

// unitText is reached only with KB to TB, so the -1 never serves as a shift here.
int sizeUnitShift(int unit) {
    switch (unit) {
    case SizeKB:
        return 10;
    case SizeMB:
        return 20;
    case SizeGB:
        return 30;
    case SizeTB:
        return 40;
    default:
        return -1;
    }
}

std::string formatSize(int unit, std::int64_t bytes, bool withUnit, bool shortBytes,
                       const NumberSeparators& seps) {
    // Any exception from the masks becomes "".
    try {
        return formatSizeOf(unit, bytes, withUnit, shortBytes, seps);
    } catch (...) {
        return {};
    }
}

std::string formatSize(int unit, double bytes, bool withUnit, bool shortBytes, const NumberSeparators& seps) {
    std::int64_t whole = 0;
    // A whole value takes the integer path. Otherwise infinities and NaN give "" before any mask
    // runs.
    if (asWhole(bytes, whole)) return formatSize(unit, whole, withUnit, shortBytes, seps);
    if (!std::isfinite(bytes)) return {};
    try {
        return formatSizeOf(unit, bytes, withUnit, shortBytes, seps);
    } catch (...) {
        return {};
    }
}

std::string formatSizeAuto(std::int64_t bytes, bool withUnit, const NumberSeparators& seps) {
    try {
        return formatSizeAutoOf(bytes, withUnit, seps);
    } catch (...) {
        return {};
    }
}

std::string formatSizeAuto(double bytes, bool withUnit, const NumberSeparators& seps) {
    std::int64_t whole = 0;
    if (asWhole(bytes, whole)) return formatSizeAuto(whole, withUnit, seps);
    if (!std::isfinite(bytes)) return {};
    try {
        return formatSizeAutoOf(bytes, withUnit, seps);
    } catch (...) {
        return {};
    }
}

std::string paddedSizeText(int unit, std::int64_t bytes, int width, bool withUnit, int decimals,
                           const NumberSeparators& seps) {
    // The first lambda lists the call's arguments as TextValues; the second does the work.
    return trapWith(
        ErrorSite{.routine = "xFormatFileSizeWithSpacer", .module = "z_Filesystem"}, std::string(),
        [&] {
            return std::vector<TextValue>{unit, bytes, width, withUnit, decimals};
        },
        [&] { return spacerText(unit, bytes, width, withUnit, decimals, seps); });
}

DateTimeValue birthDateOf(const EntryInfo& entry, std::string_view fileName) {
    return fileDate(entry.birthTime, fileName, 2445,
                    "Die Datei '%1' besitzt ein ungültiges Datum. Error2: %2", "xFileTimeToDate");
}

DateTimeValue writeDateOf(const EntryInfo& entry, std::string_view fileName) {
    return fileDate(entry.writeTime, fileName, 2446,
                    "Die Datei '%1' besitzt ein ungültiges Datum. Error5: %2", "xFileTimeToDate2");
}

DateTimeValue accessDateOf(const EntryInfo& entry, std::string_view fileName) {
    return fileDate(entry.accessTime, fileName, 2447,
                    "Die Datei '%1' besitzt ein ungültiges Datum. Error7: %2", "xFileTimeToDate3");
}

void InvalidDateNote::log() {
    // The flag is cleared before logging, so a second log() writes nothing until note() stores a
    // new entry.
    if (!m_noted) return;
    m_noted = false;
    // The calls run only for the line they log, and their dates are dropped. The last branch needs
    // no check, because note() stores an entry only when one of its three times fails.
    if (!givesValidDate(m_entry.writeTime))
        writeDateOf(m_entry, m_path);
    else if (!givesValidDate(m_entry.birthTime))
        birthDateOf(m_entry, m_path);
    else
        accessDateOf(m_entry, m_path);
}

std::string attributeText(std::uint32_t attributes) {
    return trapWith(
        ErrorSite{.routine = "xFormatFileAttribute", .module = "z_Filesystem"}, std::string(),
        [&] { return std::vector<TextValue>{attributes}; }, [&] { return attributeLetters(attributes); });
}
