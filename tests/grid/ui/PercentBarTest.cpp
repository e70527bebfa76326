// The percent bars: the colour fader, the bar picture pixel by pixel (frame, gradient span with its
// rounding, the untouched rest), and a tree view that draws them in the name cells when on.
#include "grid/TreeColumns.h"
#include "grid/ui/ColorDrawing.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "grid/ui/PercentBarImages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTest>

namespace {

constexpr QSize kBar(50, 15);

QColor at(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

// Colours compared by their RGB value (palette colours may carry another colour spec).
QRgb rgb(const QColor& c) {
    return c.rgb();
}

// How many pixels of the image have exactly this colour.
int countOf(const QImage& image, const QColor& c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == c) ++n;
    return n;
}

} // namespace

class PercentBarTest : public QObject {
    Q_OBJECT

private slots:
    void fadeColorMovesTowardsWhite() {
        const struct {
            std::uint32_t color;
            int amount;
            std::uint32_t faded;
        } cases[] = {
            {0xFF0000, 140, 140 + 140 * 256 + 255 * 65536u},
            {0xFF0000, 200, 200 + 200 * 256 + 255 * 65536u},
            {0x3C965B, 0, 0x3C965B},
            {0x123456, 255, 0xFFFFFF},
        };
        for (const auto& c : cases)
            QCOMPARE(fadedColor(c.color, c.amount), c.faded);
        QCOMPARE(colorFromBgr(0xFF0000), QColor(0, 0, 255)); // the bar base is blue
        QCOMPARE(rgb(colorFromBgr(0x80000010)), rgb(QGuiApplication::palette().color(QPalette::Dark)));
    }

    void barPictureSpansAndFrame() {
        const QFont font;
        const QColor white(255, 255, 255);
        const QColor c1 = colorFromBgr(fadedColor(kPercentBarBase, 140));
        const QColor c2 = colorFromBgr(fadedColor(kPercentBarBase, 200));
        const QColor shadow = QGuiApplication::palette().color(QPalette::Dark);

        // 0 %: one line in the first colour at x = 2, the rest of the row white.
        const QImage zero = percentBarImage(0, kPercentBarBase, kBar, font);
        QCOMPARE(at(zero, 2, 3), c1);
        QCOMPARE(at(zero, 3, 3), white);
        // The frame: shadow at the top-left and at the inner bottom-right.
        QCOMPARE(rgb(at(zero, 0, 0)), rgb(shadow));
        QCOMPARE(rgb(at(zero, kBar.width() - 1, 7)), rgb(shadow));
        QCOMPARE(rgb(at(zero, 7, kBar.height() - 1)), rgb(shadow));

        // 100 %: the gradient ends in the second colour at x = W - 3, rows 2 to H - 3.
        const QImage full = percentBarImage(100, kPercentBarBase, kBar, font);
        QCOMPARE(at(full, 2, 2), c1);
        QCOMPARE(at(full, kBar.width() - 3, 2), c2);
        QCOMPARE(at(full, kBar.width() - 2, 2), white);
        QCOMPARE(at(full, kBar.width() - 3, kBar.height() - 3), c2);
        QCOMPARE(at(full, kBar.width() - 3, kBar.height() - 2), white);

        // 50 %: 22.5 pixels round to 22 (halves to even): lines up to x = 24.
        const QImage half = percentBarImage(50, kPercentBarBase, kBar, font);
        QVERIFY(at(half, 24, 2) != white);
        QCOMPARE(at(half, 25, 2), white);

        // The set of the tree: 102 pictures, none beyond.
        PercentBarImages images(kBar);
        QVERIFY(!images.picture(101).isNull());
        QVERIFY(images.picture(102).isNull());
        QCOMPARE(images.picture(0).size(), kBar);
    }

    void gradientWithoutSpanDrawsOneLine() {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        drawGradient(p, 0x0000FF, 0x00FF00, 3, 1, 0, 5, true);
        p.end();
        QCOMPARE(at(image, 3, 1), QColor(255, 0, 0));
        QCOMPARE(at(image, 3, 4), QColor(255, 0, 0));
        QCOMPARE(at(image, 3, 5), QColor(Qt::white)); // the end point is not painted
        QCOMPARE(at(image, 4, 1), QColor(Qt::white));
    }

    void treeDrawsBarsWhenOn() {
        FolderTree tree;
        FolderTreeModel model(tree, makeColumns(kTreePane));
        const NodeId root = tree.addRoot("/data");
        tree.setPercent(root, 100);
        model.flushPending();
        GridView view;
        view.setTreeMode(true);
        view.setModel(&model);
        view.resize(500, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.fitColumns();
        view.setCurrentIndex(QModelIndex()); // the focus frame would tint the row

        const QColor c2 = colorFromBgr(fadedColor(kPercentBarBase, 200));
        QCOMPARE(countOf(view.viewport()->grab().toImage(), c2), 0);
        model.setShowPercentBars(true);
        view.fitColumns();
        const QImage shown = view.viewport()->grab().toImage();
        QVERIFY(countOf(shown, c2) >= kBar.height() - 4); // the bar's last gradient line
        QVERIFY(view.columnWidth(0) > kBar.width());      // the fit counts the bar
    }
};

QTEST_MAIN(PercentBarTest)
#include "PercentBarTest.moc"
