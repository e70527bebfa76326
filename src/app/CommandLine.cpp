/*
 * Reads argument lists (without the program's own path) in two ways: the export grammar into a
 * CommandLineExport, and the normal start that queues folders. Both public parsers run their work
 * inside trap under a routine and module name; the export parser also passes a default
 * CommandLineExport{}. isExportCommandLine is the gate the export parser checks first.
 * hasMisplacedExportSwitch flags a "-s" switch found after the first argument. Relative folders go
 * through absoluteArguments against the working folder.
 */
#include "app/CommandLine.h"

#include "app/HandOverMessage.h"
#include "export/ExportText.h"
#include "foundation/errors/Trap.h"

#include <climits>
#include <cstddef>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "-d" followed by one or more digits and nothing else.
bool isDelimiterOption(const std::string& arg) {
    // A size below 3 makes a bare "-d" fail here, so it falls to the usage-error branch. "-d12"
    // passes.
    if (arg.size() < 3 || arg[0] != '-' || arg[1] != 'd') return false;
    for (std::size_t i = 2; i < arg.size(); ++i)
        if (!isDigit(arg[i])) return false;
    return true;
}

// "-s" followed by nothing but digits.
bool isExportSwitch(const std::string& arg) {
    // Unlike the delimiter check, a bare "-s" (size 2) counts as a switch.
    if (arg.size() < 2 || arg[0] != '-' || arg[1] != 's') return false;
    for (std::size_t i = 2; i < arg.size(); ++i)
        if (!isDigit(arg[i])) return false;
    return true;
}

// The run of digits at the start of text, saturated at INT_MAX; 0 when there is none.
int leadingNumber(const std::string& text, std::size_t from) {
    long long value = 0;
    for (std::size_t i = from; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // The check runs after each digit, so the value stays far inside long long. "99999999999"
        // gives INT_MAX.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

// The argument in double quotes for a one-line message: control characters escaped ("\n",
// "\x1B") and "\" doubled, as the TXT export shows names.
std::string quoted(const std::string& arg) {
    return "\"" + shownPath(arg, true) + "\"";
}

} // namespace

bool isExportCommandLine(const std::vector<std::string>& args) {
    return !args.empty() && args[0].starts_with("-s");
}

CommandLineExport parseExportCommandLine(const std::vector<std::string>& args) {
    return trap({.routine = "KZGetFoldersFromCommand", .module = "frmMain"}, CommandLineExport{}, [&] {
        CommandLineExport parsed;
        if (!isExportCommandLine(args)) return parsed;
        parsed.exportMode = true;
        // "-s3" gives 3 levels; "-s" or "-sx" gives 0, all levels.
        parsed.levels = leadingNumber(args[0], 2);

        bool delimiterSeen = false;
        bool fileSeen = false;
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (isDelimiterOption(arg)) {
                // Only the first digit is taken: "-d27" gives delimiter 2, and later -d options
                // are ignored.
                if (!delimiterSeen) parsed.delimiter = arg[2] - '0';
                delimiterSeen = true;
            } else if (arg.starts_with("-d")) {
                // Only the first usage error is kept; later bad options leave it unchanged.
                if (parsed.usageError.empty())
                    parsed.usageError =
                        quoted(arg) + ": -d takes one digit (0 comma, 1 semicolon, 2 Tab, 3 blank)";
            } else if (isExportSwitch(arg)) {
                if (parsed.usageError.empty())
                    parsed.usageError = quoted(arg) + ": -s must be the first argument";
            } else if (!fileSeen) {
                parsed.outputFile = arg;
                fileSeen = true;
            } else {
                parsed.folders.push_back(arg);
            }
        }
        return parsed;
    });
}

bool hasMisplacedExportSwitch(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (isExportSwitch(args[i])) return true;
    return false;
}

void queueArgumentFolders(const std::vector<std::string>& args, std::deque<std::string>& queue,
                          const std::string& workingFolder) {
    trap({.routine = "GetFoldersFromCommand", .module = "frmMain"}, [&] {
        std::size_t first = 0;
        if (!args.empty() && args[0] == "-RESTART") {
            first = 1;
            // The second argument is skipped only when it is all digits with a value above 0. "12"
            // is skipped, while "0" or "00" is queued as a folder.
            if (args.size() > 1 && !args[1].empty() && leadingNumber(args[1], 0) > 0 &&
                args[1].find_first_not_of("0123456789") == std::string::npos)
                first = 2;
        }
        for (std::size_t i = first; i < args.size(); ++i) {
            // With no working folder, or an absolute path, the argument is queued unchanged;
            // otherwise every path absoluteArguments returns is queued.
            if (workingFolder.empty() || args[i].starts_with('/'))
                queue.push_back(args[i]);
            else
                for (std::string& folder : absoluteArguments({args[i]}, workingFolder))
                    queue.push_back(std::move(folder));
        }
    });
}
