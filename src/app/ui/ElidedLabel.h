#pragma once
// A one-line text panel that never asks for more room than it is given: a text wider than the
// panel is shortened in the middle ("/home/user/…/folder"), and the whole text is then its tooltip.
// Its size hint is the whole text; its minimum is the frame, so a long text cannot push anything
// out of the bar that holds it.
#include <QFrame>
#include <QString>

class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as it is painted at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
};
