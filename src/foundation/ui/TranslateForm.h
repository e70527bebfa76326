#pragma once
// Texts and colours of a window's controls after the language. Each control that is to be
// translated carries its text numbers in the dynamic property "tag" ("3005T3006": caption 3005,
// tooltip 3006; "-T-": left as designed); a menu entry (QAction) carries a plain caption number.
//
// Kinds of control and what they take: labels, buttons, check boxes, option buttons (caption,
// back colour); group boxes (title, back colour); text boxes (text only); item views and date
// fields (back colour); plain frames (back colour, frame colour) and plain container widgets
// (back colour).
#include <QColor>

class QWidget;

// Colours are the settings' &HBBGGRR values (0xFF0000 is blue); -1 keeps the designed colour.
// In German without the translation mode only the colours change. A fault ends the walk quietly,
// leaving the controls done so far changed.
void translateWindow(QWidget* window, long backColour = -1, long frameColour = -1);

// A &HBBGGRR value as a colour; invalid for -1 and for system colour numbers (high bit set).
QColor oleColour(long value);
