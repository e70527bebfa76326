/*
 * Moves the options record to and from section "Optionen" of the settings file. Tables pair each
 * key with a pointer to its Options field, so readOptions and writeOptions walk the same tables in
 * the same order through o.*member, and a default-constructed Options supplies every fallback. The
 * dialog's keys are read by readOptions but written only by writeOptionsDialogKeys. The rest maps
 * a pane to its fields, settles the largest-files count text and builds the scan's options from
 * the record.
 */
#include "options/Options.h"

#include "foundation/errors/ErrorReport.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/formats/DateFormat.h"
#include "foundation/settings/SettingNumbers.h"
#include "foundation/settings/Settings.h"
#include "scan/ScanOptions.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

// Each table entry names the key and the Options field it fills, so one loop reads or writes a
// whole table; a field added to Options is neither read nor written until it is put in a table.
struct ByteKey {
    const char* key;
    std::uint8_t Options::*member;
};
struct TextKey {
    const char* key;
    std::string Options::*member;
};
struct NumberKey {
    const char* key;
    int Options::*member;
};

// The byte options in the order the settings file has always been read.
constexpr ByteKey kByteKeys[] = {
    {"CreateListTOP", &Options::CreateListTOP},
    {"CreateListHardlink", &Options::CreateListHardlink},
    {"CreateListJunction", &Options::CreateListJunction},
    {"AddHardlinksOnlyOnce", &Options::AddHardlinksOnlyOnce},
    {"NoHardlinks", &Options::LeaveOutJunctions},
    {"ScanHardlinks", &Options::EnterJunctions},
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
    {"SizeFormatNachkommastellenFolders", &Options::SizeDecimalsFolders},
    {"SizeFormatNachkommastellenDrive", &Options::SizeDecimalsDrive},
    {"SizeFormatNachkommastellenFiles", &Options::SizeDecimalsFiles},
    {"SizeFormatNachkommastellenTop", &Options::SizeDecimalsTop},
    {"SizeFormatNachkommastellenHardlinks", &Options::SizeDecimalsHardlinks},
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

// These values go to and from the file as text with no number check; TOPmaxcount only becomes a
// count in topListCount.
constexpr TextKey kBarTextKeys[] = {
    {"ComboText", &Options::ComboText},
    {"TOPmaxcount", &Options::TOPmaxcount},
};

// The keys the options dialog sets. The dialog reads and writes them itself, writeOptions leaves
// them as the dialog wrote them, and after the dialog the window reads them back into its record.
constexpr NumberKey kDialogNumberKeys[] = {
    {"Kontextmenu", &Options::FolderMenuEntry},
    {"Instanz", &Options::OneInstance},
};
constexpr TextKey kDialogTextKeys[] = {
    {"DateFormat", &Options::DateFormat},
};

// Built once on first use; every fallback is the field's initial value in Options, so a default
// changed there changes what a missing key reads as.
const Options& defaults() {
    static const Options d;
    return d;
}

// The date format the lists show: the stored one, or the default (and a debug-log line) when that
// gives no text for a date.
std::string usableDateFormat(const std::string& stored) {
    // Any date will do: a format that shows nothing for one shows nothing for all.
    const DateTimeValue sample{
        .year = 2001, .month = 2, .day = 3, .hour = 4, .minute = 5, .second = 6, .empty = false};
    // A non-empty result for the sample keeps the stored format as it is; only an empty one falls
    // back.
    if (!formatDate(sample, stored, programDateSeparators()).empty()) return stored;
    logDebugEntry("OptionenLadenMain: DateFormat shows no text, the default is used", {stored});
    return defaults().DateFormat;
}

// The bounds 0 and 255 given to readSettingNumber match the byte the result is cast to.
std::uint8_t readByte(const std::string& file, std::string_view key, std::uint8_t fallback) {
    return static_cast<std::uint8_t>(readSettingNumber(kOptionsSection, key, fallback, 0, 255, file));
}

// The panes whose columns can be hidden, in the order their keys are written.
constexpr Pane kShownColumnPanes[] = {Pane::Tree, Pane::FileList, Pane::LargestFiles, Pane::Hardlinks};

} // namespace

