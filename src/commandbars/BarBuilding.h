#pragma once
// What the window's bar builders share: adding a control with their fixed arguments, the scheme of
// the pane bars, and the largest-files count box's first text.
#include "commandbars/CommandControlType.h"

#include <string>
#include <string_view>

class CommandBar;
class CommandBars;
class CommandControl;

// addConfiguredControl with the builders' fixed arguments: category "Controls", caption as tooltip when the
// tooltip is empty, no key binding, extra value 0.
CommandControl* addBarControl(CommandBar* bar, CommandControlType type, int id, const std::string& caption,
                              int iconId, bool beginGroup, const std::string& toolTip, bool enabled = true,
                              bool checked = false);

// The pane bar scheme: bar 1 gets the title "Überschrift" and the heading (a label, id 0, the
// pane's name upper-cased); a second bar named bar2Name with its docking flags is added and
// returned for the pane's commands. Assistive technology hears both bars by the pane's name.
CommandBar* initPaneBar(CommandBars& set, const std::string& paneName, const std::string& bar2Name,
                        int bar2DockingFlags);

// Makes the four unit buttons from firstUnitId one radio group.
void groupUnitButtons(CommandBars& set, int firstUnitId);

// Checks the unit button firstUnitId + unit. A unit outside 0 to 3 names no unit button and
// checks nothing (the next id is another command).
void checkUnitButton(CommandBars& set, int firstUnitId, int unit);

// The largest-files count box's text at start: the text as read, "100" when it is no number or
// below 0.
std::string topCountText(std::string_view text);

std::string upperCased(const std::string& text);
