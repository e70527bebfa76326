/*
 * Helpers for building the grid panes' command bars and reading their settings. addBarControl and
 * initPaneBar wrap AddControl and the bar set with fixed arguments, and checkUnitButton checks one
 * of four consecutive unit buttons. settingNumber validates a decimal text by hand before
 * from_chars converts it; settingIsOne and topCountText build on settingNumber.
 */
#include "app/ui/BarBuilding.h"

#include "commandbars/AddControl.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "foundation/Logs.h"
#include "foundation/Translation.h"
#include "foundation/Utf8Text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

CommandControl* addBarControl(CommandBar* bar, CommandControlType type, int id, const std::string& caption,
                              int iconId, bool beginGroup, const std::string& toolTip, bool enabled,
                              bool checked) {
    int modifierFlags = 0;
    std::string shortcut;
    return AddControl(bar, int(type), id, caption, iconId, beginGroup, toolTip, 0, "Controls", true,
                      modifierFlags, shortcut, enabled, true, checked);
}

CommandBar* initPaneBar(CommandBars& set, const std::string& paneName, const std::string& bar2Name,
                        int bar2DockingFlags) {
    CommandBar* heading = set.activeMenuBar();
    heading->setTitle(QString::fromStdString(TL(3688, "Überschrift")));
    heading->setDockingFlags(0x100001);
    addBarControl(heading, CommandControlType::Label, 0, upperCased(paneName), kNoIcon, false, "");
    CommandBar* commands = set.addBar(QString::fromStdString(bar2Name));
    commands->setDockingFlags(bar2DockingFlags);
    return commands;
}

void checkUnitButton(CommandBars& set, int firstUnitId, int unit) {
    // Units 0 to 3 map to ids firstUnitId through firstUnitId+3; any other value leaves every
    // button as it is.
    if (unit < 0 || unit > 3) return;
    if (CommandControl* c = set.findControl(firstUnitId + unit)) c->setChecked(true);
}

std::optional<double> settingNumber(std::string_view text) {
    const std::string s(trimBlanks(text));
    // Decimal form only: strtod would also take "inf", "nan" and hexadecimal numbers.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    // Mantissa digits may sit on either side of the point. With none at all, even an exponent is
    // refused, and s holds at least one character from here on.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // from_chars: independent of the C locale's decimal point; it takes no "+".
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
    // from_chars does not set value when the result is out of range, so the result is rebuilt
    // here. A negative exponent means underflow ("1e-400" gives 0.0); otherwise it is overflow
    // ("-1e400" gives -HUGE_VAL).
    if (ec == std::errc::result_out_of_range) {
        const size_t exp = s.find_first_of("eE");
        if (exp != std::string::npos && exp + 1 < s.size() && s[exp + 1] == '-') return 0.0; // too small
        return s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (ec != std::errc()) return std::nullopt;
    return value;
}

bool settingIsOne(std::string_view text, std::string_view key) {
    const std::optional<double> n = settingNumber(text);
    if (!n) {
        LogDebug("settingIsOne: not a number", {key, text});
        return false;
    }
    // The comparison is exact: "1", "+1", "1.0" and "1e0" count, while "0.9999" does not.
    return *n == 1.0;
}

std::string topCountText(std::string_view text) {
    const std::optional<double> n = settingNumber(text);
    // Any non-negative number is returned as given, untrimmed; "-5" or "abc" gives "100".
    if (!n || *n < 0) return "100";
    return std::string(text);
}

std::string upperCased(const std::string& text) {
    // Goes through QString so that letters beyond ASCII are upper-cased too.
    return QString::fromStdString(text).toUpper().toStdString();
}
