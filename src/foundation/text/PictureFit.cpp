/*
 * Fits a picture into a box after rounding both sizes to whole pixels, keeping its size when it
 * fits and otherwise scaling it by one ratio; also names a colour depth and finds an option
 * group's first chosen index.
 */
#include "foundation/text/PictureFit.h"

#include <cmath>

namespace {
// Geometry rounds halves to even.
int whole(double v) {
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

std::optional<PictureFit> fitPicture(double pictureWidth, double pictureHeight, double boxWidth,
                                     double boxHeight, bool shrink) {
    // Negated comparisons also reject NaN sizes.
    if (!(pictureWidth > 0) || !(pictureHeight > 0)) return std::nullopt;
    int sw = whole(pictureWidth), sh = whole(pictureHeight);
    int dw = whole(boxWidth), dh = whole(boxHeight);
    PictureFit fit;
    if (sw <= dw && sh <= dh) {
        fit.width = sw;
        fit.height = sh;
    } else {
        double rx = boxWidth / pictureWidth;
        double ry = boxHeight / pictureHeight;
        // Takes the height ratio when the width then fits, else the width ratio: 200x100 into
        // 100x100 gives ry 1, 200 > 100, so rx 0.5 and 100x50.
        double r = pictureWidth * ry <= boxWidth ? ry : rx;
        fit.width = whole(pictureWidth * r);
        fit.height = whole(pictureHeight * r);
    }
    // A very thin picture can scale to 0 pixels on one side.
    if (fit.width < 1) fit.width = 1;
    if (fit.height < 1) fit.height = 1;
    if (shrink) {
        if (fit.width < dw) fit.boxWidth = fit.width;
        if (fit.height < dh) fit.boxHeight = fit.height;
    }
    return fit;
}

std::string colorDepthText(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return "Monchrom";
    case 4:
        return "16";
    case 8:
        return "256";
    case 16:
        return "HighColor (65536)";
    case 24:
        return "TrueColor (16777216)";
    case 32:
        return "TrueColor (4294967296)";
    default:
        return "UNKNOWN";
    }
}

int selectedOptionIndex(const std::vector<bool>& chosen, int firstIndex) {
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i]) return firstIndex + static_cast<int>(i);
    // 0 even when firstIndex is not 0.
    return 0;
}
