#include "grid/ui/ColorDrawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kSystemColorBit = 0x80000000u;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kButtonShadow = kSystemColorBit | 16;    // COLOR_BTNSHADOW
constexpr std::uint32_t kButtonHighlight = kSystemColorBit | 20; // COLOR_BTNHIGHLIGHT

int red(std::uint32_t c) {
    return static_cast<int>(c & 255);
}
int green(std::uint32_t c) {
    return static_cast<int>((c >> 8) & 255);
}
int blue(std::uint32_t c) {
    return static_cast<int>((c >> 16) & 255);
}

// The palette colour of a system colour index, for the indexes the program uses.
QColor systemColor(std::uint32_t index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 5: // window
        return palette.color(QPalette::Base);
    case 8: // window text
        return palette.color(QPalette::Text);
    case 15: // button face
        return palette.color(QPalette::Button);
    case 16: // button shadow
        return palette.color(QPalette::Dark);
    case 17: // grey text
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 20: // button highlight
        return palette.color(QPalette::Light);
    }
    return palette.color(QPalette::WindowText);
}

} // namespace

QColor colorFromBgr(std::uint32_t color) {
    if (color & kSystemColorBit) return systemColor(color & ~kSystemColorBit);
    return QColor(red(color), green(color), blue(color));
}

std::uint32_t fadedColor(std::uint32_t color, int amount) {
    auto fade = [amount](int x) { return std::min(255, x * (255 - amount) / 255 + amount); };
    return static_cast<std::uint32_t>(fade(red(color)) + fade(green(color)) * 256 +
                                      fade(blue(color)) * 65536);
}

namespace {

// Fills a rectangle (right and bottom exclusive, as rectangles of the drawing code are).
void fillRectangle(QPainter& painter, int left, int top, int right, int bottom, std::uint32_t color) {
    if (right <= left || bottom <= top) return;
    painter.fillRect(QRect(left, top, right - left, bottom - top), colorFromBgr(color));
}

// A line of width 1 from (x1, y1) towards (x2, y2); the end point itself is not painted.
void drawLine(QPainter& painter, int x1, int y1, int x2, int y2, std::uint32_t color) {
    const QColor c = colorFromBgr(color);
    if (x1 == x2) {
        if (y1 == y2) return;
        const int from = y2 > y1 ? y1 : y2 + 1;
        painter.fillRect(QRect(x1, from, 1, std::abs(y2 - y1)), c);
    } else if (y1 == y2) {
        const int from = x2 > x1 ? x1 : x2 + 1;
        painter.fillRect(QRect(from, y1, std::abs(x2 - x1), 1), c);
    } else {
        // Only the straight lines above are used; a slanted one is drawn with its end point.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(c, 0));
        painter.drawLine(x1, y1, x2, y2);
        painter.restore();
    }
}

} // namespace

void drawGradient(QPainter& painter, std::uint32_t color1, std::uint32_t color2, int x1, int y1, int x2,
                  int y2, bool horizontal) {
    const QColor a = colorFromBgr(color1), b = colorFromBgr(color2);
    const int span = horizontal ? x2 : y2;
    float stepR = 0, stepG = 0, stepB = 0;
    if (span != 0) {
        stepR = static_cast<float>(b.red() - a.red()) / static_cast<float>(span);
        stepG = static_cast<float>(b.green() - a.green()) / static_cast<float>(span);
        stepB = static_cast<float>(b.blue() - a.blue()) / static_cast<float>(span);
    }
    auto channel = [](int start, float step, int i) {
        return std::clamp(
            static_cast<int>(std::nearbyint(static_cast<float>(start) + step * static_cast<float>(i))), 0,
            255);
    };
    for (int i = 0; i <= span; ++i) {
        const std::uint32_t c = static_cast<std::uint32_t>(channel(a.red(), stepR, i)) |
                                static_cast<std::uint32_t>(channel(a.green(), stepG, i)) << 8 |
                                static_cast<std::uint32_t>(channel(a.blue(), stepB, i)) << 16;
        if (horizontal)
            drawLine(painter, x1 + i, y1, x1 + i, y2, c);
        else
            drawLine(painter, x1, y1 + i, x2, y1 + i, c);
    }
}

namespace {

// The etched frame around a rectangle (right and bottom exclusive).
void drawEtchedFrame(QPainter& painter, int left, int top, int right, int bottom) {
    // Outer ring sunken (shadow top and left, highlight bottom and right), inner ring raised.
    const std::uint32_t shadow = kButtonShadow, light = kButtonHighlight;
    drawLine(painter, left, top, right, top, shadow);
    drawLine(painter, left, top, left, bottom, shadow);
    drawLine(painter, left, bottom - 1, right, bottom - 1, light);
    drawLine(painter, right - 1, top, right - 1, bottom, light);
    drawLine(painter, left + 1, top + 1, right - 1, top + 1, light);
    drawLine(painter, left + 1, top + 1, left + 1, bottom - 1, light);
    drawLine(painter, left + 1, bottom - 2, right - 1, bottom - 2, shadow);
    drawLine(painter, right - 2, top + 1, right - 2, bottom - 1, shadow);
}

// Draws the figure and "%" centred into the bar's rectangle.
void drawPercentText(QPainter& painter, int percent, const QRect& barRect) {
    // Black, not the palette's text colour: the bar is pale under every theme.
    painter.setPen(Qt::black);
    painter.drawText(barRect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     QString::number(percent) + QLatin1Char('%'));
}

} // namespace

QImage percentBarImage(int percent, std::uint32_t base, QSize size, const QFont& font, qreal pixelRatio) {
    const int w = size.width(), h = size.height();
    QImage image(size * pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio); // drawn in the size's pixels, each pixelRatio image pixels
    QPainter painter(&image);
    painter.setFont(font);
    fillRectangle(painter, 0, 0, w, h, kWhite);
    // The frame is drawn around the rectangle enlarged by one pixel to the right and the bottom,
    // so its outer bottom and right lines fall outside the picture.
    const QRect barRect(0, 0, w + 1, h + 1);
    drawEtchedFrame(painter, 0, 0, w + 1, h + 1);
    const std::uint32_t c1 = fadedColor(base, 140), c2 = fadedColor(base, 200);
    const int x2 = static_cast<int>(std::nearbyint(percent / 100.0 * (w + 1 - 6)));
    const int y2 = h + 1 - 3;
    drawGradient(painter, c1, c2, 2, 2, x2, y2, true);
    drawPercentText(painter, percent, barRect);
    painter.end();
    return image;
}
