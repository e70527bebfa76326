#pragma once
// Texts by number. Every text has a German default at its call site; the loaded catalogue (or the
// translation file in translation mode) may replace it.
#include "foundation/TextValue.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The text of that number, or the German default; "%!" becomes a line break, then "%1", "%2", ...
// are filled with the values in one pass ("%10" is the tenth value; a "%2" inside a value stays).
std::string TL(int number, std::string_view german, std::initializer_list<TextValue> values = {});
