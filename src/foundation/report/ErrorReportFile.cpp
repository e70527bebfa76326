/*
 * Saves a finished report under a fresh numbered name and builds a mailto link whose body carries
 * the report. saveErrorReportFile tries names until an exclusive create succeeds, and
 * errorMailLink runs the body through encodeForMailLink.
 */
#include "foundation/report/ErrorReportFile.h"

#include "foundation/files/FileOperations.h"
#include "foundation/files/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

SavedReport saveErrorReportFile(const std::string& folder, const std::string& text, unsigned firstNumber) {
    const std::string content = text + "\n";
    // At most 65536 tries, one per four-digit number, before giving up with EEXIST.
    for (unsigned i = 0; i <= 0xFFFF; ++i) {
        char name[16];
        // The number wraps to 16 bits: firstNumber 0x1FFFF gives ERRFFFF.txt first, then
        // ERR0000.txt.
        std::snprintf(name, sizeof name, "ERR%04X.txt", (firstNumber + i) & 0xFFFF);
        std::string path = folder + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name moves on to the next number; any other open failure ends the
            // search.
            if (errno == EEXIST) continue;
            return {"", systemErrorText(true, errno)};
        }
        int err = writeAll(fd, content);
        // A close failure counts only when the write succeeded, so the first error is the one
        // kept.
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err != 0) {
            ::unlink(path.c_str()); // a cut-off report is worse than none
            return {"", systemErrorText(true, err)};
        }
        return {path, ""};
    }
    return {"", systemErrorText(true, EEXIST)};
}

SavedReport saveErrorReportFile(const std::string& folder, const std::string& text) {
    // The process id is mixed into the clock so that processes started in the same second begin
    // from different seeds.
    auto seed = static_cast<unsigned>(std::time(nullptr)) ^ (static_cast<unsigned>(::getpid()) << 4);
    return saveErrorReportFile(folder, text, seed);
}

const char* supportAddress() {
    return "support@quolmar.invalid";
}

std::string encodeForMailLink(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            out += "%0D%0A";
            // A CR followed by LF yields one line end, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble comes first: a space, 0x20, becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string errorMailLink(std::string_view address, std::string_view title, std::string_view version,
                          std::string_view body) {
    std::string link = "mailto:";
    link += address;
    link += "?subject=Bugreport_";
    link += title;
    link += '_';
    link += version;
    link += "&body=";
    link += encodeForMailLink(body);
    return link;
}
