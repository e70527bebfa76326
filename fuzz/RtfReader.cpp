// Rich text: any bytes read into at least one paragraph of runs of valid UTF-8, neighbouring runs
// in different formats, never more text than the bytes can stand for.
#include "FuzzSupport.h"

#include "foundation/text/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)looksLikeRtf(bytes);
    const RtfDocument doc = readRtf(bytes);
    FUZZ_CHECK(!doc.paragraphs.empty());
    std::size_t text = 0;
    for (const RtfParagraph& p : doc.paragraphs) {
        for (std::size_t i = 0; i < p.runs.size(); ++i) {
            const RtfRun& run = p.runs[i];
            FUZZ_CHECK(!run.text.empty());
            FUZZ_CHECK(fuzz::validUtf8(run.text));
            FUZZ_CHECK(run.format.halfPoints > 0);
            if (i > 0) FUZZ_CHECK(!(p.runs[i - 1].format == run.format));
            text += run.text.size();
        }
    }
    // Each byte stands for at most one character of at most four bytes.
    FUZZ_CHECK(text <= 4 * size);
    FUZZ_CHECK(doc.paragraphs.size() <= size + 1);
    return 0;
}
