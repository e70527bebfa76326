#pragma once
// The program's options: every key of section "Optionen" of the settings file, each field named
// after its key, so that one name finds a setting in the file, the key tables and the code (in
// English where the key is German or misleads: SizeDecimals... for SizeFormatNachkommastellen...,
// FolderMenuEntry for Kontextmenu, OneInstance for Instanz, LeaveOutJunctions for NoHardlinks,
// EnterJunctions for ScanHardlinks). Flags are 1 on and 0 off (any other value counts
// as off); units are size-unit codes (0 Bytes, 1 KB, 2 MB, 3 GB). Fonts, the folder box text and the
// largest-files count are kept as the text the file holds.
#include "foundation/settings/ProgramGlobals.h"
#include "lists/Panes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

struct ScanOptions;

inline constexpr const char* kOptionsSection = "Optionen";

// Whether each hideable column of a pane shows: one byte per bar button of the pane's descriptor,
// under the keys the descriptor names. All shown by default.
template <const PaneDescriptor& pane> using ShownColumnBytes = std::array<std::uint8_t, pane.toggleCount()>;
template <const PaneDescriptor& pane> constexpr ShownColumnBytes<pane> allColumnsShown() {
    ShownColumnBytes<pane> shown{};
    shown.fill(1);
    return shown;
}

// A grid's font as the settings file holds it (its pane's fontSizeKey and fontNameKey).
struct GridFont {
    std::string size = "9";
    std::string name = "Tahoma";
};

struct Options {
    // What the scan collects and how the tree looks.
    std::uint8_t CreateListTOP = 0;
    std::uint8_t CreateListHardlink = 0;
    std::uint8_t CreateListJunction = 0;
    std::uint8_t AddHardlinksOnlyOnce = 0;
    std::uint8_t LeaveOutJunctions =
        0;                           // key "NoHardlinks": leave folder links and mount points out of the tree
    std::uint8_t EnterJunctions = 0; // key "ScanHardlinks": walk into folder links and mount points
    std::uint8_t FolderColorFade = 0;
    std::uint8_t FolderShowPercentBar = 0;
    // File icons in the three file lists.
    std::uint8_t ShowIcons = 0;
    std::uint8_t ShowIconsTop = 0;
    std::uint8_t ShowIconsHardlinks = 0;
    // Size units: tree (and tree export), drive table, file list, largest files, hard links.
    std::uint8_t FileSizeFormat = 0;
    std::uint8_t FileSizeFormatDrive = 3;
    std::uint8_t FileSizeFormatFiles = 2;
    std::uint8_t FileSizeFormatTop = 2;
    std::uint8_t FileSizeFormatHardlinks = 2;
    // Panes: the drive table, and which list is the current one (the first that is 1 wins).
    std::uint8_t DiskinfoVisible = 1;
    std::uint8_t FilelistVisible = 1;
    std::uint8_t ToplistVisible = 0;
    std::uint8_t HardlinksVisible = 0;
    std::uint8_t JunctionsVisible = 0;
    // Two decimals in the units above Bytes.
    std::uint8_t SizeDecimalsFolders = 1;
    std::uint8_t SizeDecimalsDrive = 1;
    std::uint8_t SizeDecimalsFiles = 1;
    std::uint8_t SizeDecimalsTop = 1;
    std::uint8_t SizeDecimalsHardlinks = 1;
    // Shown columns of the tree ("ColPercentVisible", "ColFileVisible", "ColFolderVisible") and of
    // the lists ("FileColumn0", ...): see shownColumns.
    ShownColumnBytes<kTreePane> TreeColumn = allColumnsShown<kTreePane>();
    ShownColumnBytes<kFileListPane> FileColumn = allColumnsShown<kFileListPane>();
    ShownColumnBytes<kLargestFilesPane> TopColumn = allColumnsShown<kLargestFilesPane>();
    ShownColumnBytes<kHardlinkPane> HardlinkColumn = allColumnsShown<kHardlinkPane>();
    // The grids' fonts, by Pane.
    std::array<GridFont, kPaneCount> fonts;
    // Date columns of the lists (written only by the options dialog).
    std::string DateFormat = "dd/MM/yyyy hh:nn:ss";
    // Keys of the folder box and the command bars.
    std::string ComboText;
    std::uint8_t BigIcons = 0;
    std::uint8_t SymbolText = 0;
    std::uint8_t FilePreview = 0, FilelistTile = 0;
    std::uint8_t FilePreviewTOP = 0, FilelistTileTOP = 0;
    std::uint8_t HardlinkPreview = 0, HardlinksTile = 0;
    std::string TOPmaxcount = "100"; // the text of the largest-files count box
    // Keys of the options dialog and the single-instance test (read here, written by the dialog).
    int FolderMenuEntry = 0;
    int OneInstance = 1;

