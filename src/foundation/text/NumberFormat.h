#pragma once
// The one number formatter of the program: VB-style masks as the grid, the exports and the status
// texts use them ("###,###,##0", "###,##0.00", "*##0*%", "*###,###,##0*;;;").
//
// Mask rules:
// - "0" shows a digit or 0, "#" a digit or nothing. In the integer part the count of placeholders
//   from the first "0" on is the least number of digits; higher digits are never cut.
// - "," anywhere in the integer part groups the digits by three with the grouping separator.
// - The first "." is the decimal point (shown as the decimal separator); the placeholders after it
//   give the number of decimals; a trailing zero in a "#" place is left out.
// - Values are rounded to the shown decimals half away from zero, on the exact value: a double's
//   binary value, an integer exactly (no detour through double above 2^53).
// - "*" marks out the mask: when a section holds "*", only the text between a pair of "*" is the
//   mask and everything outside is shown as it stands ("*##0*%" shows 33.33 as "33%"). The "*"
//   themselves are never shown. Without "*" the whole section is the mask.
// - "%" is a plain character and never multiplies by 100: every caller hands in values that are
//   per cent already (the "percent" cells hold 33.33, not 0.3333).
// - Any other character is shown as it stands; "\x" shows x and "..." shows the quoted text, so
//   "\*", "\#" and "\0" give those characters literally.
// - Up to four sections split by ";": positive; negative; zero; empty (no value). A negative
//   value with a negative section is shown without a minus sign in that section's form; with only
//   one section it gets "-" in front. Zero uses the third section when there is one. A section that
//   is present but empty shows the empty text (so "...;;;" shows only positive values). The
//   section is chosen by the value itself, not by its rounded form; a negative value that rounds
//   to zero loses its minus sign. A section without any placeholder is shown as text.
// - The empty mask shows the number in general form (no grouping, up to 15 significant digits).
// - Infinite and NaN values give "".
#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// The separators the masks' "," and "." stand for. Passed in everywhere; the formatter never reads
// the locale itself.
struct NumberSeparators {
    std::string grouping = ",";
    std::string decimal = ".";
};

// The user's locale (LC_ALL / LC_NUMERIC / LANG) read without changing the process locale. A locale
// without a grouping symbol (C, POSIX) keeps ","; bytes that are not UTF-8 are read as Latin-1.
NumberSeparators localeSeparators();

// The rule localeSeparators applies to the locale's raw thousands separator and radix character.
NumberSeparators separatorsFromLocaleFacts(std::string_view thousands, std::string_view radix);

// Program-wide separators, set once at start-up (before any thread runs) from localeSeparators();
// until then "," and ".". They are the default of the size texts.
void setProgramSeparators(const NumberSeparators& separators);
const NumberSeparators& programSeparators();

namespace numbermask_detail {
// One section of a parsed mask; offsets into the mask text.
struct Section {
    std::uint32_t begin = 0, end = 0;           // the section's text
    std::uint32_t fieldBegin = 0, fieldEnd = 0; // the digit field; equal when there is none
    std::uint16_t intCount = 0, minInt = 0;     // integer placeholders, least integer digits
    std::uint16_t fracCount = 0, minFrac = 0;   // decimal placeholders, least decimals shown
    bool grouping = false;
    bool markers = false; // "*" marks out the mask area
    bool hasDigits() const { return fieldBegin != fieldEnd; }
};
struct Layout {
    std::array<Section, 4> sections{};
    int count = 0; // 0: the empty mask (general form)
};
Layout parseMask(std::string_view mask);
std::string formatWhole(const Layout& layout, std::string_view mask, bool negative, std::uint64_t magnitude,
                        const NumberSeparators& separators);
} // namespace numbermask_detail

// A mask parsed once, for formatting many cells with the same mask.
class NumberMask {
public:
    NumberMask() = default; // the empty mask
    explicit NumberMask(std::string_view mask);

    const std::string& text() const { return m_text; }

    std::string format(double value, const NumberSeparators& separators) const;
    template <std::integral T>
    requires(!std::same_as<T, bool>) std::string format(T value, const NumberSeparators& separators)
    const {
        return numbermask_detail::formatWhole(m_layout, m_text, isNegative(value), magnitudeOf(value),
                                              separators);
    }
    // value / 2^shift (shift 0..62), computed exactly: sizes in KB (10), MB (20), GB (30), TB (40).
    std::string formatBinaryFraction(std::int64_t value, int shift, const NumberSeparators& separators) const;
    // The text for a cell without a value: the fourth section as text, or "".
    std::string formatEmpty() const;

    template <std::integral T> static bool isNegative(T value) {
        if constexpr (std::is_signed_v<T>)
            return value < 0;
        else
            return false;
    }
    template <std::integral T> static std::uint64_t magnitudeOf(T value) {
        if constexpr (std::is_signed_v<T>) {
            auto u = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
            return value < 0 ? ~u + 1 : u;
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }

private:
    std::string m_text;
    numbermask_detail::Layout m_layout;
};

// The same without keeping the parsed mask; no allocation beyond the result.
std::string formatNumber(double value, std::string_view mask, const NumberSeparators& separators);
template <std::integral T>
requires(!std::same_as<T, bool>) std::string
    formatNumber(T value, std::string_view mask, const NumberSeparators& separators) {
    return numbermask_detail::formatWhole(numbermask_detail::parseMask(mask), mask,
                                          NumberMask::isNegative(value), NumberMask::magnitudeOf(value),
                                          separators);
}

// The stored twins ("sizeK", "sizeM", "sizeG", "percent"): x rounded to two decimals, a half going
// to the even hundredth. The exact binary value of x decides, so only a value exactly halfway
// (0.125, 0.375, ... : binary fractions) goes to the even neighbour; 0.025, which as a double lies
// a little above 0.025, gives 0.03. The result is the double nearest to the rounded decimal.
// Values too large to have hundredths, infinities and NaN come back unchanged.
double roundHalfEven2(double x);
