#pragma once
// The picture box of the preview pane ("picVorschau"): the loaded picture drawn at the top left,
// scaled down to fit with its proportions kept, and fitted again when the pane changes size.
#include <QLabel>
#include <QPixmap>

class PicturePreview : public QLabel {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    void clearPicture();
    const QPixmap& picture() const { return m_picture; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_picture; // as loaded ("picLoad")
};
