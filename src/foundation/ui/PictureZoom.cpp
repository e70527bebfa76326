/*
 * Fits a picture into a label through fitPicture, resizing the label when the fit asks for a new
 * box, and writes the primary screen's colour depth as report text.
 */
#include "foundation/ui/PictureZoom.h"

#include "foundation/errors/Trap.h"
#include "foundation/text/PictureFit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

void showScaledPicture(const QPixmap& source, QLabel* destination, bool shrink) {
    if (source.isNull() || !destination) return;
    // Runs inside trap, so a failure while scaling is reported there.
    trap({.routine = "ZoomPicture", .module = "z_Picture"}, [&] {
        QRect inner = destination->contentsRect();
        auto fit = fitPicture(source.width(), source.height(), inner.width(), inner.height(), shrink);
        if (!fit) return;
        // The fit gives inner sizes; the frame is added back, so a 200-wide label with a 196-wide
        // inner area and a box width of 150 becomes 154 wide.
        if (fit->boxWidth || fit->boxHeight) {
            int frameW = destination->width() - inner.width();
            int frameH = destination->height() - inner.height();
            destination->resize(fit->boxWidth ? *fit->boxWidth + frameW : destination->width(),
                                fit->boxHeight ? *fit->boxHeight + frameH : destination->height());
        }
        destination->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The source is used unscaled when the fit keeps its size.
        destination->setPixmap(
            fit->width == source.width() && fit->height == source.height()
                ? source
                : source.scaled(fit->width, fit->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    });
}

std::string screenColorDepthText() {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, a depth of 0 is passed.
    return colorDepthText(s ? s->depth() : 0);
}
