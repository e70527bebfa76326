/*
 * Runs the font dialog through one shared CommonDialog runner and hands back a plain copy of the
 * choice, which changeGridFont then gives to the grid. A runner set with setFontDialogRunner
 * applies to every later dialog until it is replaced.
 */
#include "grid/ui/FontChoice.h"

#include "grid/ui/GridView.h"

namespace {

// This is a function-local static, so the runner is created on first use and kept between dialogs.
CommonDialog::Runner& runner() {
    static CommonDialog::Runner r;
    return r;
}

} // namespace

bool chooseGridFont(QFont& font, QWidget* owner) {
    CommonDialog dialog;
    if (runner()) dialog.setRunner(runner());
    QFont chosen = font;
    if (!dialog.chooseFont(chosen, owner)) return false;
    font = plainFont(chosen);
    return true;
}

bool changeGridFont(GridView& grid) {
    QFont font = grid.font();
    if (!chooseGridFont(font, &grid)) return false;
    grid.setFont(font);
    return true;
}

QFont plainFont(QFont font) {
    // A style name ("Bold Italic") chosen in the dialog would win over the flags below.
    font.setStyleName(QString());
    font.setBold(false);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(false);
    return font;
}

void setFontDialogRunner(CommonDialog::Runner r) {
    runner() = std::move(r);
}
