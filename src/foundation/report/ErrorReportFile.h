#pragma once
// Saving an error report as a file of its own, and the e-mail link that asks for it.
#include <string>
#include <string_view>

struct SavedReport {
    std::string path;  // the new file; "" when none could be written
    std::string error; // "#<errno> - <message>" when path is ""
};

// Writes text and a line end to a new file "ERR" + four hexadecimal digits + ".txt" in folder
// (ending in "/"). The file is created exclusively: an existing report is never overwritten, the
// next number is tried instead. firstNumber chooses where the search starts.
SavedReport saveErrorReportFile(const std::string& folder, const std::string& text, unsigned firstNumber);
// The same, starting at a number from the clock and the process id.
SavedReport saveErrorReportFile(const std::string& folder, const std::string& text);

// The support address for error reports.
const char* supportAddress();

// Percent-encodes text (UTF-8) for a mailto: link: every byte except letters, digits and "-._~"
// becomes %XX; each line end (CR LF, CR or LF) becomes "%0D%0A".
std::string encodeForMailLink(std::string_view text);

// "mailto:" + address + "?subject=Bugreport_" + title + "_" + version + "&body=" + encoded body.
std::string errorMailLink(std::string_view address, std::string_view title, std::string_view version,
                          std::string_view body);
