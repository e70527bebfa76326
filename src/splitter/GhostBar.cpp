#include "splitter/GhostBar.h"

#include <QBitmap>
#include <QPainter>

namespace vexdal {

GhostBar::GhostBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("vexdalGhostBar"));
    hide();
}

void GhostBar::paintEvent(QPaintEvent*) {
    try {
        // Rows alternate 0x55 and 0xAA: a checkerboard of single pixels.
        static const uchar pattern[] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        const QBitmap halftone = QBitmap::fromData(QSize(8, 8), pattern);
        QPainter painter(this);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(rect(), QBrush(Qt::white, halftone));
    } catch (...) {
        // A failed paint leaves the ghost undrawn; the drag goes on.
    }
}

} // namespace vexdal
