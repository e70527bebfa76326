/*
 * Adds one control to a command bar through the bar's addControl, then configures it and, for a
 * non-empty shortcut text, registers a key binding on the bar's CommandBars set. The caller's
 * shortcut string is rewritten to the numeric key code. All of it runs inside trapWith under
 * routine "AddControl", whose second argument lists the type, id, caption and icon.
 */
#include "commandbars/AddControl.h"

#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "foundation/errors/Trap.h"
#include "foundation/text/NumberedError.h"

int shortcutKeyCode(const std::string& shortcut) {
    // Only "F" plus one or two characters can be an F-key: "F12" gives n = 12 and 111 + 12 = 123;
    // "F13" is out of range and falls through to 'F', 70.
    if (shortcut.size() >= 2 && shortcut.size() <= 3 && shortcut[0] == 'F') {
        int n = 0;
        bool digits = true;
        for (size_t i = 1; i < shortcut.size(); ++i) {
            if (shortcut[i] < '0' || shortcut[i] > '9') digits = false;
            // n keeps accumulating after a non-digit; digits being false then rejects it.
            n = n * 10 + (shortcut[i] - '0');
        }
        // "F01" is not an F-key text.
        if (digits && shortcut[1] != '0' && n >= 1 && n <= 12) return 111 + n;
    }
    // The first code point of the upper-cased UTF-8 text: "ä" becomes "Ä", 196.
    const QList<uint> upper = QString::fromUtf8(shortcut).toUpper().toUcs4();
    return upper.isEmpty() ? 0 : static_cast<int>(upper.front());
}

CommandControl* addConfiguredControl(CommandBar* controls, int controlType, int id,
                                     const std::string& caption, int iconId, bool beginGroup,
                                     const std::string& toolTip, int extraValue, const std::string& category,
                                     bool captionAsToolTip, int& modifierFlags, std::string& shortcut,
                                     bool enabled, bool checkState) {
    CommandControl* control = nullptr;
    trapWith(
        {.routine = "AddControl", .module = "modGlobalFunctions"},
        [&] {
            return std::vector<TextValue>{controlType, id, caption, iconId};
        },
        [&] {
            // A null bar raises error 91 inside the trap, so nullptr is returned.
            if (!controls) throw NumberedError(91, "AddControl", "Object variable not set");
            control = controls->addControl(controlType, id, QString::fromStdString(caption));
            if (!control) throw NumberedError(5, "AddControl", "Invalid procedure call or argument");
            control->setBeginGroup(beginGroup);
            // The caption is used only when the tooltip is empty and captionAsToolTip is set; an
            // empty tooltip with captionAsToolTip false stays empty.
            const std::string& help = (!toolTip.empty() || !captionAsToolTip) ? toolTip : caption;
            control->setToolTip(QString::fromStdString(help));
            control->setDescription(QString::fromStdString(help));
            if (iconId != -1) control->setIconId(iconId);
            control->setEnabled(enabled);
            control->setExtraValue(extraValue);
            control->setCategory(QString::fromStdString(category));
            control->setChecked(checkState);
            if (!shortcut.empty()) {
                const int keyCode = shortcutKeyCode(shortcut);
                // The caller's shortcut becomes the decimal code, "F5" turning into "116", before
                // the set is checked, so it changes even when error 91 follows.
                shortcut = std::to_string(keyCode);
                CommandBars* set = controls->commandBars();
                if (!set) throw NumberedError(91, "AddControl", "Object variable not set");
                set->addKeyBinding(modifierFlags, keyCode, id);
            }
        });
    return control;
}
