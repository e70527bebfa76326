/*
 * Tests saving and restoring the main window's place. Stored values are twips, at 15 per pixel
 * with halves rounded to even. `restoreWindowPlacement` keeps a stored position on any known
 * screen and otherwise pulls it onto the nearest one, and it sets the tree width and opening
 * state. `readFormValues` supplies defaults centred on the primary screen and logs malformed keys,
 * and `formValuesToSave`/`writeFormValues` write the values back so that they read back to the
 * same window.
 */
#include "app/WindowPlacement.h"

#include "foundation/settings/Settings.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Screen rectangles are left, top, width and height in pixels; these place monitors left of, right
// of and above the primary.
const PixelRect kPrimary{0, 0, 1920, 1080};
const PixelRect kLeftMonitor{-1280, 0, 1280, 1024};
const PixelRect kSmallRight{1920, 0, 1280, 720};
const PixelRect kAbove{0, -1080, 1920, 1080};

// Defaults are 11715 by 8190 twips with a 3675-twip tree, which are 781 by 546 and 245 pixels.
FormValues form(int left, int top, int width = kFormDefaultWidth, int height = kFormDefaultHeight,
                int tree = kFormDefaultTreeWidth, WindowShowState state = WindowShowState::Normal) {
    return {left, top, width, height, tree, state};
}

TEST(WindowPlacement, ConversionsRoundHalvesToEven) {
    const struct {
        double twips;
        int pixels;
    } toPixels[] = {{3675, 245}, {11715, 781}, {7.5, 0},    {22.5, 2},
                    {37.5, 2},   {-7.5, 0},    {-22.5, -2}, {14, 1}};
    for (const auto& c : toPixels)
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(pixelsToTwips(781), 11715);
    EXPECT_EQ(pixelsToTwips(0.5), 8);  // 7.5
    EXPECT_EQ(pixelsToTwips(1.5), 22); // 22.5
    EXPECT_EQ(pixelsToTwips(-1000), -15000);
}

