// Numbers of the settings file: what the syntax check lets through converts as strtod converts it,
// and a whole number is the value rounded half to even, or nothing when it leaves the 64-bit range.
#include "FuzzSupport.h"

#include "foundation/settings/SettingNumbers.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> number = parseSettingNumber(text);
    const std::optional<std::int64_t> whole = settingWholeNumber(text);
    if (!number) {
        FUZZ_CHECK(!whole);
        return 0;
    }
    FUZZ_CHECK(!std::isnan(*number));
    // The C library reads the same text to the same double ("." is the decimal point in the C
    // locale the fuzzer runs in); hexadecimal, "inf" and "nan" never pass the syntax check.
    const std::string_view trimmed = trimBlanks(text);
    FUZZ_CHECK(trimmed.find_first_of("xXnN") == std::string_view::npos);
    const std::string copy(trimmed);
    char* end = nullptr;
    const double reference = std::strtod(copy.c_str(), &end);
    FUZZ_CHECK(end == copy.c_str() + copy.size());
    FUZZ_CHECK(*number == reference);

    const double rounded = std::nearbyint(*number);
    if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)
        FUZZ_CHECK(whole && static_cast<double>(*whole) == rounded);
    else
        FUZZ_CHECK(!whole);
    return 0;
}
