/*
 * Holds kCount bar pixmaps of one size, drawn by percentBarImage with the application font at 8
 * points on the first request for a picture, and hands them out by reference.
 */
#include "grid/ui/PercentBarImages.h"

#include "grid/ui/ColorDrawing.h"

#include <QGuiApplication>

PercentBarImages::PercentBarImages(QSize size) : m_size(size) {}

PercentBarImages& PercentBarImages::shared() {
    static PercentBarImages images;
    return images;
}

void PercentBarImages::build() {
    QFont font = QGuiApplication::font();
    font.setPointSize(8);
    m_pictures.reserve(kCount);
    for (int p = 0; p < kCount; ++p)
        m_pictures.push_back(QPixmap::fromImage(percentBarImage(p, kPercentBarBase, m_size, font)));
}

const QPixmap& PercentBarImages::picture(int percent) {
    static const QPixmap none;
    // Out of range yields a static null pixmap, so the caller still gets a valid reference.
    if (percent < 0 || percent >= kCount) return none;
    if (m_pictures.empty()) build();
    return m_pictures[static_cast<std::size_t>(percent)];
}