// A coordinate inside the nearest screen's range is kept, and one outside it is set to that
// screen's left or top edge. For example, 37500 becomes 2500 px, inside the right monitor's x
// range; 13500 becomes 900 px, below its 720 px height, so y becomes 0. The right edge is
// exclusive: 28800 twips is 1920 px, which gives 0. With no screens the position is kept as is.
// The size is raised to at least 320 by 240 but never shrunk.
TEST(WindowPlacement, PositionIsKeptOnAnyScreenAndPulledBackOtherwise) {
    const struct {
        const char* what;
        std::vector<PixelRect> screens;
        FormValues stored;
        PixelRect expected;
    } cases[] = {
        {"on the screen", {kPrimary}, form(1500, 3000), {100, 200, 781, 546}},
        {"partly outside stays", {kPrimary}, form(27000, 15000), {1800, 1000, 781, 546}},
        {"beyond the right edge", {kPrimary}, form(30000, 1500), {0, 100, 781, 546}},
        {"at the right edge exactly", {kPrimary}, form(28800, 1500), {0, 100, 781, 546}},
        {"below the bottom", {kPrimary}, form(1500, 16500), {100, 0, 781, 546}},
        {"negative on a single screen", {kPrimary}, form(-1500, -1500), {0, 0, 781, 546}},
        {"on a monitor left of the primary",
         {kPrimary, kLeftMonitor},
         form(-15000, 1500),
         {-1000, 100, 781, 546}},
        {"on a monitor above the primary", {kPrimary, kAbove}, form(1500, -9000), {100, -600, 781, 546}},
        {"left monitor gone", {kPrimary}, form(-15000, 1500), {0, 100, 781, 546}},
        // Off both: nearest is the shorter right monitor, whose range holds x but not y.
        {"below a shorter neighbour", {kPrimary, kSmallRight}, form(37500, 13500), {2500, 0, 781, 546}},
        {"far left of a left monitor", {kPrimary, kLeftMonitor}, form(-30000, 1500), {-1280, 100, 781, 546}},
        {"no screens known", {}, form(-30000, 99000), {-2000, 6600, 781, 546}},
        {"tiny size grows to the minimum", {kPrimary}, form(0, 0, 150, -30), {0, 0, 320, 240}},
        {"oversized stays", {kPrimary}, form(0, 0, 45000, 30000), {0, 0, 3000, 2000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restoreWindowPlacement(c.stored, c.screens).normal, c.expected) << c.what;
}

// A stored tree width of 8130 twips (542 px) leaves 239 px on the right and is kept; 8250 leaves
// 231 px and falls back to 245. A stored tree too wide or negative gives 146 in a 781-px window,
// and 167 where the window is only 400 px. A minimised window opens normal.
TEST(WindowPlacement, TreeWidthAndState) {
    const struct {
        int tree, width;
        WindowShowState stored;
        int treePixels;
        WindowShowState opened;
    } cases[] = {
        {3675, 11715, WindowShowState::Normal, 245, WindowShowState::Normal},
        {11715, 11715, WindowShowState::Maximized, 245, WindowShowState::Maximized}, // no right side left
        {8130, 11715, WindowShowState::Normal, 542, WindowShowState::Normal}, // leaves the right side 239
        {8250, 11715, WindowShowState::Normal, 245, WindowShowState::Normal}, // leaves it 231: the default
        {3675, 7200, WindowShowState::Normal, 245, WindowShowState::Normal},  // 480 wide: fits
        {3675, 6000, WindowShowState::Normal, 167,
         WindowShowState::Normal}, // 400 wide: the default is too wide
        {11716, 11715, WindowShowState::Normal, 146, WindowShowState::Normal}, // wider than the window: 2190
        {-15, 11715, WindowShowState::Normal, 146, WindowShowState::Normal},
        {3675, 11715, WindowShowState::Minimized, 245, WindowShowState::Normal}, // never opens minimised
    };
    for (const auto& c : cases) {
        WindowPlacement p = restoreWindowPlacement(form(0, 0, c.width, 8190, c.tree, c.stored), {kPrimary});
        EXPECT_EQ(p.treeWidth, c.treePixels) << c.tree;
        EXPECT_EQ(p.state, c.opened) << c.tree;
    }
}

TEST(WindowPlacement, MissingValuesTakeDefaultsCentredOnThePrimary) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    // 1366 x 768: (20490 - 11715) / 2 = 4387.5 -> 4388; (11520 - 8190) / 2 = 1665.
    EXPECT_EQ(readFormValues(ini, {0, 0, 1366, 768}), form(4388, 1665));
    // A primary right of a left monitor starts at 1280 px = 19200 twips.
    EXPECT_EQ(readFormValues(ini, {1280, 0, 1366, 768}).left, 19200 + 4388);
    // The extra width and height replace the defaults in the centring: (20490 - 15000) / 2 = 2745.
    EXPECT_EQ(readFormValues(ini, {0, 0, 1366, 768}, 15000, 9000).left, 2745);
    // No debug log is created when keys are missing.
    EXPECT_FALSE(std::filesystem::exists(data.path("debug.log"))) << "missing keys are no fault";
}

TEST(WindowPlacement, MalformedValuesTakeTheirDefaultAndAreLogged) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    const std::pair<const char*, const char*> stored[] = {{"Left", "abc"}, {"Top", "1500"},
                                                          {"Width", ""},   {"Height", "9000"},
                                                          {"TVW", "12x"},  {"WindowState", "7"}};
    for (const auto& [key, value] : stored)
        ASSERT_TRUE(writeSetting("Form", key, value, ini));

    FormValues v = readFormValues(ini, {0, 0, 1366, 768});
    // A value that fails to parse as a whole takes its default, so "12x" is not read as 12, and
    // "7" is no valid state. Valid keys keep their stored values.
    EXPECT_EQ(v, form(4388, 1500, kFormDefaultWidth, 9000, kFormDefaultTreeWidth, WindowShowState::Normal));
    const std::string log = data.read("debug.log");
    for (const char* key : {"Left", "Width", "TVW", "WindowState"})
        EXPECT_NE(log.find(std::string("Form, ") + key), std::string::npos) << key << " in:\n" << log;
    // Only the malformed keys are logged, as "Form, <key>"; the valid Height is not.
    EXPECT_EQ(log.find("Height"), std::string::npos);
}

TEST(WindowPlacement, ASaveReadsBackToTheSameWindow) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    // Closed maximised on the left monitor: the rectangle it returns to is what is kept.
    const PixelRect normal{-1000, 50, 800, 600};
    FormValues saved = formValuesToSave(WindowShowState::Maximized, normal, 250);
    ASSERT_TRUE(writeFormValues(saved, true, ini));
    // The normal rectangle is kept, not the maximised one: -1000 px becomes -15000 twips and 250
    // px becomes 3750 twips, with the state written first as 2.
    EXPECT_EQ(data.read("Quolmar.ini"),
              "[Form]\nWindowState=2\nLeft=-15000\nTop=750\nWidth=12000\nHeight=9000\nTVW=3750\n");

    const std::vector<PixelRect> screens = {kPrimary, kLeftMonitor};
    WindowPlacement p = restoreWindowPlacement(readFormValues(ini, kPrimary), screens);
    // The left monitor spans -1280 to 0, so x = -1000 lies on it and the rectangle comes back
    // unchanged.
    EXPECT_EQ(p, (WindowPlacement{normal, 250, WindowShowState::Maximized}));

    // Where positions are unknown only the size is written; the stored place stays.
    ASSERT_TRUE(
        writeFormValues(formValuesToSave(WindowShowState::Normal, {0, 0, 700, 500}, 200), false, ini));
    p = restoreWindowPlacement(readFormValues(ini, kPrimary), screens);
    // With `false`, the stored Left and Top stay, while the size, tree width and state are
    // replaced.
    EXPECT_EQ(p, (WindowPlacement{{-1000, 50, 700, 500}, 200, WindowShowState::Normal}));
}

} // namespace
