// Desktop entries: any text parses; what it reads is written and read again with the same groups,
// keys and values, and writing that once more gives the same text. A value that is no boolean
// reads as false. A string set through setString
// reads back as it was.
#include "FuzzSupport.h"

#include "foundation/desktop/DesktopEntry.h"

namespace {

// The two entries hold the same groups, keys and string and list values.
bool sameEntries(const DesktopEntry& a, const DesktopEntry& b) {
    if (a.groupNames() != b.groupNames()) return false;
    for (const std::string& group : a.groupNames()) {
        if (a.keys(group) != b.keys(group)) return false;
        for (const std::string& key : a.keys(group))
            if (a.string(key, group) != b.string(key, group) ||
                a.strings(key, group) != b.strings(key, group))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const DesktopEntry read = DesktopEntry::parse(in.text());
    const std::string locale(in.text()), key(in.text()), value(in.text());

    const std::string written = read.text();
    const DesktopEntry again = DesktopEntry::parse(written);
    FUZZ_CHECK(sameEntries(read, again));
    FUZZ_CHECK(again.text() == written);
    for (const std::string& group : read.groupNames())
        for (const std::string& k : read.keys(group)) {
            (void)read.localeString(k, locale, group);
            std::string error;
            const bool value = read.boolean(k, group, &error);
            FUZZ_CHECK(error.empty() || !value);
        }

    // A key the format can hold: letters, digits and "-", as the specification of the format has
    // them; the value any bytes.
    if (key.empty() ||
        key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") !=
            std::string::npos)
        return 0;
    DesktopEntry edited = read;
    edited.setString(key, value);
    const DesktopEntry back = DesktopEntry::parse(edited.text());
    FUZZ_CHECK(back.string(key) == value);
    FUZZ_CHECK(sameEntries(edited, back));
    FUZZ_CHECK(unescapeDesktopString(escapeDesktopString(value)) == value);
    return 0;
}
