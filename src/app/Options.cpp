/*
 * Loads and saves the window's Options in the settings file. Tables pair each key name with a
 * member pointer, so loading and saving walk the same keys in the same order. Every value that is
 * missing, or a number outside its range, falls back to the same member of a default-built
 * Options. Saving stops at the first write that fails and reports it. topListCount and
 * toScanOptions turn the loaded values into the scan's settings.
 */
#include "app/Options.h"

#include "foundation/ErrorReport.h"
#include "foundation/Logs.h"
#include "foundation/Settings.h"
#include "foundation/Trap.h"
#include "foundation/Utf8Text.h"
#include "scan/ScanOptions.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {

// A key name plus a pointer to a byte member. One loop can read or write any of them through
// o.*member.
struct ByteKey {
    const char* key;
    std::uint8_t Options::*member;
};
struct TextKey {
    const char* key;
    std::string Options::*member;
};

// The byte options in the order the settings file has always been read.
constexpr ByteKey kByteKeys[] = {
    {"CreateListTOP", &Options::CreateListTOP},
    {"CreateListHardlink", &Options::CreateListHardlink},
    {"CreateListJunction", &Options::CreateListJunction},
    {"AddHardlinksOnlyOnce", &Options::AddHardlinksOnlyOnce},
    {"NoHardlinks", &Options::NoHardlinks},
    {"ScanHardlinks", &Options::ScanHardlinks},
    {"FolderColorFade", &Options::FolderColorFade},
    {"FolderShowPercentBar", &Options::FolderShowPercentBar},
    {"ShowIcons", &Options::ShowIcons},
    {"ShowIconsTop", &Options::ShowIconsTop},
    {"ShowIconsHardlinks", &Options::ShowIconsHardlinks},
    {"FileSizeFormat", &Options::FileSizeFormat},
    {"FileSizeFormatDrive", &Options::FileSizeFormatDrive},
    {"FileSizeFormatFiles", &Options::FileSizeFormatFiles},
    {"FileSizeFormatTop", &Options::FileSizeFormatTop},
    {"FileSizeFormatHardlinks", &Options::FileSizeFormatHardlinks},
    {"DiskinfoVisible", &Options::DiskinfoVisible},
    {"FilelistVisible", &Options::FilelistVisible},
    {"ToplistVisible", &Options::ToplistVisible},
    {"HardlinksVisible", &Options::HardlinksVisible},
    {"JunctionsVisible", &Options::JunctionsVisible},
    {"ColFileVisible", &Options::ColFileVisible},
    {"ColFolderVisible", &Options::ColFolderVisible},
    {"ColPercentVisible", &Options::ColPercentVisible},
    {"SizeFormatNachkommastellenFolders", &Options::SizeFormatNachkommastellenFolders},
    {"SizeFormatNachkommastellenDrive", &Options::SizeFormatNachkommastellenDrive},
    {"SizeFormatNachkommastellenFiles", &Options::SizeFormatNachkommastellenFiles},
    {"SizeFormatNachkommastellenTop", &Options::SizeFormatNachkommastellenTop},
    {"SizeFormatNachkommastellenHardlinks", &Options::SizeFormatNachkommastellenHardlinks},
};

// Keys of the command bars, read by their builders and written at close with the options.
constexpr ByteKey kBarByteKeys[] = {
    {"BigIcons", &Options::BigIcons},
    {"SymbolText", &Options::SymbolText},
    {"FilePreview", &Options::FilePreview},
    {"FilelistTile", &Options::FilelistTile},
    {"FilePreviewTOP", &Options::FilePreviewTOP},
    {"FilelistTileTOP", &Options::FilelistTileTOP},
    {"HardlinkPreview", &Options::HardlinkPreview},
    {"HardlinksTile", &Options::HardlinksTile},
};

// Font sizes and names are read and written as plain text, with no parsing.
constexpr TextKey kFontKeys[] = {
    {"FontSize", &Options::FontSize},
    {"FontSizeDisk", &Options::FontSizeDisk},
    {"FontSizeFiles", &Options::FontSizeFiles},
    {"FontSizeTOP", &Options::FontSizeTOP},
    {"FontSizeHardlinks", &Options::FontSizeHardlinks},
    {"FontSizeJunctions", &Options::FontSizeJunctions},
    {"FontName", &Options::FontName},
    {"FontNameDisk", &Options::FontNameDisk},
    {"FontNameFiles", &Options::FontNameFiles},
    {"FontNameTOP", &Options::FontNameTOP},
    {"FontNameHardlinks", &Options::FontNameHardlinks},
    {"FontNameJunctions", &Options::FontNameJunctions},
};

// TOPmaxcount is kept as text; its number comes from topListCount.
constexpr TextKey kBarTextKeys[] = {
    {"ComboText", &Options::ComboText},
    {"TOPmaxcount", &Options::TOPmaxcount},
};

// The function-local static is built on first use, so the fallbacks are Options' own default
// member values.
const Options& defaults() {
    static const Options d;
    return d;
}

