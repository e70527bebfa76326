// Pane binding and layout: the position rules and size limits in both orientations, proportional
// resizing, hidden panes, exchange, and what assigning a pane does to the control it replaces.
#include "support/SplitterTestSupport.h"

#include <QEvent>
#include <QTest>
#include <memory>

using namespace splitter_test;
namespace D = SplitterDispId;

namespace {

// Counts the hide events a widget receives.
class HideCounter : public QObject {
public:
    // Installs itself as an event filter on the widget when constructed, so it counts hides from
    // then on and only while it exists.
    explicit HideCounter(QWidget* w) { w->installEventFilter(this); }
    int hides = 0;

protected:
    // Returns false so the hide still reaches the widget; counting never changes what the widget
    // sees.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) ++hides;
        return false;
    }
};

// Where the panes must lie for bar position p, bar size s, in a w x h control.
QRect expectedPane1(int orientation, int w, int h, int p) {
    // Orientation 1 stacks the panes, pane 1 on top with the full width and p rows; any other
    // value puts them side by side. A negative p gives an empty pane instead of a negative size.
    return orientation == 1 ? QRect(0, 0, w, std::max(p, 0)) : QRect(0, 0, std::max(p, 0), h);
}
QRect expectedPane2(int orientation, int w, int h, int p, int s) {
    // Pane 2 starts after the bar at p + s and takes what remains, never less than 0: with w 100,
    // p 300 and s 4 it starts at 304 with width 0.
    return orientation == 1 ? QRect(0, p + s, w, std::max(h - p - s, 0))
                            : QRect(p + s, 0, std::max(w - p - s, 0), h);
}

} // namespace

class SplitterLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Worked rows, side by side with width 300 and bar 4 unless stated: pane 2's minimum of 50
    // caps the bar at 300 - 4 - 50 = 246; at width 150, minimums of 100 allow at most 46, and pane
    // 1's 100 wins; 0 centres on half the width, 301 / 2 = 150.5, rounded to the even 150; pane
    // 2's maximum of 100 forces the bar to at least 300 - 4 - 100 = 196; putting 400 stops at 300
    // - 4 - 21 = 275.
    void positionAndLimits_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("barSize");
        QTest::addColumn<int>("min1");
        QTest::addColumn<int>("max1");
        QTest::addColumn<int>("min2");
        QTest::addColumn<int>("max2");
        QTest::addColumn<int>("put");
        QTest::addColumn<int>("expected");
        QTest::newRow("pane 2 minimum pulls the bar back")
            << 2 << 300 << 200 << 4 << 21 << 0 << 50 << 0 << 280 << 246;
        QTest::newRow("contradicting minimums: pane 1 wins")
            << 2 << 150 << 100 << 4 << 100 << 0 << 100 << 0 << 120 << 100;
        QTest::newRow("0 centres") << 2 << 301 << 200 << 4 << 21 << 0 << 21 << 0 << 0 << 150;
        QTest::newRow("pane 1 maximum") << 2 << 300 << 200 << 4 << 21 << 100 << 21 << 0 << 200 << 100;
        QTest::newRow("pane 2 maximum") << 2 << 300 << 200 << 4 << 21 << 0 << 21 << 100 << 50 << 196;
        QTest::newRow("beyond the width") << 2 << 300 << 200 << 4 << 21 << 0 << 21 << 0 << 400 << 275;
        QTest::newRow("below pane 1 minimum") << 2 << 300 << 200 << 4 << 60 << 0 << 21 << 0 << 30 << 60;
        QTest::newRow("no minimum lets the bar reach the edge")
            << 2 << 300 << 200 << 4 << 0 << 0 << 0 << 0 << 1 << 1;
        QTest::newRow("pane 1 beyond a tiny control: pane 2 empty, never negative")
            << 2 << 100 << 50 << 4 << 300 << 0 << 0 << 0 << 250 << 300;
        QTest::newRow("one above the other: pane 2 minimum")
            << 1 << 300 << 200 << 4 << 21 << 0 << 50 << 0 << 180 << 146;
        QTest::newRow("one above the other: 0 centres on the height")
            << 1 << 300 << 201 << 4 << 21 << 0 << 21 << 0 << 0 << 100;
        QTest::newRow("one above the other: pane 1 maximum")
            << 1 << 300 << 200 << 6 << 21 << 90 << 21 << 0 << 150 << 90;
        QTest::newRow("orientation 7 lies side by side")
            << 7 << 300 << 200 << 4 << 21 << 0 << 21 << 0 << 280 << 275;
    }
    void positionAndLimits() {
        QFETCH(int, orientation);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, barSize);
        QFETCH(int, min1);
        QFETCH(int, max1);
        QFETCH(int, min2);
        QFETCH(int, max2);
        QFETCH(int, put);
        QFETCH(int, expected);
        // The host gets the row's size before any put, so every limit is checked against that
        // extent.
        SplitterHost h(width, height);
        QCOMPARE(h.put(D::SplitterOrientation, std::int32_t(orientation)), S_OK);
        QCOMPARE(h.put(D::SplitterSize, std::int32_t(barSize)), S_OK);
        // Maximums go in before minimums: putting a maximum of 0 while the minimum is 21 clears
        // the minimum, so in the other order the rows with a maximum of 0 would lose their
        // minimums.
        QCOMPARE(h.put(D::Control1MaxSize, std::int32_t(max1)), S_OK);
        QCOMPARE(h.put(D::Control2MaxSize, std::int32_t(max2)), S_OK);
        QCOMPARE(h.put(D::Control1MinSize, std::int32_t(min1)), S_OK);
        QCOMPARE(h.put(D::Control2MinSize, std::int32_t(min2)), S_OK);
        // The position is put last, so it is clamped by the final limits.
        QCOMPARE(h.put(D::SplitterPosition, std::int32_t(put)), S_OK);
        QCOMPARE(h.position(), expected);
        // Every orientation other than 1 lies side by side, so the helpers are given 1 or 2.
        const int o = orientation == 1 ? 1 : 2;
        QCOMPARE(h.pane1->geometry(), expectedPane1(o, width, height, expected));
        QCOMPARE(h.pane2->geometry(), expectedPane2(o, width, height, expected, barSize));
        // Both panes stay visible even when one has no width, as in the tiny-control row.
        QVERIFY(h.pane1->isVisible() && h.pane2->isVisible());
    }

    // Changing the orientation runs the layout again with the bar kept at 100: stacked, pane 2
    // begins at 100 + 4 and fills the remaining 96 rows, with exactly one AfterResize.
    void orientationChangeLaysOutAgain() {
        SplitterHost h(300, 200);
        h.put(D::SplitterPosition, std::int32_t(100));
        h.afterResize = 0;
        h.put(D::SplitterOrientation, std::int32_t(1));
        QCOMPARE(h.pane1->geometry(), QRect(0, 0, 300, 100));
        QCOMPARE(h.pane2->geometry(), QRect(0, 104, 300, 96));
        QCOMPARE(h.afterResize, 1);
    }

    // A pane whose owner answers its new size with a new position, during the layout that gave it
    // that size (as the window's drive pane does): both panes end at the new position.
    void positionGivenWhileAPaneMovesWins() {
        SplitterHost h(300, 200);
        h.put(D::SplitterOrientation, std::int32_t(1));
        h.put(D::SplitterPosition, std::int32_t(100));
        // Reacts only to resizes that leave pane 1 400 pixels wide, which happen after the
        // widening below, and puts a new position from inside that layout pass.
        struct Answer : QObject {
            SplitterHost* host;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Resize && host->pane1->width() == 400)
                    host->put(D::SplitterPosition, std::int32_t(60));
                return false;
            }
        } answer;
        answer.host = &h;
        h.pane1->installEventFilter(&answer);
        // Widening the control starts the layout during which the filter puts 60; the checks show
        // that this later position, not the one the pass began with, decides both panes.
        h.widget()->resize(400, 200);
        QCOMPARE(h.position(), 60);
        QCOMPARE(h.pane1->geometry(), QRect(0, 0, 400, 60));
        // Pane 2 starts after the bar at 60 + 4 = 64 and takes the remaining 200 - 64 = 136 rows.
        QCOMPARE(h.pane2->geometry(), QRect(0, 64, 400, 136));
    }

    // With the proportion kept, 50 per cent of 200 puts the bar at 100. After widening to 401 the
    // bar is at 200, and pane 2 spans 204 to 401, a width of 197, with one AfterResize for the
    // resize.
    void keptProportionFollowsResizing() {
        SplitterHost h(200, 100);
        h.put(D::ControlKeepProportion, true);
        h.put(D::ControlProportion, 50.0f);
        QCOMPARE(h.position(), 100);
        h.afterResize = 0;
        h.widget()->resize(401, 100);
        QCOMPARE(h.position(), 200); // 200.5 goes to the even neighbour
        QCOMPARE(h.afterResize, 1);
        QCOMPARE(h.pane2->geometry(), QRect(204, 0, 197, 100));

        // Without it the bar stays where it is, within the limits.
        h.put(D::ControlKeepProportion, false);
        h.widget()->resize(600, 100);
        QCOMPARE(h.position(), 200);
        h.widget()->resize(150, 100);
        QCOMPARE(h.position(), 125); // pane 2 keeps its minimum of 21
    }

    // The proportion is the position as a percentage of the extent: 50 / 200 gives 25.
    void proportionFollowsThePosition() {
        SplitterHost h(200, 100);
        h.put(D::SplitterPosition, std::int32_t(50));
        QCOMPARE(h.spl.get(D::ControlProportion), Variant(25.0f));
        // With no extent there is nothing to divide by: the proportion stays.
        h.widget()->resize(0, 100);
        QCOMPARE(h.put(D::SplitterPosition, std::int32_t(30)), S_OK);
        QCOMPARE(h.spl.get(D::ControlProportion), Variant(25.0f));
        // Even at zero width neither pane gets a negative width.
        QVERIFY(h.pane2->width() >= 0 && h.pane1->width() >= 0);
    }

    // The host is built with false as third argument and the test binds both panes itself.
    // AfterResize counts layout passes, and none runs until both panes are bound: 0 after pane 1,
    // still 0 after an explicit layOut, 1 once pane 2 is bound, 2 after the next layOut.
    void layoutPassNeedsBothPanes() {
        SplitterHost h(300, 200, false);
        QCOMPARE(h.spl.setControl1(h.pane1), S_OK);
        QCOMPARE(h.afterResize, 0);
        QCOMPARE(h.spl.layOut(), S_OK);
        QCOMPARE(h.afterResize, 0);
        QCOMPARE(h.spl.setControl2(h.pane2), S_OK);
        QCOMPARE(h.afterResize, 1);
        QCOMPARE(h.spl.layOut(), S_OK);
        QCOMPARE(h.afterResize, 2);
        // Emptying a pane hides its control, clears its name and raises nothing.
        QCOMPARE(h.spl.setControl1(nullptr), S_OK);
        QVERIFY(!h.pane1->isVisible());
        QCOMPARE(h.spl.get(D::Control1Name), Variant(std::string()));
        QCOMPARE(h.afterResize, 2);
    }

    // Binding reparents each control into the splitter's widget and takes the pane's name from the
    // control's objectName.
    void boundControlsMoveIntoTheSplitter() {
        SplitterHost h;
        QCOMPARE(h.pane1->parentWidget(), h.widget());
        QCOMPARE(h.pane2->parentWidget(), h.widget());
        QCOMPARE(h.spl.get(D::Control1Name), Variant(std::string("tvwPL")));
        QCOMPARE(h.spl.get(D::Control2Name), Variant(std::string("picFiles")));
    }

    void replacedControlIsHidden() {
        SplitterHost h;
        // The new widget is a child of the host, which deletes it along with itself.
        auto* top = new QWidget(&h.host);
        top->setObjectName(QStringLiteral("lvwTOP"));
        // Counts the hides of the control being replaced; the last check shows it is hidden
        // exactly once across all the moves below.
        HideCounter hidesOf2(h.pane2);
        QCOMPARE(h.spl.setControl2(top), S_OK);
        QVERIFY(!h.pane2->isVisible());
        QVERIFY(top->isVisible());
        QCOMPARE(h.spl.control2(), top);
        QCOMPARE(h.spl.get(D::Control2Name), Variant(std::string("lvwTOP")));

        // The same control again is not hidden.
        HideCounter hidesOfTop(top);
        QCOMPARE(h.spl.setControl2(top), S_OK);
        QCOMPARE(hidesOfTop.hides, 0);
        QVERIFY(top->isVisible());

        // The control of pane 2 assigned to pane 1 leaves pane 2: hidden once, then shown in pane 1.
        QCOMPARE(h.spl.setControl1(top), S_OK);
        QCOMPARE(hidesOfTop.hides, 1);
        QVERIFY(top->isVisible());
        QVERIFY(!h.pane1->isVisible());
        QCOMPARE(h.spl.control1(), top);
        // Moving top out of pane 2 leaves pane 2 empty with its name cleared, instead of top being
        // held by both panes.
        QCOMPARE(h.spl.control2(), nullptr);
        QCOMPARE(h.spl.get(D::Control2Name), Variant(std::string()));
        QCOMPARE(hidesOf2.hides, 1);
    }

    // Elements of one control array share an objectName and differ only in their Index property,
    // yet binding must keep them apart.
    void controlArrayElementsAndUnnamedWidgets() {
        SplitterHost h(300, 200, false);
        auto* list0 = new QWidget(&h.host);
        auto* list1 = new QWidget(&h.host);
        for (auto [w, i] : {std::pair{list0, 0}, std::pair{list1, 1}}) {
            w->setObjectName(QStringLiteral("lvwList"));
            w->setProperty("Index", i);
        }
        // Two elements of one array share a name and still stay in the two panes.
        h.spl.setControl1(list0);
        h.spl.setControl2(list1);
        QCOMPARE(h.spl.control1(), list0);
        QCOMPARE(h.spl.control2(), list1);
        // An element assigned again is hidden and shown: it ends visible.
        HideCounter hides(list1);
        h.spl.setControl2(list1);
        // The count of 1 contrasts with replacedControlIsHidden, where a named control assigned
        // again to its own pane saw no hide at all.
        QCOMPARE(hides.hides, 1);
        QVERIFY(list1->isVisible());

        // Widgets without a name are told apart by identity.
        auto* a = new QWidget(&h.host);
        auto* b = new QWidget(&h.host);
        h.spl.setControl1(a);
        h.spl.setControl2(b);
        QCOMPARE(h.spl.control1(), a);
        QCOMPARE(h.spl.control2(), b);
        auto* c = new QWidget(&h.host);
        // Replacing unnamed a with unnamed c hides a and leaves b in pane 2, since identity, not
        // the shared empty name, decides which pane changes.
        h.spl.setControl1(c);
        QVERIFY(!a->isVisible());
        QCOMPARE(h.spl.control2(), b);
    }

    // Hiding one pane gives the other the whole 300 x 200 control; showing both again restores the
    // bar at 100, so pane 1 is 100 wide and pane 2 starts at 104 with 196 left.
    void hiddenPaneGivesTheOtherTheWholeControl() {
        SplitterHost h(300, 200);
        h.put(D::SplitterPosition, std::int32_t(100));
        h.put(D::Control2Visible, false);
        QVERIFY(!h.pane2->isVisible());
        QCOMPARE(h.pane1->geometry(), QRect(0, 0, 300, 200));
        h.put(D::Control2Visible, true);
        h.put(D::Control1Visible, false);
        QVERIFY(!h.pane1->isVisible());
        QVERIFY(h.pane2->isVisible());
        QCOMPARE(h.pane2->geometry(), QRect(0, 0, 300, 200));
        h.put(D::Control1Visible, true);
        QCOMPARE(h.pane1->geometry(), QRect(0, 0, 100, 200));
        QCOMPARE(h.pane2->geometry(), QRect(104, 0, 196, 200));
    }

    // A put of SwapControls exchanges the two bound controls in place: pane2 moves to 0..100 and
    // pane1 to 104 onward, with one layout pass and not a single hide.
    void swapExchangesWithoutHiding() {
        SplitterHost h(300, 200);
        h.put(D::SplitterPosition, std::int32_t(100));
        HideCounter hides1(h.pane1), hides2(h.pane2);
        h.afterResize = 0;
        QCOMPARE(h.put(D::SwapControls, true), S_OK);
        QCOMPARE(h.spl.control1(), h.pane2);
        QCOMPARE(h.pane2->geometry(), QRect(0, 0, 100, 200));
        QCOMPARE(h.pane1->geometry(), QRect(104, 0, 196, 200));
        QCOMPARE(h.afterResize, 1);
        QCOMPARE(h.put(D::SwapControls, false), S_OK); // False swaps as well
        QCOMPARE(h.spl.control1(), h.pane1);
        QCOMPARE(h.spl.get(D::Control1Name), Variant(std::string("tvwPL")));
        QCOMPARE(hides1.hides + hides2.hides, 0);

        // With one pane bound there is nothing to exchange.
        h.spl.setControl2(nullptr);
        // The put is accepted and the read-back gives the stored true, although no exchange took
        // place.
        h.put(D::SwapControls, true);
        QCOMPARE(h.spl.control1(), h.pane1);
        QCOMPARE(h.spl.get(D::SwapControls), Variant(true));
    }

    // Showing the splitter binds its two child widgets in creation order and centres the bar: (301
    // - 3) / 2 = 149, so the second widget starts at 149 + 3 = 152 and keeps 149 pixels. Binding
    // on show raises no AfterResize.
    void showBindsTwoContainedWidgetsAndCentres() {
        QWidget host;
        host.resize(600, 400);
        host.show();
        VexdalSplitter spl = VexdalSplitter::create(activation(), &host, nullptr);
        QVERIFY(spl);
        int afterResize = 0;
        spl.onAfterResize([&] { ++afterResize; });
        spl.put(D::SplitterSize, std::int32_t(3));
        spl.widget()->setGeometry(0, 0, 301, 100);
        // Children made directly inside the splitter's widget, never passed to setControl1 or
        // setControl2.
        auto* first = new QWidget(spl.widget());
        first->setObjectName(QStringLiteral("picDrives"));
        auto* second = new QWidget(spl.widget());
        second->setObjectName(QStringLiteral("lvwDiskinfo"));
        spl.widget()->show();
        QCOMPARE(spl.control1(), first);
        QCOMPARE(spl.control2(), second);
        QCOMPARE(spl.get(D::Control2Name), Variant(std::string("lvwDiskinfo")));
        QCOMPARE(spl.getInt(D::SplitterPosition), 149); // 150.5 - 1.5
        QCOMPARE(first->geometry(), QRect(0, 0, 149, 100));
        QCOMPARE(second->geometry(), QRect(152, 0, 149, 100));
        QCOMPARE(afterResize, 0);
    }

    // The owner deletes pane 2 without telling the splitter; the splitter must drop both control
    // and name, and a later layOut then runs no pass, since only one pane is bound.
    void paneDestroyedByItsOwnerLeavesThePaneEmpty() {
        SplitterHost h;
        delete h.pane2;
        // Cleared so nothing later in the test reaches the deleted widget through the host.
        h.pane2 = nullptr;
        QCOMPARE(h.spl.control2(), nullptr);
        QCOMPARE(h.spl.get(D::Control2Name), Variant(std::string()));
        h.afterResize = 0;
        QCOMPARE(h.spl.layOut(), S_OK);
        QCOMPARE(h.afterResize, 0);
    }
};

// QTEST_MAIN creates the application object and runs every test slot of the class.
QTEST_MAIN(SplitterLayoutTest)
#include "SplitterLayoutTest.moc"
