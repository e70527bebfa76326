/*
 * Checks showScaledPicture, which draws a picture into a label, scaled down to fit the label's
 * size with its aspect kept but never enlarged, and sets top-left alignment. When asked, it also
 * shrinks the label to the drawn size, and an empty picture leaves the label as it was;
 * screenColorDepthText is only checked for giving some text.
 */
#include "foundation/ui/PictureZoom.h"

#include <QLabel>
#include <QPixmap>
#include <QTest>

class ZoomPictureTest : public QObject {
    Q_OBJECT

    static QPixmap picture(int w, int h) {
        QPixmap p(w, h);
        p.fill(Qt::red);
        return p;
    }

private slots:
    // Worked cases: 800x300 in a 400x300 box scales by 0.5 to 400x150, 4000x10 scales by 0.1 to
    // 400x1, and 100x50 already fits and stays as is.
    void fitsWithoutEnlarging() {
        const struct {
            int pw, ph;
            bool shrink;
            QSize drawn;
            QSize box;
        } cases[] = {
            {800, 300, false, {400, 150}, {400, 300}}, {800, 300, true, {400, 150}, {400, 150}},
            {100, 50, false, {100, 50}, {400, 300}},   {100, 50, true, {100, 50}, {100, 50}},
            {4000, 10, false, {400, 1}, {400, 300}},
        };
        for (const auto& c : cases) {
            // A fresh label for each case, because a shrinking case resizes the label it is given.
            QLabel label;
            label.resize(400, 300);
            showScaledPicture(picture(c.pw, c.ph), &label, c.shrink);
            QCOMPARE(label.pixmap().size(), c.drawn);
            QCOMPARE(label.size(), c.box);
            QCOMPARE(label.alignment(), Qt::AlignLeft | Qt::AlignTop);
        }
    }

    void emptyPictureChangesNothing() {
        QLabel label;
        label.resize(400, 300);
        showScaledPicture(QPixmap(), &label, true);
        QVERIFY(label.pixmap().isNull());
        QCOMPARE(label.size(), QSize(400, 300));
    }

    void colourDepthIsDescribed() { QVERIFY(!screenColorDepthText().empty()); }
};

QTEST_MAIN(ZoomPictureTest)
#include "ZoomPictureTest.moc"
