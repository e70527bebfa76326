#pragma once
// Picture fitting, the screen's colour depth as text, and the chosen button of an option group.
#include <optional>
#include <string>
#include <vector>

// How a picture is drawn into a box: scaled down to fit, never enlarged.
struct PictureFit {
    int width = 0; // drawn size in pixels, at least 1
    int height = 0;
    // With shrinking on: the box's new size when the drawn picture is smaller than the box.
    std::optional<int> boxWidth;
    std::optional<int> boxHeight;
};

// Picture of pictureWidth x pictureHeight in a box of boxWidth x boxHeight (pixels). No result
// for a picture without area (nothing to draw).
std::optional<PictureFit> fitPicture(double pictureWidth, double pictureHeight, double boxWidth,
                                     double boxHeight, bool shrink);

// "Monchrom", "16", "256", "HighColor (65536)", "TrueColor (16777216)", "TrueColor (4294967296)",
// else "UNKNOWN".
std::string colorDepthText(int bitsPerPixel);

// Index of the first chosen button; 0 when none is chosen. firstIndex is the group's lower bound.
int selectedOptionIndex(const std::vector<bool>& chosen, int firstIndex = 0);
