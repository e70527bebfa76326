// Trash records: percent encoding of any path decodes back to it through the desktop-entry reader
// that reads a record, decoding any text never grows it, and a deletion date is
// "YYYY-MM-DDThh:mm:ss" or none.
#include "FuzzSupport.h"

#include "foundation/desktop/DesktopEntry.h"
#include "foundation/desktop/Trash.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "YYYY-MM-DDThh:mm:ss" with numbers in their ranges.
bool isDeletionDate(std::string_view d) {
    static constexpr std::string_view kShape = "0000-00-00T00:00:00";
    if (d.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (kShape[i] == '0' ? !isDigit(d[i]) : d[i] != kShape[i]) return false;
    const auto two = [&](std::size_t at) { return (d[at] - '0') * 10 + (d[at + 1] - '0'); };
    return two(5) >= 1 && two(5) <= 12 && two(8) >= 1 && two(8) <= 31 && two(11) <= 23 && two(14) <= 59 &&
           two(17) <= 60;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string_view record = in.text();
    const std::string path(in.text());
    const auto when = static_cast<std::time_t>(in.number());

    const std::string date = trashDeletionDate(when);
    FUZZ_CHECK(date.empty() || isDeletionDate(date));

    const std::string encoded = percentEncodePath(path);
    FUZZ_CHECK(
        encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/%") ==
        std::string::npos);
    FUZZ_CHECK(percentDecode(encoded) == path);
    const DesktopEntry written =
        DesktopEntry::parse("[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + date + "\n");
    FUZZ_CHECK(percentDecode(written.string("Path", "Trash Info")) == path);
    FUZZ_CHECK(written.string("DeletionDate", "Trash Info") == date);

    // A record as another program may have left it.
    const DesktopEntry read = DesktopEntry::parse(record);
    const std::string recordPath = read.string("Path", "Trash Info");
    FUZZ_CHECK(percentDecode(recordPath).size() <= recordPath.size());
    FUZZ_CHECK(percentDecode(record).size() <= record.size());
    return 0;
}
