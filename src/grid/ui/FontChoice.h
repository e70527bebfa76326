#pragma once
// The font dialog of the grids: Qt's font dialog, started from the grid's font. The grids show
// plain text only, so the chosen font comes back without bold, italic, underline or strikeout.
#include "foundation/ui/CommonDialog.h"

#include <QFont>

class GridView;
class QWidget;

// The dialog: true with font set to the plain form of the choice; false (font untouched) when the
// user cancelled.
bool chooseGridFont(QFont& font, QWidget* owner);
// A pane bar's font command: the dialog over the grid, started from its font; the grid takes the
// choice. False when the user cancelled.
bool changeGridFont(GridView& grid);

// The font without bold, italic, underline and strikeout; family and size stay.
QFont plainFont(QFont font);

// How the dialog is run: exec() unless replaced; tests pick a font without a user. {} restores.
void setFontDialogRunner(CommonDialog::Runner runner);
