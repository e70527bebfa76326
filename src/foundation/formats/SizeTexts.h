#pragma once
// Texts of byte counts, file dates and attribute words as the tree, the lists, the exports and the
// error report show them. None of them fails towards the caller.
#include "foundation/files/EntryInfo.h"
#include "foundation/formats/DateFormat.h"
#include "foundation/text/NumberFormat.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// Unit codes of size texts. Bytes to GB are the views' units; Auto picks one by size; TB only here.
enum SizeFormat : int { SizeBytes = 0, SizeKB = 1, SizeMB = 2, SizeGB = 3, SizeAuto = 4, SizeTB = 5 };

// Binary exponent of a unit's divisor (KB 10, MB 20, GB 30, TB 40); -1 for bytes and the automatic unit.
int sizeUnitShift(int unit);

// A byte count in a unit: Bytes "###,###,##0" with " Bytes" (" BS" with shortBytes); KB, MB, GB,
// TB the count / 1024, 2^20, 2^30, 2^40 with "###,##0.00" and " KB", " MB", " GB", " TB". The suffix
// only with withUnit, except for SizeAuto, which always appends one: GB above 999 MB (1047527424
// bytes, so 1000 MB show as 0.98 GB), MB above 2^20, KB above 1024, else Bytes; it has no TB step.
// Any other unit gives "". Whole counts are divided exactly.
std::string formatSize(int unit, std::int64_t bytes, bool withUnit, bool shortBytes = false,
                       const NumberSeparators& separators = programSeparators());
std::string formatSize(int unit, double bytes, bool withUnit, bool shortBytes = false,
                       const NumberSeparators& separators = programSeparators());

// The unit chosen by size, with a TB step on top: TB above 2^40, GB above 1047527424, MB above
// 2^20, KB above 1024, else "###,###,##0" Bytes. The suffix only with withUnit.
std::string formatSizeAuto(std::int64_t bytes, bool withUnit,
                           const NumberSeparators& separators = programSeparators());
std::string formatSizeAuto(double bytes, bool withUnit,
                           const NumberSeparators& separators = programSeparators());

namespace sizetexts_detail {
template <std::integral T> std::int64_t saturated(T v) {
    if constexpr (std::is_unsigned_v<T>) {
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(v);
}
} // namespace sizetexts_detail

template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t>) std::string
    formatSize(int unit, T bytes, bool withUnit, bool shortBytes = false,
               const NumberSeparators& separators = programSeparators()) {
    return formatSize(unit, sizetexts_detail::saturated(bytes), withUnit, shortBytes, separators);
}
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t>) std::string
    formatSizeAuto(T bytes, bool withUnit, const NumberSeparators& separators = programSeparators()) {
    return formatSizeAuto(sizetexts_detail::saturated(bytes), withUnit, separators);
}

// Text exports: Bytes "###,###,##0" and " Bytes"; KB, MB, GB, TB divided as above with "###,##0.00"
// when decimals is 1, else "###,##0"; SizeAuto and unknown units give "". The suffix only with
// withUnit. Padded with blanks in front to width characters (not bytes); a longer text stays whole.
std::string paddedSizeText(int unit, std::int64_t bytes, int width, bool withUnit, int decimals,
                           const NumberSeparators& separators = programSeparators());

// Local dates of an entry's birth (creation), last write and last access time. A file system
// without that time gives the empty date. A time that gives no valid date returns 9 February 2070
// 20:59:59 and appends one line (texts 2445, 2446, 2447) with date and a blank line to "error.log";
// fileName is used only in that line.
DateTimeValue birthDateOf(const EntryInfo& entry, std::string_view fileName);
DateTimeValue writeDateOf(const EntryInfo& entry, std::string_view fileName);
DateTimeValue accessDateOf(const EntryInfo& entry, std::string_view fileName);

// The first entry of a walk whose times give no valid date, so that the walk writes one line for
// it, not one per such entry: note() every entry whose dates are shown (two comparisons a time for
// dates of this era), log() when the walk ends. The line is the date function's for the first of
// the last write, creation and last access times that gives no date, naming the entry's full path.
class InvalidDateNote {
public:
    void note(const EntryInfo& entry, std::string_view folder) {
        if (m_noted || (givesValidDate(entry.writeTime) && givesValidDate(entry.birthTime) &&
                        givesValidDate(entry.accessTime)))
            return;
        m_noted = true;
        m_entry = entry;
        m_path.assign(folder).append(entry.name);
    }
    // Writes the line of the entry noted, if any, and forgets it.
    void log();

private:
    bool m_noted = false;
    EntryInfo m_entry;
    std::string m_path;
};

// Attribute letters in the order A S H R E L T C O I P, one per set bit (FileAttribute); other bits
// give no letter. 0xFFFFFFFF (-1: nothing known) gives "".
std::string attributeText(std::uint32_t attributes);
