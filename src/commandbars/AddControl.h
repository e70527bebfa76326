#pragma once
// The one routine that adds a control to a bar or popup and sets it up, in this order: group
// start; tooltip and description (the caption when the tooltip is empty and captionAsToolTip is
// set); icon (unless iconId is -1); enabled state, extra value, category, check mark;
// then, for a non-empty shortcut, the key binding on the bar's set.
//
// An error is reported (routine "AddControl") and not passed on: the result is nullptr when the
// control could not be added, else the control as far as it was set up.
#include "commandbars/CommandControl.h"

#include <string>

class CommandBar;

CommandControl* addConfiguredControl(CommandBar* controls, int controlType, int id,
                                     const std::string& caption, int iconId, bool beginGroup,
                                     const std::string& toolTip, int extraValue, const std::string& category,
                                     bool captionAsToolTip, int& modifierFlags, std::string& shortcut,
                                     bool enabled, bool checkState);

// Key code of a shortcut text: exactly "F1" to "F12" give 112 to 123; any other text the code
// point of the first character of the upper-cased text ("f5" gives 70, "x" 88); 0 when empty.
int shortcutKeyCode(const std::string& shortcut);
