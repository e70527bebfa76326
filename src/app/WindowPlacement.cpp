/*
 * Converts the main window's stored geometry between twips in section "Form" and logical pixels,
 * and fits it to the current screens. readFormValues loads the section with its defaults, and
 * restoreWindowPlacement fits size, position and tree width into a WindowPlacement. On close,
 * formValuesToSave converts back to twips, and writeFormValues stores the entries of formEntries
 * in their order. Every conversion rounds with nearbyint and clamps to the int range.
 */
#include "app/WindowPlacement.h"

#include "foundation/errors/Logs.h"
#include "foundation/settings/SettingNumbers.h"
#include "foundation/settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int toInt(double v) {
    v = std::nearbyint(v);
    // A value past the int range ends at its limit rather than going through an out-of-range cast.
    v = std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    return static_cast<int>(v);
}

// Squared distance from a point to a rectangle; 0 inside.
std::int64_t distanceSquared(const PixelRect& r, int px, int py) {
    auto axis = [](int p, int lo, int length) -> std::int64_t {
        if (p < lo) return std::int64_t(lo) - p;
        // A zero or negative length counts as one pixel, so a degenerate screen still has its last
        // pixel at lo.
        std::int64_t last = std::int64_t(lo) + std::max(length, 1) - 1;
        return p > last ? p - last : 0;
    };
    std::int64_t dx = axis(px, r.x, r.width), dy = axis(py, r.y, r.height);
    return dx * dx + dy * dy;
}

} // namespace

int twipsToPixels(double twips) {
    return toInt(twips / kTwipsPerPixel);
}

int pixelsToTwips(double pixels) {
    return toInt(pixels * kTwipsPerPixel);
}

FormValues readFormValues(const std::string& iniFile, const PixelRect& primaryScreen, int designWidth,
                          int designHeight) {
    FormValues v;
    v.height = readSettingInt("Form", "Height", kFormDefaultHeight, iniFile);
    v.width = readSettingInt("Form", "Width", kFormDefaultWidth, iniFile);
    // The centre is computed in twips: the screen's origin, plus half its size (pixels times 15),
    // minus half the design size. A 1920-pixel screen at x 0 with design width 11715 gives 14400 -
    // 5857.5 = 8542.5, which toInt rounds to 8542.
    const double centreLeft =
        pixelsToTwips(primaryScreen.x) + primaryScreen.width * 15.0 / 2 - designWidth / 2.0;
    const double centreTop =
        pixelsToTwips(primaryScreen.y) + primaryScreen.height * 15.0 / 2 - designHeight / 2.0;
    v.left = readSettingInt("Form", "Left", toInt(centreLeft), iniFile);
    v.top = readSettingInt("Form", "Top", toInt(centreTop), iniFile);
    v.treeWidth = readSettingInt("Form", "TVW", kFormDefaultTreeWidth, iniFile);
    const int state = readSettingInt("Form", "WindowState", 0, iniFile);
    // Minimized passes this check; restoreWindowPlacement later opens such a window as Normal.
    if (state >= 0 && state <= 2) {
        v.state = static_cast<WindowShowState>(state);
    } else {
        logDebugEntry("Malformed setting, default used", {"Form", "WindowState", state, 0});
        v.state = WindowShowState::Normal;
    }
    return v;
}

int widestTreeWidth(int windowWidth) {
    return std::max(0, windowWidth - kMinRightSideWidth);
}

WindowPlacement restoreWindowPlacement(const FormValues& values, const std::vector<PixelRect>& screens) {
    WindowPlacement p;
    // 11715 by 8190 twips gives 781 by 546 pixels; anything smaller than 320 by 240 is raised to
    // that size.
    p.normal.width = std::max(twipsToPixels(values.width), kMinWindowWidth);
    p.normal.height = std::max(twipsToPixels(values.height), kMinWindowHeight);
    int x = twipsToPixels(values.left), y = twipsToPixels(values.top);

    const bool onScreen =
        std::any_of(screens.begin(), screens.end(), [&](const PixelRect& s) { return s.contains(x, y); });
    // Example: screens 1920x1080 at 0,0 and 1280x1024 at 1920,0, with the corner at 4000,500. The
    // squared distances are 2081² and 801², so the second screen wins. x lies outside 1920..3199
    // and becomes 1920, while y 500 stays.
    if (!onScreen && !screens.empty()) {
        const PixelRect* nearest = &screens.front();
        std::int64_t best = distanceSquared(*nearest, x, y);
        for (const PixelRect& s : screens) {
            std::int64_t d = distanceSquared(s, x, y);
            if (d < best) best = d, nearest = &s;
        }
        if (x < nearest->x || x >= nearest->x + nearest->width) x = nearest->x;
        if (y < nearest->y || y >= nearest->y + nearest->height) y = nearest->y;
    }
    p.normal.x = x;
    p.normal.y = y;

    // Compared in twips against the stored width before any conversion; a negative or too-wide
    // value takes 2190 twips, which is 146 pixels.
    const int tree =
        values.treeWidth > values.width || values.treeWidth < 0 ? kFormFallbackTreeWidth : values.treeWidth;
    p.treeWidth = twipsToPixels(tree);
    // A tree that leaves the right side too narrow (a long path fitted at the last run, a window
    // made smaller) is not restored: the default width, or less in a very small window.
    const int widest = widestTreeWidth(p.normal.width);
    // A 781-pixel window allows 548 pixels, so the default of 245 fits. A 400-pixel window allows
    // 167, so the tree gets 167.
    if (p.treeWidth > widest) p.treeWidth = std::min(twipsToPixels(kFormDefaultTreeWidth), widest);
    p.state =
        values.state == WindowShowState::Maximized ? WindowShowState::Maximized : WindowShowState::Normal;
    return p;
}

FormValues formValuesToSave(WindowShowState state, const PixelRect& normalGeometry, int treeWidthPixels) {
    FormValues v;
    v.state = state;
    v.left = pixelsToTwips(normalGeometry.x);
    v.top = pixelsToTwips(normalGeometry.y);
    v.width = pixelsToTwips(normalGeometry.width);
    v.height = pixelsToTwips(normalGeometry.height);
    v.treeWidth = pixelsToTwips(treeWidthPixels);
    return v;
}

std::vector<std::pair<std::string, std::string>> formEntries(const FormValues& values, bool positionKnown) {
    std::vector<std::pair<std::string, std::string>> e;
    e.emplace_back("WindowState", std::to_string(static_cast<int>(values.state)));
    if (positionKnown) {
        e.emplace_back("Left", std::to_string(values.left));
        e.emplace_back("Top", std::to_string(values.top));
    }
    e.emplace_back("Width", std::to_string(values.width));
    e.emplace_back("Height", std::to_string(values.height));
    e.emplace_back("TVW", std::to_string(values.treeWidth));
    return e;
}

bool writeFormValues(const FormValues& values, bool positionKnown, const std::string& iniFile) {
    bool ok = true;
    for (const auto& [key, value] : formEntries(values, positionKnown))
        ok = writeSetting("Form", key, value, iniFile) && ok;
    return ok;
}