void readOptions(Options& o, OptionKeys keys, const std::string& file) {
    trap({.routine = "OptionenLadenMain", .module = "frmMain"}, [&] {
        const Options& d = defaults();
        // The dialog keys come first and DateFormat is checked right after, so a call with
        // OfTheDialog has done all its work when it returns below and leaves every other field as
        // the caller had it.
        readOptionsDialogKeys(o, file);
        o.DateFormat = usableDateFormat(o.DateFormat);
        if (keys == OptionKeys::OfTheDialog) return;

        for (const auto& k : kByteKeys)
            o.*k.member = readByte(file, k.key, d.*k.member);
        // Each pane's hideable columns read one key per button, named by the pane's descriptor for
        // index i, with the default record's byte as fallback; the span's length fixes how many
        // keys are read.
        for (Pane pane : kShownColumnPanes) {
            const std::span<std::uint8_t> shown = o.shownColumns(pane);
            for (std::size_t i = 0; i < shown.size(); ++i)
                shown[i] = readByte(file, paneDescriptor(pane).shownKey(int(i)), d.shownColumns(pane)[i]);
        }
        // Sizes and names are read in two passes over kPanes, in the order writeOptions writes
        // them; both stay text.
        for (const PaneDescriptor* pane : kPanes)
            o.font(pane->pane).size =
                readSetting(kOptionsSection, pane->fontSizeKey, d.font(pane->pane).size, file);
        for (const PaneDescriptor* pane : kPanes)
            o.font(pane->pane).name =
                readSetting(kOptionsSection, pane->fontNameKey, d.font(pane->pane).name, file);
        for (const auto& k : kBarByteKeys)
            o.*k.member = readByte(file, k.key, d.*k.member);
        for (const auto& k : kBarTextKeys)
            o.*k.member = readSetting(kOptionsSection, k.key, d.*k.member, file);
    });
}

// Reads the dialog keys with the defaults as fallback but, unlike readOptions, leaves DateFormat
// unchecked, so the dialog shows what the file holds.
void readOptionsDialogKeys(Options& o, const std::string& file) {
    const Options& d = defaults();
    for (const auto& k : kDialogNumberKeys)
        o.*k.member = readSettingInt(kOptionsSection, k.key, d.*k.member, file);
    for (const auto& k : kDialogTextKeys)
        o.*k.member = readSetting(kOptionsSection, k.key, d.*k.member, file);
}

bool writeOptionsDialogKeys(const Options& o, const std::string& file) {
    // The first failed write stops and returns false without a report; keys after it stay as the
    // file had them.
    for (const auto& k : kDialogNumberKeys)
        if (!writeSetting(kOptionsSection, k.key, std::to_string(o.*k.member), file)) return false;
    for (const auto& k : kDialogTextKeys)
        if (!writeSetting(kOptionsSection, k.key, o.*k.member, file)) return false;
    return true;
}

bool writeOptions(const Options& o, const std::string& file) {
    return trap({.routine = "OptionenSpeichernMain", .module = "frmMain"}, false, [&] {
        // A failing write is reported and ends the whole save, since every loop below returns at
        // the first false: one report at most per call.
        auto save = [&](std::string_view key, const std::string& value) {
            if (writeSetting(kOptionsSection, key, value, file)) return true;
            showErrorReport({.routine = "OptionenSpeichernMain", .module = "frmMain"},
                            "the settings file could not be written", {file, key});
            return false;
        };
        // Bytes go out as decimal text, so 3 is written as "3" and read back by readByte.
        for (const auto& k : kByteKeys)
            if (!save(k.key, std::to_string(o.*k.member))) return false;
        for (Pane pane : kShownColumnPanes) {
            const std::span<const std::uint8_t> shown = o.shownColumns(pane);
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (!save(paneDescriptor(pane).shownKey(int(i)), std::to_string(shown[i]))) return false;
        }
        for (const PaneDescriptor* pane : kPanes)
            if (!save(pane->fontSizeKey, o.font(pane->pane).size)) return false;
        for (const PaneDescriptor* pane : kPanes)
            if (!save(pane->fontNameKey, o.font(pane->pane).name)) return false;
        for (const auto& k : kBarByteKeys)
            if (!save(k.key, std::to_string(o.*k.member))) return false;
        // TOPmaxcount is written as the box left it, for example "7.5", and is only made a number
        // by topListCount.
        for (const auto& k : kBarTextKeys)
            if (!save(k.key, o.*k.member)) return false;
        return true;
    });
}

