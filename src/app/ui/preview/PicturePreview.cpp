#include "app/ui/preview/PicturePreview.h"

#include "foundation/ui/PictureZoom.h"

PicturePreview::PicturePreview(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("picVorschau"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label must not ask for the picture's size: the pane decides, the picture fits into it.
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PicturePreview::setPicture(const QPixmap& picture) {
    m_picture = picture;
    showScaledPicture(m_picture, this, false);
}

void PicturePreview::clearPicture() {
    m_picture = QPixmap();
    clear();
}

void PicturePreview::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (!m_picture.isNull()) showScaledPicture(m_picture, this, false);
}
