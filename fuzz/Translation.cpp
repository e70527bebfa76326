// Catalogues and the translation file: any bytes read; every text is UTF-8 without a line break,
// and written back as a catalogue the texts read the same. Texts fill their placeholders, control
// tags parse.
#include "FuzzSupport.h"

#include "foundation/settings/Translation.h"

#include <map>

namespace {

// A catalogue of these texts: one line each, the text quoted with its quotes doubled.
std::string catalogueOf(const std::unordered_map<int, std::string>& texts) {
    std::string out = "# written back\r\n";
    for (const auto& [number, text] : texts) {
        out += std::to_string(number) + ",\"";
        for (char c : text) {
            if (c == '"') out += '"';
            out += c;
        }
        out += "\"\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string_view file = in.text();
    const std::string tag(in.text()), value1(in.text()), value2(in.text());

    const std::unordered_map<int, std::string> texts = parseTextCatalogue(file);
    for (const auto& [number, text] : texts) {
        FUZZ_CHECK(number > 0);
        FUZZ_CHECK(fuzz::validUtf8(text));
        FUZZ_CHECK(text.find_first_of("\r\n") == std::string::npos);
    }
    FUZZ_CHECK(parseTextCatalogue(catalogueOf(texts)) == texts);

    (void)parseControlTag(tag, false);
    (void)parseControlTag(tag, true);

    // The same texts as the translation file: TL fills them, controlText shows them.
    loadTranslationFile(fuzz::scratchFile("QuolmarTL.txt", file));
    int shown = 0;
    for (const auto& [number, text] : texts) {
        if (++shown > 8) break;
        const std::string filled = TL(number, "Vorgabe", {value1, value2, 10});
        if (text.find('%') == std::string::npos) FUZZ_CHECK(filled == (text.empty() ? "Vorgabe" : text));
        (void)controlText(std::to_string(number), "current");
    }
    (void)controlText(tag, "current");
    return 0;
}
