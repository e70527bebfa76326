#pragma once
// The small drawing routines behind the percent bars: colours as the settings and the drawing code
// keep them (0x00BBGGRR, so 0xFF0000 is blue; a value with the high bit set names a system colour),
// a colour fader, a gradient painter and the bar itself.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <cstdint>

class QPainter;

// The base colour of the tree's bars and of the drive table's used share: blue.
inline constexpr std::uint32_t kPercentBarBase = 0xFF0000;
// The drive table's free share.
inline constexpr std::uint32_t kPercentBarFreeBase = 3970651;

// The colour of a 0x00BBGGRR value; a system colour (high bit set) from the application palette.
QColor colorFromBgr(std::uint32_t color);

// Moves a colour towards white: each channel x becomes min(255, x * (255 - a) / 255 + a) in whole
// numbers. a = 0 keeps the colour, 255 gives white. Works on the value as passed (no system colours).
std::uint32_t fadedColor(std::uint32_t color, int amount);

// Lines from colour 1 to colour 2: horizontal true draws vertical lines at x1 + i for i = 0 .. x2
// (the span is the end coordinate itself, not its distance from x1), each from y1 to y2; false
// draws horizontal lines at y1 + i for i = 0 .. y2. Channels step in single precision and are
// rounded to the nearest whole number, halves to even.
void drawGradient(QPainter& painter, std::uint32_t color1, std::uint32_t color2, int x1, int y1, int x2,
                  int y2, bool horizontal);

// The bar for `percent` in a picture of `size`: a white field in an etched frame, filled from the
// left by a gradient of two pale shades of `base`, the figure and "%" centred on top. pixelRatio
// draws the same picture with that many image pixels a pixel (for a printer).
QImage percentBarImage(int percent, std::uint32_t base, QSize size, const QFont& font,
                       qreal pixelRatio = 1.0);
