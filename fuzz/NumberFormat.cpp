// Number masks: any mask formats any value. A whole number shows the same whether it comes as an
// integer or as the double that holds it exactly, and an exact binary fraction (sizes in KB, MB,
// ...) the same as the double of its value: both round the exact value half away from zero.
#include "FuzzSupport.h"

#include "foundation/text/NumberFormat.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string maskText(in.text());
    const NumberSeparators separators{std::string(in.text()), std::string(in.text())};
    const std::uint64_t bits = in.number();
    double real;
    std::memcpy(&real, &bits, sizeof real);
    const auto whole = static_cast<std::int64_t>(in.number());
    const int shift = in.byte() % 64;

    const NumberMask mask(maskText);
    (void)mask.format(real, separators);
    (void)mask.format(whole, separators);
    (void)mask.format(static_cast<std::uint64_t>(bits), separators);
    (void)mask.formatEmpty();
    (void)mask.formatBinaryFraction(whole, shift, separators);
    FUZZ_CHECK(formatNumber(real, maskText, separators) == mask.format(real, separators));
    FUZZ_CHECK(formatNumber(whole, maskText, separators) == mask.format(whole, separators));

    // Below 2^53 every integer is a double, and so is every integer over a power of two. (The
    // empty mask shows a double in its general form, 15 digits, on purpose.)
    if (maskText.empty()) return 0;
    const std::int64_t small = whole % (std::int64_t(1) << 53);
    FUZZ_CHECK(mask.format(small, separators) == mask.format(static_cast<double>(small), separators));
    FUZZ_CHECK(mask.formatBinaryFraction(small, shift, separators) ==
               mask.format(std::ldexp(static_cast<double>(small), -shift), separators));

    const double rounded = roundHalfEven2(real);
    if (std::isfinite(real)) FUZZ_CHECK(std::isfinite(rounded));
    return 0;
}
