/*
 * Applies section "Form" to a Qt window and reads it back, checking saved values against the
 * screens' available rectangles.
 */
#include "app/ui/WindowPlacementUi.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

PixelRect toPixelRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

std::vector<PixelRect> screenRects() {
    // The primary goes first so that front() is it, and the loop skips it so it appears once.
    std::vector<PixelRect> rects;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) rects.push_back(toPixelRect(primary->availableGeometry()));
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) rects.push_back(toPixelRect(s->availableGeometry()));
    return rects;
}

bool windowPositionsSupported() {
    // Any platform name starting with "wayland" counts.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

WindowPlacement loadWindowPlacement(QWidget* window, const std::string& iniFile) {
    const std::vector<PixelRect> screens = screenRects();
    // With no screens, a default rectangle stands as the primary.
    const PixelRect primary = screens.empty() ? PixelRect{} : screens.front();
    const WindowPlacement p = restoreWindowPlacement(readFormValues(iniFile, primary), screens);
    if (window) {
        if (windowPositionsSupported())
            window->setGeometry(p.normal.x, p.normal.y, p.normal.width, p.normal.height);
        else
            window->resize(p.normal.width, p.normal.height);
    }
    return p;
}

void applyWindowShowState(QWidget* window, WindowShowState state) {
    if (!window) return;
    // Only the minimised and maximised bits are cleared, so a state of Minimized leaves the window
    // normal.
    Qt::WindowStates s = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == WindowShowState::Maximized) s |= Qt::WindowMaximized;
    window->setWindowState(s);
}

FormValues windowFormValues(const QWidget* window, int treeWidthPixels) {
    WindowShowState state = WindowShowState::Normal;
    if (window->isMinimized())
        state = WindowShowState::Minimized;
    else if (window->isMaximized())
        state = WindowShowState::Maximized;
    // normalGeometry is only kept while the window is minimised, maximised or full screen.
    QRect r = window->geometry();
    // A maximised window's geometry is the screen's area; normalGeometry gives the size it returns
    // to. An empty one falls back to geometry.
    if ((state != WindowShowState::Normal || window->isFullScreen()) && !window->normalGeometry().isEmpty())
        r = window->normalGeometry();
    return formValuesToSave(state, toPixelRect(r), treeWidthPixels);
}

bool saveWindowPlacement(const QWidget* window, int treeWidthPixels, const std::string& iniFile) {
    if (!window) return false;
    return writeFormValues(windowFormValues(window, treeWidthPixels), windowPositionsSupported(), iniFile);
}
