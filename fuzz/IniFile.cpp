// The settings file reader: any file reads, and a key written through set() reads back as it was
// given (quoted when blanks or quotes would otherwise be lost), in memory and from the file.
#include "FuzzSupport.h"

#include "foundation/settings/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string path = fuzz::scratchFile("Quolmar.ini", in.text());
    const std::string section(in.text()), key(in.text()), value(in.text());

    IniFile ini(path);
    const std::optional<std::string> before = ini.value(section, key);
    if (before) FUZZ_CHECK(fuzz::validUtf8(*before));
    FUZZ_CHECK(fuzz::validUtf8(ini.get(section, key, "")));

    ini.holdWrites();
    if (!ini.set(section, key, value)) return 0;
    // What reading gives: stray bytes as Latin-1.
    const std::string expected = utf8FromBytes(value);
    FUZZ_CHECK(ini.value(section, key) == expected);
    // Another key of the same section keeps its value.
    FUZZ_CHECK(ini.set(section, "fuzz-other", "x"));
    FUZZ_CHECK(ini.value(section, key) == expected);

    // Written and read again from the file.
    FUZZ_CHECK(ini.releaseWrites(true));
    IniFile again(path);
    FUZZ_CHECK(again.value(section, key) == expected);
    FUZZ_CHECK(again.value(section, "fuzz-other") == std::string("x"));
    return 0;
}
