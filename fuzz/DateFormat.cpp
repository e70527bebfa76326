// Date patterns, the language's long date and the locale's formats: whatever they hold, a date's
// text stays within its bound and the long date is looked up only a bounded number of times.
#include "FuzzSupport.h"

#include "foundation/formats/DateFormat.h"
#include "foundation/settings/Translation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string pattern(in.text());
    const std::string longDate(in.text());
    const std::string dateFormat(in.text()), timeFormat(in.text()), am(in.text()), pm(in.text());
    const DateSeparators separators{std::string(in.text()), std::string(in.text())};
    const auto seconds = static_cast<std::int64_t>(in.number());

    // The long date of the language, from a translation file (quotes doubled).
    std::string catalogue = "4339,\"";
    for (char c : longDate) {
        if (c == '"') catalogue += '"';
        catalogue += c;
    }
    catalogue += "\"\n";
    loadTranslationFile(fuzz::scratchFile("QuolmarTL.txt", catalogue));
    setProgramDateFormats(dateFormatsFromLocale(dateFormat, timeFormat, am, pm));
    (void)dateSeparatorsFromFormats(dateFormat, timeFormat);

    DateFault fault;
    const DateTimeValue value = toLocalDateTime(FileTime{seconds, 0, true}, &fault);
    FUZZ_CHECK(!value.empty && value.year >= 100 && value.year <= 9999);

    int lookups = 0;
    setTextRequestObserver([&](int number, std::string_view) { lookups += number == 4339; });
    const std::string shown = formatDate(value, pattern, separators);
    const std::string empty = formatDate(DateTimeValue{}, pattern, separators);
    setTextRequestObserver({});
    FUZZ_CHECK(shown.size() <= 256);
    FUZZ_CHECK(empty.size() <= 256);
    FUZZ_CHECK(lookups <= 16);
    return 0;
}
