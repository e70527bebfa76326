#pragma once
// Pictures shown in a label: scaled down to fit, never enlarged; and the screen's colour depth.
#include <string>

class QLabel;
class QPixmap;

// Draws source into destination at the top left, scaled down to fit the label's inner area.
// shrink: a label larger than the drawn picture is made as small as the picture.
void showScaledPicture(const QPixmap& source, QLabel* destination, bool shrink);

// The primary screen's colour depth as the error report writes it ("TrueColor (16777216)").
std::string screenColorDepthText();
