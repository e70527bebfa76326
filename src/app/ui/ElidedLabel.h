#pragma once
// A one-line text panel that never asks for more room than it is given: a text wider than the
// panel is shortened in the middle ("/home/user/…/folder"), and the whole text is then its tooltip.
// Its size hint is the whole text; its minimum is the frame, so a long text cannot push anything
// out of the bar that holds it. The text may change with every folder a scan enters: setting it
// measures nothing; the shortening is worked out when the panel is painted or its tooltip asked for.
// Assistive technology sees a static text named by the whole text, told of every change.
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
    // The tooltip shown on hovering: the whole text when it is shortened, else none.
    QString toolTipText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
};
