#pragma once
// The ghost of the bar while it is dragged: an overlay over the panes, drawn with a one-pixel
// halftone checkerboard XORed onto what lies beneath. It takes no mouse input.
#include <QWidget>

namespace vexdal {

class GhostBar : public QWidget {
    Q_OBJECT
public:
    explicit GhostBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vexdal
