#pragma once
// Where and how large the main window reopens. Section "Form" of the settings file keeps the
// values in twips, 15 to the logical pixel. Everything here is arithmetic over plain rectangles
// in logical pixels, so it needs no screen; the window layer reads the screens and applies.
#include <string>
#include <utility>
#include <vector>

inline constexpr int kTwipsPerPixel = 15;

// Defaults of section "Form", twips.
inline constexpr int kFormDefaultWidth = 11715;
inline constexpr int kFormDefaultHeight = 8190;
inline constexpr int kFormDefaultTreeWidth = 3675; // "TVW"
// Tree width used when the stored one does not fit the stored window.
inline constexpr int kFormFallbackTreeWidth = 2190;

// Smallest normal window restored, pixels: below this the window cannot show its bars.
inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 240;
// Narrowest right side (drive table, lists, preview) that a restored or fitted tree width leaves,
// pixels: 3500 twips, below which the lists' bar already has to squeeze its buttons.
inline constexpr int kMinRightSideWidth = 233;

// Whole pixels and twips; halves go to the even neighbour.
int twipsToPixels(double twips);
int pixelsToTwips(double pixels);

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    // Half-open: the right and bottom edges belong to the next rectangle.
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const PixelRect&) const = default;
};

// "WindowState" of section "Form".
enum class WindowShowState { Normal = 0, Minimized = 1, Maximized = 2 };

// The values of section "Form", twips.
struct FormValues {
    int left = 0;
    int top = 0;
    int width = kFormDefaultWidth;
    int height = kFormDefaultHeight;
    int treeWidth = kFormDefaultTreeWidth;
    WindowShowState state = WindowShowState::Normal;
    bool operator==(const FormValues&) const = default;
};

// Reads section "Form". A missing Left or Top centres a window of the design size (twips) on the
// primary screen (pixels). A malformed value, or a window state other than 0, 1, 2, takes the
// key's default and leaves a debug-log line.
FormValues readFormValues(const std::string& iniFile, const PixelRect& primaryScreen,
                          int designWidth = kFormDefaultWidth, int designHeight = kFormDefaultHeight);

// The widest tree pane that leaves the right side of a window of windowWidth pixels its minimum
// (0 when the window is narrower than that minimum).
int widestTreeWidth(int windowWidth);

// The window as it is to be opened.
struct WindowPlacement {
    PixelRect normal;                                // the normal (restored) window, pixels
    int treeWidth = 0;                               // position of the main splitter, pixels
    WindowShowState state = WindowShowState::Normal; // never Minimized: the window never opens so
    bool operator==(const WindowPlacement&) const = default;
};

// The stored values checked against the screens (pixels, the primary first; they may lie at
// negative coordinates, left of or above the primary):
// - width and height no smaller than the minimum; a larger window than the screens stays as it is;
// - a top-left corner that lies on some screen is kept, also when part of the window is outside;
//   otherwise each coordinate outside the nearest screen's range goes to that screen's left or
//   top edge (the nearest screen to the corner; the first of equally near ones);
// - a tree width beyond the stored window width, or negative, becomes 2190 twips.
// An empty screen list keeps the position.
WindowPlacement restoreWindowPlacement(const FormValues& values, const std::vector<PixelRect>& screens);

// What the close writes: the normal geometry (pixels; for a minimised or maximised window the
// rectangle it returns to) and the main splitter's position (pixels), in twips.
FormValues formValuesToSave(WindowShowState state, const PixelRect& normalGeometry, int treeWidthPixels);

// The keys to write in their order: "WindowState", "Left", "Top", "Width", "Height", "TVW".
// Left and Top only when positionKnown (a platform that does not tell window positions would
// otherwise overwrite the stored ones with meaningless values).
std::vector<std::pair<std::string, std::string>> formEntries(const FormValues& values, bool positionKnown);

// Writes formEntries to section "Form". False when a write failed.
bool writeFormValues(const FormValues& values, bool positionKnown, const std::string& iniFile);
