/*
 * Turns an errno code into the one-line text that the program's error messages show, and reads the
 * code back from the head of such a text.
 */
#include "foundation/errors/ErrorText.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// strerror_r comes in a GNU and an XSI shape; both end up as a text here.
[[maybe_unused]] const char* errorMessage(int result, const char* buffer) {
    // In the XSI shape, a non-zero result means strerror_r failed, so the buffer is not used.
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* errorMessage(const char* result, const char*) {
    return result;
}

} // namespace

std::string systemErrorText(bool withNumber, int code) {
    if (code == -1) code = errno;
    if (code == 0) return "#0 - No information available";
    char buffer[512];
    std::string text = errorMessage(::strerror_r(code, buffer, sizeof buffer), buffer);
    std::string clean;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') clean += c;
    size_t b = clean.find_first_not_of(' ');
    size_t e = clean.find_last_not_of(' ');
    // Trims blanks at both ends, so a text of blanks only becomes empty.
    clean = b == std::string::npos ? std::string() : clean.substr(b, e - b + 1);
    return withNumber ? "#" + std::to_string(code) + " - " + clean : clean;
}

int errnoOfAPIErrorText(std::string_view text) {
    if (text.size() < 2 || text[0] != '#') return 0;
    int code = 0;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), code);
    // Example: "#13 - Permission denied" parses 13, stops at the blank and gives 13, while "#13"
    // alone or "#x" gives 0.
    const bool numbered = ec == std::errc() && end != text.data() + text.size() && *end == ' ';
    return numbered && code > 0 && code < 4096 ? code : 0;
}
