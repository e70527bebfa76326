#pragma once
// Pictures of the bar sets' image list: each picture number maps to a freedesktop theme icon, or
// to a small text badge where no theme icon says it (size units, decimals, languages). The same
// icon serves 16 and 32 pixel bars. 9999 and numbers without a picture give a null icon.
#include <QIcon>

// The picture of a number, for the bars' image list.
QIcon toolbarIcon(int iconId);

// The icon theme installed with the program, searched for names the desktop's theme lacks (and
// the only one when there is no desktop, as under Xvfb).
constexpr const char* kFallbackIconTheme = "oxygen";
void installToolbarIconTheme();
