#pragma once
// The seven command-bar sets of the main window: creation, the settings they share, the main bar,
// building all of them in the window's load order, the busy state of their controls, icon size
// and captions below icons, and their layout file.
#include "commandbars/CommandBars.h"
#include "commandbars/PaneBars.h"
#include "options/Options.h"

#include <array>
#include <string>

class QWidget;

// The window's bar sets. The window places each one: mainBar above the panes, each other set at
// the top of its pane.
struct WindowBars {
    CommandBars* mainBar = nullptr;
    CommandBars* treeBar = nullptr;
    CommandBars* driveBar = nullptr;
    CommandBars* fileListBar = nullptr;
    CommandBars* largestFilesBar = nullptr;
    CommandBars* hardlinkBar = nullptr;
    CommandBars* junctionBar = nullptr;

    // mainBar, treeBar, driveBar, fileListBar, largestFilesBar, hardlinkBar, junctionBar.
    std::array<CommandBars*, 7> all() const;
    // The bar set above a pane.
    CommandBars* of(Pane pane) const { return all()[static_cast<std::size_t>(pane) + 1]; }
};

// Creates the seven empty sets, each named after its design name (a pane's set as its descriptor
// names it), as children of parent.
WindowBars createWindowBars(QWidget* parent);

// What the main bar's marks start from. Option bytes check only when they are 1.
struct MainBarOptions {
    int DiskinfoVisible = 0;
    int FilelistVisible = 0;
    int ToplistVisible = 0;
    int HardlinksVisible = 0;
    int JunctionsVisible = 0;
    int CreateListTOP = 0;
    int CreateListHardlink = 0;
    int CreateListJunction = 0;
    int AddHardlinksOnlyOnce = 0;
    int EnterJunctions = 0;
    int LeaveOutJunctions = 0;
    int FolderColorFade = 0;
    int FolderShowPercentBar = 0;
    int BigIcons = 0;
    int SymbolText = 0;
};

// Everything the seven builders start from.
struct WindowBarOptions {
    MainBarOptions main;
    TreeBarOptions report;
    int FileSizeFormatDrive = 3;
    // The result lists' bars, by Pane (the entries of the tree and the drive table go unused).
    std::array<ListBarOptions, kPaneCount> lists;
    ListBarOptions& list(Pane pane) { return lists[static_cast<std::size_t>(pane)]; }
    const ListBarOptions& list(Pane pane) const { return lists[static_cast<std::size_t>(pane)]; }
};

// What the seven builders start from, taken from the options record.
WindowBarOptions windowBarOptions(const Options& options);

// The check mark of the control with that id (false when the set has no such control); toggleMark
// flips it and returns the new mark.
bool markOf(const CommandBars* set, int id);
bool toggleMark(CommandBars* set, int id);

// Lines a wrapping bar of the window takes at most; what does not fit goes to its overflow button.
inline constexpr int kBarLineLimit = 3;

// Settings shared by the seven sets: the icon theme, the image list, 16 pixel icons, the line
// limit and the overflow buttons' name.
void setUpBarSets(const WindowBars& bars);
// The main bar. folderBox: the window's folder box, hosted by control 50 (the bar takes it over).
void buildMainBar(CommandBars& mainBar, const MainBarOptions& options, QWidget* folderBox);

// The window load's order: setUpBarSets, buildMainBar, then the bars of the file list,
// the drive table, the tree, the largest files, the hard links and the junctions.
void buildWindowBars(const WindowBars& bars, const WindowBarOptions& options, QWidget* folderBox);

// Busy state of the bars. Disabling: every control of the main bar but the folder box (which the
// window makes read-only meanwhile, so that a focus there stays), then Stop (found by its id)
// again unless keepStopDisabled; every control of the command bar of the tree, drive, file,
// hard-link and junction bars; on the largest-files bar only delete, trash, save and print (the
// count box and view commands stay usable). Enabling undoes it and leaves Stop disabled.
void disableBarControls(const WindowBars& bars, bool keepStopDisabled);
void enableBarControls(const WindowBars& bars);

// Icon size from the mark of command 27 of mainBar (32 pixels when checked, else 16) for all seven
// sets, then their layout; returns the mark. The window then fits the drive table and the grids.
bool applyToolbarIconSize(const WindowBars& bars);
// Captions below icons from the mark of command 34: every bar of mainBar, the command bar (bar 2)
// of the six other sets; then their layout; returns the mark.
bool applyToolbarIconText(const WindowBars& bars);

// The layout file beside the settings: configPath + "Toolbar.dat".
std::string toolbarLayoutFile();
// Restores the sets' layout from the file (see loadCommandBarsLayout); returns the sets restored.
int restoreToolbarLayout(const WindowBars& bars, const std::string& path);
// Saves the sets' layout in one atomic write; in command-line mode nothing is written. True when
// the file was written.
bool saveToolbarLayout(const WindowBars& bars, const std::string& path, bool commandLineMode);
