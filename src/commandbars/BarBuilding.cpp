/*
 * Holds the helpers that the bar builders share. addBarControl forwards to addConfiguredControl
 * with fixed arguments. initPaneBar turns the set's active menu bar into a pane heading and adds a
 * second bar for the pane's commands. The unit helpers look up four consecutive control ids
 * through the set, so they must run after those buttons have been added. topCountText and
 * upperCased prepare texts for the bars.
 */
#include "commandbars/BarBuilding.h"

#include "commandbars/AddControl.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/settings/SettingNumbers.h"
#include "foundation/settings/Translation.h"

#include <string>

CommandControl* addBarControl(CommandBar* bar, CommandControlType type, int id, const std::string& caption,
                              int iconId, bool beginGroup, const std::string& toolTip, bool enabled,
                              bool checked) {
    // Both are passed to addConfiguredControl empty, as the modifier flags and the shortcut text.
    int modifierFlags = 0;
    std::string shortcut;
    return addConfiguredControl(bar, int(type), id, caption, iconId, beginGroup, toolTip, 0, "Controls", true,
                                modifierFlags, shortcut, enabled, checked);
}

CommandBar* initPaneBar(CommandBars& set, const std::string& paneName, const std::string& bar2Name,
                        int bar2DockingFlags) {
    CommandBar* heading = set.activeMenuBar();
    heading->setTitle(QString::fromStdString(TL(3688, "Überschrift")));
    // 0x100001 contains CommandBar::kBarWraps (0x100000), so the heading bar may wrap onto further
    // lines, up to the set's line limit.
    heading->setDockingFlags(0x100001);
    addBarControl(heading, CommandControlType::Label, 0, upperCased(paneName), kNoIcon, false, "");
    // addBar places the new bar one row below the lowest row in use, so the commands bar sits
    // under the heading.
    CommandBar* commands = set.addBar(QString::fromStdString(bar2Name));
    commands->setDockingFlags(bar2DockingFlags);
    // The bars' titles are names of the layout; what a screen reader says names the pane.
    heading->toolBar()->setAccessibleName(QString::fromStdString(TL(4430, "%1: Überschrift", {paneName})));
    commands->toolBar()->setAccessibleName(QString::fromStdString(TL(4431, "%1: Befehle", {paneName})));
    return commands;
}

void groupUnitButtons(CommandBars& set, int firstUnitId) {
    // The ids run from firstUnitId to firstUnitId + 3, for example 200 to 203 for 200. Missing ids
    // are skipped, and the group number is firstUnitId itself.
    for (int id = firstUnitId; id < firstUnitId + 4; ++id)
        if (CommandControl* c = set.findControl(id)) c->setRadioGroup(firstUnitId);
}

void checkUnitButton(CommandBars& set, int firstUnitId, int unit) {
    // With firstUnitId 200, unit 4 would reach id 204, which lies outside the group, so it is
    // rejected here.
    if (unit < 0 || unit > 3) return;
    if (CommandControl* c = set.findControl(firstUnitId + unit)) c->setChecked(true);
}

std::string topCountText(std::string_view text) {
    const std::optional<double> n = parseSettingNumber(text);
    // Text that parseSettingNumber cannot read, or that reads below 0 such as "-5", gives "100". A
    // valid text such as "250" is returned exactly as written, not reformatted.
    if (!n || *n < 0) return "100";
    return std::string(text);
}

std::string upperCased(const std::string& text) {
    // Goes through QString so that letters outside ASCII, such as umlauts, are upper-cased too.
    return QString::fromStdString(text).toUpper().toStdString();
}