    // The shown-column bytes of a pane (empty for a pane whose columns all show), one per button of
    // its descriptor.
    std::span<std::uint8_t> shownColumns(Pane pane);
    std::span<const std::uint8_t> shownColumns(Pane pane) const;
    GridFont& font(Pane pane) { return fonts[static_cast<std::size_t>(pane)]; }
    const GridFont& font(Pane pane) const { return fonts[static_cast<std::size_t>(pane)]; }
};

// A result list's values: whether it is the list in the list pane (its view mark), and what its
// bar commands set: unit, decimals, icons, preview, split and the shown columns. Null (empty) for
// what the list does not have.
template <class Byte> struct ListOptionFieldsOf {
    Byte* shown = nullptr;
    Byte* unit = nullptr;
    Byte* decimals = nullptr;
    Byte* icons = nullptr;
    Byte* preview = nullptr;
    Byte* split = nullptr;
    std::span<Byte> columns;
};
using ListOptionFields = ListOptionFieldsOf<std::uint8_t>;
ListOptionFields listOptionFields(Options& options, Pane pane);
ListOptionFieldsOf<const std::uint8_t> listOptionFields(const Options& options, Pane pane);

// Which keys readOptions reads: all of them (at start), or only those the options dialog sets
// (after it closed: the dialog writes them, the rest of the record stays as the window has it).
enum class OptionKeys { All, OfTheDialog };

// Reads section "Optionen" of the settings file, each key once, numbers by the one rule of
// SettingNumbers.h ("0.4" gives 0, "2.5" gives 2). A missing key, or a value that is no number or
// out of range (a byte flag or unit "x" or "300"), takes the key's default; the other keys are
// read all the same. A "DateFormat" that gives no text for a date takes the default (with a
// debug-log line).
void readOptions(Options& options, OptionKeys keys, const std::string& iniFile = settingsFilePath());

// The keys the options dialog sets ("Kontextmenu", "Instanz", "DateFormat"), by the same rules,
// as stored ("DateFormat" not checked for use): what the dialog shows.
void readOptionsDialogKeys(Options& options, const std::string& iniFile = settingsFilePath());
// Writes those keys as given. False when a write failed.
bool writeOptionsDialogKeys(const Options& options, const std::string& iniFile = settingsFilePath());

// Writes every key except those the options dialog sets (which only the dialog writes, so that
// the record the window read at start never overwrites them at close); other keys of the section
// stay. False (and one error report) when a write failed; the keys after it are not written.
bool writeOptions(const Options& options, const std::string& iniFile = settingsFilePath());

// The wanted length of the largest-files list from TOPmaxcount; 100 when it is not a number.
int topListCount(const Options& options);

// The largest-files count box's rule for a text the user left in it: a number below 5 becomes "5",
// a text that is no number (also an empty one) "100"; any other number stays as typed.
std::string topCountBoxText(const std::string& text);

// The options the scan reads; a flag is on only when it is 1. commandLineMode stays false; the
// command-line road sets it.
ScanOptions toScanOptions(const Options& options);
