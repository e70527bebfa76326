// Dragging the bar with the mouse: BeforeSplit and its cancel, the ghost bar or live layout, the
// limits during a drag, one AfterResize per drag, a drag that loses its release; hover, cursors and
// the painted bar.
#include "support/SplitterTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

using namespace splitter_test;
namespace D = SplitterDispId;

namespace {

QWidget* ghostOf(QWidget* splitter) {
    return splitter->findChild<QWidget*>(QStringLiteral("vexdalGhostBar"));
}

void hoverAt(QWidget* w, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Colours compare as plain RGB: palette colours may be held in another colour model.
QRgb pixel(QWidget* w, int x, int y) {
    return w->grab().toImage().pixel(x, y);
}

QRgb ole(std::uint32_t bgr) {
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Sets bCancel through a direct Qt connection to the control's own signal.
class Canceller : public QObject {
    Q_OBJECT
public slots:
    void cancel(float&, float&, bool& bCancel) { bCancel = true; }
};

} // namespace

class SplitterDragTest : public QObject {
    Q_OBJECT
private slots:
    void dragMovesTheBarOnRelease() {
        SplitterHost h(300, 200);
        h.put(D::SplitterPosition, std::int32_t(100));
        h.afterResize = 0;
        std::vector<std::pair<float, float>> presses;
        h.spl.onBeforeSplit([&](float& x, float& y, bool&) { presses.emplace_back(x, y); });

        QTest::mousePress(h.widget(), Qt::LeftButton, {}, QPoint(101, 50));
        QCOMPARE(presses.size(), std::size_t(1));
        QCOMPARE(presses[0].first, 101.0f * 15); // twips
        QCOMPARE(presses[0].second, 50.0f * 15);
        QWidget* ghost = ghostOf(h.widget());
        QVERIFY(ghost && ghost->isVisible());
        QCOMPARE(ghost->geometry(), QRect(100, 0, 4, 200));

        QTest::mouseMove(h.widget(), QPoint(141, 50));
        QCOMPARE(ghost->geometry(), QRect(140, 0, 4, 200));
        QCOMPARE(h.pane1->width(), 100); // the panes wait for the release
        QCOMPARE(h.afterResize, 0);

        QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, QPoint(151, 60));
        QVERIFY(!ghost->isVisible());
        QCOMPARE(h.position(), 150);
        QCOMPARE(h.pane1->geometry(), QRect(0, 0, 150, 200));
        QCOMPARE(h.pane2->geometry(), QRect(154, 0, 146, 200));
        QCOMPARE(h.spl.get(D::ControlProportion), Variant(50.0f));
        QCOMPARE(h.afterResize, 1);

        // A move after the release drags nothing.
        QTest::mouseMove(h.widget(), QPoint(20, 20));
        QCOMPARE(h.position(), 150);
    }

    void dragOneAboveTheOtherFollowsTheVerticalMovement() {
        SplitterHost h(300, 200);
        h.put(D::SplitterOrientation, std::int32_t(1));
        h.put(D::SplitterPosition, std::int32_t(80));
        QTest::mousePress(h.widget(), Qt::LeftButton, {}, QPoint(150, 81));
        QCOMPARE(ghostOf(h.widget())->geometry(), QRect(0, 80, 300, 4));
        QTest::mouseMove(h.widget(), QPoint(10, 61)); // sideways movement does not count
        QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, QPoint(10, 61));
        QCOMPARE(h.position(), 60);
        QCOMPARE(h.pane2->geometry(), QRect(0, 64, 300, 136));
    }