namespace {

// Options and const Options alike: Byte is std::uint8_t or const std::uint8_t.
template <class Byte, class Record> std::span<Byte> shownColumnsOf(Record& o, Pane pane) {
    // DriveTable and Junctions have no shown-column array and give an empty span;
    // kShownColumnPanes lists only the four that have one, so the read and write loops never meet
    // the empty case.
    switch (pane) {
    case Pane::Tree:
        return o.TreeColumn;
    case Pane::FileList:
        return o.FileColumn;
    case Pane::LargestFiles:
        return o.TopColumn;
    case Pane::Hardlinks:
        return o.HardlinkColumn;
    case Pane::DriveTable:
    case Pane::Junctions:
        break;
    }
    return {};
}

template <class Byte, class Record> ListOptionFieldsOf<Byte> listOptionFieldsOf(Record& o, Pane pane) {
    // Junctions get only the shown mark, and Tree and DriveTable get nothing, so callers must
    // check each pointer for null before use.
    switch (pane) {
    case Pane::FileList:
        return {.shown = &o.FilelistVisible,
                .unit = &o.FileSizeFormatFiles,
                .decimals = &o.SizeDecimalsFiles,
                .icons = &o.ShowIcons,
                .preview = &o.FilePreview,
                .split = &o.FilelistTile,
                .columns = o.FileColumn};
    case Pane::LargestFiles:
        return {.shown = &o.ToplistVisible,
                .unit = &o.FileSizeFormatTop,
                .decimals = &o.SizeDecimalsTop,
                .icons = &o.ShowIconsTop,
                .preview = &o.FilePreviewTOP,
                .split = &o.FilelistTileTOP,
                .columns = o.TopColumn};
    case Pane::Hardlinks:
        return {.shown = &o.HardlinksVisible,
                .unit = &o.FileSizeFormatHardlinks,
                .decimals = &o.SizeDecimalsHardlinks,
                .icons = &o.ShowIconsHardlinks,
                .preview = &o.HardlinkPreview,
                .split = &o.HardlinksTile,
                .columns = o.HardlinkColumn};
    case Pane::Junctions:
        return {.shown = &o.JunctionsVisible, .columns = {}};
    case Pane::Tree:
    case Pane::DriveTable:
        break;
    }
    return {};
}

} // namespace

std::span<std::uint8_t> Options::shownColumns(Pane pane) {
    return shownColumnsOf<std::uint8_t>(*this, pane);
}

std::span<const std::uint8_t> Options::shownColumns(Pane pane) const {
    return shownColumnsOf<const std::uint8_t>(*this, pane);
}

ListOptionFields listOptionFields(Options& o, Pane pane) {
    return listOptionFieldsOf<std::uint8_t>(o, pane);
}

ListOptionFieldsOf<const std::uint8_t> listOptionFields(const Options& o, Pane pane) {
    return listOptionFieldsOf<const std::uint8_t>(o, pane);
}

int topListCount(const Options& o) {
    const std::optional<std::int64_t> count = settingWholeNumber(o.TOPmaxcount);
    // Text that settingWholeNumber does not take as a whole number gives 100, the same as the
    // default TOPmaxcount.
    if (!count) return 100;
    // A count above INT32_MAX is cut to INT32_MAX so the cast to int keeps its value; one below 0
    // becomes 0.
    return static_cast<int>(std::clamp<std::int64_t>(*count, 0, INT32_MAX)); // below 0: no list at all
}

std::string topCountBoxText(const std::string& text) {
    const std::optional<double> n = parseSettingNumber(text);
    // No number, or an infinite or NaN one, gives "100".
    if (!n || !std::isfinite(*n)) return "100";
    // Only the lower bound is enforced, and a kept number is not rewritten: "4" gives "5", while
    // "5" and "12.5" stay as typed.
    return *n < 5 ? "5" : text;
}

ScanOptions toScanOptions(const Options& o) {
    ScanOptions s;
    // Each flag is on only for exactly 1: a stored 2 reads as off although readByte accepted it.
    s.createListTop = o.CreateListTOP == 1;
    s.createListHardlink = o.CreateListHardlink == 1;
    s.createListJunction = o.CreateListJunction == 1;
    s.addHardlinksOnlyOnce = o.AddHardlinksOnlyOnce == 1;
    s.leaveOutJunctions = o.LeaveOutJunctions == 1;
    s.enterJunctions = o.EnterJunctions == 1;
    s.folderColorFade = o.FolderColorFade == 1;
    s.folderShowPercentBar = o.FolderShowPercentBar == 1;
    // The count comes from the stored text through topListCount, not from a separate number field.
    s.topCount = topListCount(o);
    s.commandLineMode = false;
    return s;
}
