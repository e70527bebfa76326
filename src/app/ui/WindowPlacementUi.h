#pragma once
// Section "Form" applied to the main window and taken from it. Geometry here is the window's
// inner rectangle (QWidget::geometry), in both directions, so a save and a load never drift by
// the frame.
#include "app/WindowPlacement.h"

#include <string>
#include <vector>

class QWidget;

// The available rectangles of all screens, the primary first.
std::vector<PixelRect> screenRects();

// False where the desktop places windows itself and does not tell their position (Wayland):
// then positions are neither applied nor saved, sizes still are.
bool windowPositionsSupported();

// Window load: reads section "Form", checks it against the screens and gives the window its
// normal size and, where supported, its place. The result's tree width goes to the main
// splitter, its state to the first activation.
WindowPlacement loadWindowPlacement(QWidget* window, const std::string& iniFile);

// First activation: maximises, or leaves the window normal.
void applyWindowShowState(QWidget* window, WindowShowState state);

// Close: writes section "Form" from the window (its normal rectangle when it is minimised or
// maximised) and the main splitter's position in pixels. False when a write failed.
bool saveWindowPlacement(const QWidget* window, int treeWidthPixels, const std::string& iniFile);

// The values saveWindowPlacement writes.
FormValues windowFormValues(const QWidget* window, int treeWidthPixels);
