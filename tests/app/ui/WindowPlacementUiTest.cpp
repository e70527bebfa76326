/*
 * Tests the window-placement helpers: screenRects lists the primary screen's available area first,
 * loadWindowPlacement turns the stored Form values into a widget's geometry, tree width and show
 * state, and windowFormValues and saveWindowPlacement write back the normal, unmaximized
 * rectangle. The second test depends on its order of calls: load, show, apply the stored state,
 * read the values while maximized, restore, then save.
 */
#include "app/ui/WindowPlacementUi.h"

#include "foundation/settings/Settings.h"
#include "support/TempTree.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

class WindowPlacementUiTest : public QObject {
    Q_OBJECT

private slots:
    void screensStartWithThePrimary() {
        const std::vector<PixelRect> rects = screenRects();
        QVERIFY(!rects.empty());
        const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(rects.front(), (PixelRect{primary.x(), primary.y(), primary.width(), primary.height()}));
    }

    void loadAppliesAndSaveTakesTheNormalRectangle() {
        TempTree dir;
        const std::string ini = dir.path("Quolmar.ini");
        const std::pair<const char*, const char*> stored[] = {{"Left", "1500"},  {"Top", "1500"},
                                                              {"Width", "9000"}, {"Height", "6000"},
                                                              {"TVW", "3000"},   {"WindowState", "2"}};
        for (const auto& [key, value] : stored)
            QVERIFY(writeSetting("Form", key, value, ini));

        QWidget window;
        const WindowPlacement p = loadWindowPlacement(&window, ini);
        // Stored values divide by 15 here: Left and Top 1500 give 100, Width 9000 gives 600,
        // Height 6000 gives 400, and TVW 3000 gives a tree width of 200.
        QCOMPARE(p.treeWidth, 200);
        QCOMPARE(p.state, WindowShowState::Maximized);
        // Where windows cannot be placed, only the size is checked.
        if (windowPositionsSupported())
            QCOMPARE(window.geometry(), QRect(100, 100, 600, 400));
        else
            QCOMPARE(window.size(), QSize(600, 400));

        window.show();
        applyWindowShowState(&window, p.state);
        QTRY_VERIFY(window.isMaximized());
        // While maximized, width and height still come from the 600 x 400 normal rectangle, giving
        // back 9000 and 6000, and the 180-pixel tree width becomes 2700.
        FormValues saved = windowFormValues(&window, 180);
        QCOMPARE(saved.state, WindowShowState::Maximized);
        QCOMPARE(saved.width, 9000);
        QCOMPARE(saved.height, 6000);
        QCOMPARE(saved.treeWidth, 2700);

        applyWindowShowState(&window, WindowShowState::Normal);
        QTRY_VERIFY(!window.isMaximized());
        QCOMPARE(window.size(), QSize(600, 400));
        QVERIFY(saveWindowPlacement(&window, 180, ini));
        // Saved after the restore, the state is stored as 0.
        QCOMPARE(readSetting("Form", "WindowState", "", ini), std::string("0"));
        QCOMPARE(readSetting("Form", "Width", "", ini), std::string("9000"));
    }
};

QTEST_MAIN(WindowPlacementUiTest)
#include "WindowPlacementUiTest.moc"