    void limitsHoldDuringTheDrag() {
        SplitterHost h(300, 200);
        h.put(D::Control2MinSize, std::int32_t(50));
        h.put(D::SplitterPosition, std::int32_t(100));
        QTest::mousePress(h.widget(), Qt::LeftButton, {}, QPoint(101, 50));
        QTest::mouseMove(h.widget(), QPoint(299, 50));
        QCOMPARE(ghostOf(h.widget())->geometry().x(),
                 246); // 300 - 50 - 4: the ghost never shows a forbidden place
        QTest::mouseMove(h.widget(), QPoint(-400, 50)); // far past the control: kept inside it
        QCOMPARE(ghostOf(h.widget())->geometry().x(), 21);
        QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, QPoint(-400, 50));
        QCOMPARE(h.position(), 21);

        // Without limits the bar still stays inside the control.
        h.put(D::Control1MinSize, std::int32_t(0));
        h.put(D::Control2MinSize, std::int32_t(0));
        h.put(D::Control1MaxSize, std::int32_t(300)); // min 0, max 300: not fixed
        h.put(D::Control2MaxSize, std::int32_t(300));
        QTest::mousePress(h.widget(), Qt::LeftButton, {}, h.onBar());
        QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, QPoint(900, 50));
        QCOMPARE(h.position(), 296);
    }

    void fullDragLaysOutLiveAndAnnouncesOnce() {
        SplitterHost h(300, 200);
        h.put(D::ControlFullDrag, true);
        h.put(D::SplitterPosition, std::int32_t(100));
        const Variant proportionBefore = h.spl.get(D::ControlProportion);
        h.afterResize = 0;
        QTest::mousePress(h.widget(), Qt::LeftButton, {}, QPoint(101, 50));
        QVERIFY(!ghostOf(h.widget())->isVisible());
        QTest::mouseMove(h.widget(), QPoint(121, 50));
        QCOMPARE(h.pane1->width(), 120);
        QTest::mouseMove(h.widget(), QPoint(161, 50));
        QCOMPARE(h.pane1->width(), 160);
        QCOMPARE(h.afterResize, 0);
        QCOMPARE(h.spl.get(D::ControlProportion), proportionBefore); // updated only at the release
        QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, QPoint(161, 50));
        QCOMPARE(h.afterResize, 1);
        QCOMPARE(h.position(), 160);
        QCOMPARE(h.spl.get(D::ControlProportion), Variant(float(160.0 / 300) * 100.0f));
    }

    void pressesThatStartNoDrag() {
        struct Row {
            const char* name;
            Qt::MouseButton button;
            bool fixPane;
            bool cancelBySink;
            bool cancelBySignal;
            int expectedBeforeSplit;
        };
        const Row rows[] = {
            {"right button", Qt::RightButton, false, false, false, 0},
            {"middle button", Qt::MiddleButton, false, false, false, 0},
            {"fixed pane", Qt::LeftButton, true, false, false, 0},
            {"cancelled through the event interface", Qt::LeftButton, false, true, false, 1},
            {"cancelled through the Qt signal", Qt::LeftButton, false, false, true, 1},
        };
        for (const Row& row : rows) {
            SplitterHost h(300, 200);
            h.put(D::SplitterPosition, std::int32_t(100));
            if (row.fixPane) {
                h.put(D::Control2MinSize, std::int32_t(60));
                h.put(D::Control2MaxSize, std::int32_t(60));
            }
            const int start = h.position();
            int beforeSplit = 0;
            h.spl.onBeforeSplit([&](float&, float&, bool& cancel) {
                ++beforeSplit;
                if (row.cancelBySink) cancel = true;
            });
            Canceller canceller;
            if (row.cancelBySignal)
                QObject::connect(h.widget(), SIGNAL(BeforeSplit(float&, float&, bool&)), &canceller,
                                 SLOT(cancel(float&, float&, bool&)), Qt::DirectConnection);
            h.afterResize = 0;
            QTest::mousePress(h.widget(), row.button, {}, h.onBar());
            QVERIFY2(!ghostOf(h.widget())->isVisible(), row.name);
            QTest::mouseMove(h.widget(), h.onBar() + QPoint(40, 0));
            QTest::mouseRelease(h.widget(), row.button, {}, h.onBar() + QPoint(40, 0));
            QVERIFY2(beforeSplit == row.expectedBeforeSplit, row.name);
            QVERIFY2(h.position() == start, row.name);
            QVERIFY2(h.afterResize == 0, row.name);
        }
    }

    void dragThatLosesItsReleaseEndsCleanly() {
        for (int way = 0; way < 2; ++way) {
            SplitterHost h(300, 200);
            h.put(D::SplitterPosition, std::int32_t(100));
            h.afterResize = 0;
            QTest::mousePress(h.widget(), Qt::LeftButton, {}, QPoint(101, 50));
            QTest::mouseMove(h.widget(), QPoint(181, 50));
            if (way == 0) {
                // The window loses the focus (a modal dialog, another window).
                QEvent deactivate(QEvent::WindowDeactivate);
                QApplication::sendEvent(&h.host, &deactivate);
            } else {
                // A move arrives with the button already up: its release went elsewhere.
                hoverAt(h.widget(), QPoint(190, 50));
            }
            QVERIFY(!ghostOf(h.widget())->isVisible());
            QCOMPARE(h.position(), 100);
            QCOMPARE(h.pane1->width(), 100);
            // The stray release that may still come changes nothing.
            QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, QPoint(200, 50));
            QCOMPARE(h.position(), 100);
            QCOMPARE(h.afterResize, 0);
        }
    }

    void cursorFollowsTheOrientationUnlessAPaneIsFixed() {
        SplitterHost h(300, 200);
        h.put(D::SplitterPosition, std::int32_t(100));
        hoverAt(h.widget(), h.onBar());
        QCOMPARE(h.widget()->cursor().shape(), Qt::SizeHorCursor); // a vertical bar moves sideways
        h.put(D::SplitterOrientation, std::int32_t(1));
        QCOMPARE(h.widget()->cursor().shape(), Qt::SizeVerCursor);
        h.put(D::Control1MinSize, std::int32_t(70));
        h.put(D::Control1MaxSize, std::int32_t(70));
        hoverAt(h.widget(), h.onBar(true));
        QCOMPARE(h.widget()->cursor().shape(), Qt::ArrowCursor);
    }

    void barLinesAndHoverColour() {
        SplitterHost h(300, 200);
        h.put(D::SplitterPosition, std::int32_t(100));
        QWidget* w = h.widget();
        const QRgb face = w->palette().color(QPalette::Button).rgb();
        const QRgb light = w->palette().color(QPalette::Midlight).rgb();
        QVERIFY2(face != light, "the test needs distinct palette colours");

        // No bar: the surface shows its background; hovering lights it, leaving restores it.
        QCOMPARE(pixel(w, 101, 10), face);
        hoverAt(w, QPoint(101, 10));
        QCOMPARE(pixel(w, 101, 10), light);
        leave(w);
        QCOMPARE(pixel(w, 101, 10), face);

        // A fixed pane shows no hover colour.
        h.put(D::Control2MinSize, std::int32_t(196));
        h.put(D::Control2MaxSize, std::int32_t(196));
        hoverAt(w, QPoint(101, 10));
        QCOMPARE(pixel(w, 101, 10), face);
        h.put(D::Control2MaxSize, std::int32_t(0));
        h.put(D::Control2MinSize, std::int32_t(21));

        // Bar lines: the outer colour at both edges, the inner colour between.
        h.put(D::SplitterColorAussen, std::int32_t(0x0000FF)); // red
        h.put(D::SplitterColorInnen, std::int32_t(0x00FF00));  // green
        h.put(D::SplitterShowBar, true);
        struct Row {
            int size;
            std::vector<std::uint32_t> columns;
        };
        const Row rows[] = {
            {1, {0x0000FF}}, {2, {0x0000FF, 0x0000FF}}, {4, {0x0000FF, 0x00FF00, 0x00FF00, 0x0000FF}}};
        for (const Row& row : rows) {
            h.put(D::SplitterSize, std::int32_t(row.size));
            const QImage img = w->grab().toImage();
            const int p = h.position();
            for (int i = 0; i < int(row.columns.size()); ++i)
                QCOMPARE(img.pixel(p + i, 5), ole(row.columns[i]));
        }

        // Pane 2 hidden: pane 1 (transparent here) covers the control and no bar is painted under it.
        const int p = h.position();
        h.put(D::Control2Visible, false);
        QCOMPARE(h.pane1->geometry(), QRect(0, 0, 300, 200));
        QCOMPARE(pixel(w, p, 5), face);
    }

    void gripperMarksSwapWhileHovering() {
        // 300 pixels high: the nine marks start 270 twips (18 pixels) above the middle, at row 132.
        for (int orientation : {2, 1}) {
            SplitterHost h(300, 300);
            h.put(D::SplitterOrientation, std::int32_t(orientation));
            h.put(D::SplitterPosition, std::int32_t(100));
            h.put(D::GripperColor1, std::int32_t(0x0000FF)); // red
            h.put(D::GripperColor2, std::int32_t(0xFF0000)); // blue
            h.put(D::SplitterShowGripper, true);
            QWidget* w = h.widget();
            const QRgb c1 = ole(0x0000FF), c2 = ole(0xFF0000);
            // across: pixel offset across the bar (1 or 2); along: offset along it from the mark's base.
            auto at = [&](const QImage& img, int across, int along, int mark) {
                const int a = 100 + across, o = 132 + 4 * mark + along;
                return orientation == 2 ? img.pixel(a, o) : img.pixel(o, a);
            };
            QImage img = w->grab().toImage();
            for (int mark : {0, 8}) {
                if (orientation == 2) {
                    QCOMPARE(at(img, 1, 1, mark), c1);
                    QCOMPARE(at(img, 1, 2, mark), c1);
                    QCOMPARE(at(img, 2, 1, mark), c1);
                    QCOMPARE(at(img, 2, 2, mark), c2);
                } else {
                    QCOMPARE(at(img, 1, 1, mark), c1);
                    QCOMPARE(at(img, 2, 1, mark), c1);
                    QCOMPARE(at(img, 1, 2, mark), c1);
                    QCOMPARE(at(img, 2, 2, mark), c2);
                }
            }
            QVERIFY(at(img, 1, 1, 9) != c1); // only nine marks

            hoverAt(w, h.onBar(orientation == 1));
            img = w->grab().toImage();
            if (orientation == 2) {
                QCOMPARE(at(img, 1, 1, 0), c2);
                QCOMPARE(at(img, 1, 2, 0), c1);
                QCOMPARE(at(img, 2, 1, 0), c1);
                QCOMPARE(at(img, 2, 2, 0), c1);
            } else {
                QCOMPARE(at(img, 1, 1, 0), c2);
                QCOMPARE(at(img, 2, 1, 0), c1);
                QCOMPARE(at(img, 1, 2, 0), c1);
                QCOMPARE(at(img, 2, 2, 0), c1);
            }
        }
    }

    void onlyAPressOnTheBarDrags() {
        // The panes are plain widgets that take no press: it comes up to the splitter, which
        // must leave it alone unless it lies on the bar.
        for (int orientation : {2, 1}) {
            SplitterHost h(300, 200);
            h.put(D::SplitterOrientation, std::int32_t(orientation));
            h.put(D::SplitterPosition, std::int32_t(100));
            h.afterResize = 0;
            int beforeSplit = 0;
            h.spl.onBeforeSplit([&](float&, float&, bool&) { ++beforeSplit; });
            const bool across = orientation == 1;
            const struct {
                QWidget* target;
                QPoint at;
                bool drags;
            } presses[] = {
                {h.pane1, QPoint(20, 20), false},
                {h.pane2, QPoint(20, 20), false},
                {h.widget(), across ? QPoint(150, 99) : QPoint(99, 100), false},   // just before the bar
                {h.widget(), across ? QPoint(150, 104) : QPoint(104, 100), false}, // just after it
                {h.widget(), across ? QPoint(150, 100) : QPoint(100, 100), true},  // its first and last pixel
                {h.widget(), across ? QPoint(150, 103) : QPoint(103, 100), true},
            };
            for (const auto& p : presses) {
                beforeSplit = 0;
                QTest::mousePress(p.target, Qt::LeftButton, {}, p.at);
                QCOMPARE(beforeSplit, p.drags ? 1 : 0);
                QCOMPARE(ghostOf(h.widget())->isVisible(), p.drags);
                QTest::mouseMove(p.target, p.at + QPoint(30, 30));
                QTest::mouseRelease(p.target, Qt::LeftButton, {}, p.at + QPoint(30, 30));
                QCOMPARE(h.afterResize, p.drags ? 1 : 0);
                if (p.drags) h.put(D::SplitterPosition, std::int32_t(100));
                QCOMPARE(h.position(), 100);
                h.afterResize = 0;
            }
            // No bar while a pane is hidden: nothing to drag.
            h.put(D::Control2Visible, false);
            beforeSplit = 0;
            QTest::mousePress(h.widget(), Qt::LeftButton, {}, across ? QPoint(150, 101) : QPoint(101, 100));
            QCOMPARE(beforeSplit, 0);
            QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, across ? QPoint(150, 101) : QPoint(101, 100));
        }
    }

    void hoverEndsWhenThePointerLeavesTheBarForAPane() {
        // One plain pane (its moves come up to the splitter) and one that takes its moves itself
        // (the splitter only learns that the pointer entered it).
        class TrackingPane : public QWidget {
        public:
            using QWidget::QWidget;

        protected:
            void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
        };
        SplitterHost h(300, 200, false);
        auto* tracking = new TrackingPane(&h.host);
        tracking->setMouseTracking(true);
        h.spl.setControl1(h.pane1);
        h.spl.setControl2(tracking);
        h.put(D::SplitterPosition, std::int32_t(100));
        QWidget* w = h.widget();
        const QRgb face = w->palette().color(QPalette::Button).rgb();
        const QRgb light = w->palette().color(QPalette::Midlight).rgb();
        for (QPoint inPane : {QPoint(50, 100), QPoint(250, 100)}) {
            QTest::mouseMove(w, QPoint(101, 100));
            QCOMPARE(pixel(w, 101, 10), light);
            QCOMPARE(w->cursor().shape(), Qt::SizeHorCursor);
            QTest::mouseMove(w, inPane);
            QCOMPARE(pixel(w, 101, 10), face);
            QVERIFY(w->cursor().shape() != Qt::SizeHorCursor); // the pane shows no resize cursor
        }
        // During a drag the bar keeps its look wherever the pointer goes.
        QTest::mouseMove(w, QPoint(101, 100));
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(101, 100));
        QTest::mouseMove(w, QPoint(60, 100));
        QCOMPARE(w->cursor().shape(), Qt::SizeHorCursor);
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(60, 100));
        QCOMPARE(h.position(), 59);
    }

    void designModeShowsNoHover() {
        SplitterHost h(300, 200);
        h.put(D::SplitterPosition, std::int32_t(100));
        auto site = RecordingSite::create();
        site->userMode = false;
        auto withSite = ComPtr<IDispatch>(h.spl.dispatch()).as<IObjectWithSite>(IID_IObjectWithSite);
        withSite->setSite(site.get());
        const QRgb face = h.widget()->palette().color(QPalette::Button).rgb();
        hoverAt(h.widget(), QPoint(101, 10));
        QCOMPARE(pixel(h.widget(), 101, 10), face);
        withSite->setSite(nullptr);
    }
};

QTEST_MAIN(SplitterDragTest)
#include "SplitterDragTest.moc"