// A whole number between lo and hi, blanks around it and a leading "+" allowed; nothing else.
std::optional<long long> parseWhole(std::string_view text, long long lo, long long hi) {
    // For example " +42 " gives 42. "42x" fails because from_chars stops before the end, and "++1"
    // fails because from_chars takes no '+'. An overflowing value fails through its error code.
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// The value of key, or its default when the text is missing or no whole number in [lo, hi].
long long readNumber(const std::string& file, std::string_view key, long long fallback, long long lo,
                     long long hi) {
    // The default goes in as the text of fallback, so a missing key parses straight back to it.
    // Only stored text that does not parse is logged.
    std::string text = ProfileGetItem(kOptionsSection, key, std::to_string(fallback), file);
    if (auto v = parseWhole(text, lo, hi)) return *v;
    LogDebug("OptionenLadenMain", {key, text});
    return fallback;
}

std::uint8_t readByte(const std::string& file, std::string_view key, std::uint8_t fallback) {
    // The range is 0..255, so the cast never wraps.
    return static_cast<std::uint8_t>(readNumber(file, key, fallback, 0, 255));
}

template <std::size_t N>
void readArray(const std::string& file, std::string_view name, std::array<std::uint8_t, N>& values,
               const std::array<std::uint8_t, N>& fallback) {
    // The keys are the name plus the index ("FileColumn0", "FileColumn1", …). Each element falls
    // back on its own.
    for (std::size_t i = 0; i < N; ++i)
        values[i] = readByte(file, std::string(name) + std::to_string(i), fallback[i]);
}

template <std::size_t N>
bool saveArray(const std::string& file, std::string_view name, const std::array<std::uint8_t, N>& values) {
    // Returns false at the first failing element; the elements after it are not tried.
    for (std::size_t i = 0; i < N; ++i)
        if (!ProfileSaveItem(kOptionsSection, std::string(name) + std::to_string(i),
                             std::to_string(values[i]), file))
            return false;
    return true;
}

} // namespace

void OptionenLadenMain(Options& o, bool onlyDateFormat, const std::string& file) {
    // With onlyDateFormat the lambda returns right after DateFormat, and every other field of o
    // stays as it was.
    trap({.routine = "OptionenLadenMain", .module = "frmMain"}, [&] {
        const Options& d = defaults();
        o.DateFormat = ProfileGetItem(kOptionsSection, "DateFormat", d.DateFormat, file);
        if (onlyDateFormat) return;

        for (const auto& k : kByteKeys)
            o.*k.member = readByte(file, k.key, d.*k.member);
        readArray(file, "FileColumn", o.FileColumn, d.FileColumn);
        readArray(file, "TopColumn", o.TopColumn, d.TopColumn);
        readArray(file, "HardlinkColumn", o.HardlinkColumn, d.HardlinkColumn);
        for (const auto& k : kFontKeys)
            o.*k.member = ProfileGetItem(kOptionsSection, k.key, d.*k.member, file);
        for (const auto& k : kBarByteKeys)
            o.*k.member = readByte(file, k.key, d.*k.member);
        for (const auto& k : kBarTextKeys)
            o.*k.member = ProfileGetItem(kOptionsSection, k.key, d.*k.member, file);
        // Both are read over the int32 range, so the cast keeps the parsed value.
        o.Kontextmenu =
            static_cast<int>(readNumber(file, "Kontextmenu", d.Kontextmenu, INT32_MIN, INT32_MAX));
        o.Instanz = static_cast<int>(readNumber(file, "Instanz", d.Instanz, INT32_MIN, INT32_MAX));
    });
}

bool OptionenSpeichernMain(const Options& o, const std::string& file) {
    // trap is given false as its fallback result. Each failing key is reported once with the file
    // and key, and the keys after it are not written.
    return trap({.routine = "OptionenSpeichernMain", .module = "frmMain"}, false, [&] {
        auto save = [&](std::string_view key, const std::string& value) {
            if (ProfileSaveItem(kOptionsSection, key, value, file)) return true;
            ShowErrorReport({.routine = "OptionenSpeichernMain", .module = "frmMain"},
                            "the settings file could not be written", {file, key});
            return false;
        };
        for (const auto& k : kByteKeys)
            if (!save(k.key, std::to_string(o.*k.member))) return false;
        // The three arrays share one report without a key, since saveArray does not say which
        // element failed.
        if (!saveArray(file, "FileColumn", o.FileColumn) || !saveArray(file, "TopColumn", o.TopColumn) ||
            !saveArray(file, "HardlinkColumn", o.HardlinkColumn)) {
            ShowErrorReport({.routine = "OptionenSpeichernMain", .module = "frmMain"},
                            "the settings file could not be written", {file});
            return false;
        }
        for (const auto& k : kFontKeys)
            if (!save(k.key, o.*k.member)) return false;
        for (const auto& k : kBarByteKeys)
            if (!save(k.key, std::to_string(o.*k.member))) return false;
        for (const auto& k : kBarTextKeys)
            if (!save(k.key, o.*k.member)) return false;
        return true;
    });
}

// Traced cases: "" or "abc" give 100, "-" gives 100 (nothing left after the sign), "-5" gives 0
// and "250" gives 250. "+5" gives 100 because '+' is not a digit here. A digit string above
// INT32_MAX fails parseWhole and is capped at INT32_MAX.
int topListCount(const Options& o) {
    std::string_view text = trimBlanks(o.TOPmaxcount);
    bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) return 100;
    if (negative) return 0; // asks for no list at all
    auto v = parseWhole(text, 0, INT32_MAX);
    return v ? static_cast<int>(*v) : INT32_MAX;
}

// Only the fields below are set; the rest keep ScanOptions' defaults. commandLineMode is false
// because this road feeds the window.
ScanOptions toScanOptions(const Options& o) {
    ScanOptions s;
    s.createListTop = o.CreateListTOP != 0;
    s.createListHardlink = o.CreateListHardlink != 0;
    s.createListJunction = o.CreateListJunction != 0;
    s.addHardlinksOnlyOnce = o.AddHardlinksOnlyOnce != 0;
    s.noHardlinks = o.NoHardlinks != 0;
    s.scanHardlinks = o.ScanHardlinks != 0;
    s.folderColorFade = o.FolderColorFade != 0;
    s.folderShowPercentBar = o.FolderShowPercentBar != 0;
    s.topCount = topListCount(o);
    s.commandLineMode = false;
    return s;
}
