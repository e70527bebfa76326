#pragma once
// The system's text for an errno code, as every error message of the program shows it. Kept apart
// from the file services so that the splitter library can build the atomic file writer without them.
#include <string>
#include <string_view>

// "#" code " - " the system's text for an errno code (withNumber), or the text alone. Code -1 means
// the present errno. Code 0 gives "#0 - No information available" in both forms. No line breaks.
std::string systemErrorText(bool withNumber, int code);
// The errno at the head of such a text with its number ("#13 - ..."); 0 when the text has none.
int errnoOfAPIErrorText(std::string_view text);
