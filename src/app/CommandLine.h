#pragma once
// The two command-line parsers. The shell has removed quotes already, so every argument is one
// path; an option counts only as a whole argument.
//
// Export mode: quolmar -s[LEVELS] [-dDIGIT] OUTFILE FOLDER...
#include <deque>
#include <string>
#include <vector>

// What the export mode takes from the command line (outputFile, levels, delimiter and the
// folders to scan).
struct CommandLineExport {
    bool exportMode = false; // argv[1] begins with "-s" (case-sensitive)
    std::string outputFile;  // "" when no output file was given
    int levels = 0;          // tree levels to write, 0 all
    int delimiter = 0;       // delimiter index: 0 ",", 1 ";", 2 Tab, 3 blank; 4-9 keep the export's Tab
    std::vector<std::string> folders; // empty when fewer than an output file and one folder were given
    std::string usageError;           // "" when the arguments follow the grammar; else why not, one line (the
                                      // argument quoted with its control characters escaped)
};

// True when the arguments (without the program's own path) select the export mode.
bool isExportCommandLine(const std::vector<std::string>& args);

// Reads the export mode's grammar from the arguments (without the program's own path):
// - args[0] begins with "-s"; the digits directly after it are the levels (none: 0, all levels;
//   a count too large for an int is taken as the largest int).
// - An argument "-d" followed by digits sets the delimiter to its first digit; the first such
//   argument counts, later ones are dropped. "-d1" inside a longer argument is part of a path.
// - Any other argument beginning with "-d" ("-d", "-dx") and a second "-s" switch are usage errors.
// - The first other argument is the output file, every further one a folder. Without a folder the
//   folder list stays empty, so nothing is scanned.
CommandLineExport parseExportCommandLine(const std::vector<std::string>& args);

// True when an argument after the first is the export switch ("-s" with nothing or digits after
// it): the switch was meant but misplaced, which is a usage error rather than a folder to show.
bool hasMisplacedExportSwitch(const std::vector<std::string>& args);

// Appends each argument (without the program's own path) to the queue as one folder. A leading
// "-RESTART" and the process id after it are the restart hand-over, not folders. A relative folder
// is taken against workingFolder as a hand-over does (absoluteArguments); "" keeps it as given.
void queueArgumentFolders(const std::vector<std::string>& args, std::deque<std::string>& queue,
                          const std::string& workingFolder = {});
