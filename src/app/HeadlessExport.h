#pragma once
// The command-line road: quolmar -s[LEVELS] [-dDIGIT] OUTFILE FOLDER... scans the folders and
// writes the tree export without any window, dialog or display. The options come from the settings
// file, and nothing is written back to it. Messages go to stderr and "error.log", one line each.
#include "options/Options.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct ScanOptions;
struct ScanResults;

// Exit statuses of the command-line export. Only 0 means that OUTFILE was written; with any other
// status it was left as it was.
enum HeadlessExitCode : int {
    ExitWritten = 0,        // the export file was written (folders below a root that could not
                            // be read are counted in a summary line and in "Quolmar.log")
    ExitFailed = 1,         // an unexpected failure; its report is in "error.log"
    ExitUsage = 2,          // the arguments do not follow the grammar: no output file, no folder,
                            // a misused -d or -s
    ExitNoFolder = 3,       // none of the folders exists
    ExitNotWritten = 4,     // the export file could not be written
    ExitRootUnreadable = 5, // a folder given could not be read
    ExitScanFailed = 6,     // the scan could not be carried out: memory or descriptors ran out, or
                            // the walk failed; or memory ran out anywhere on the road
};

// Scans the queued folders into results (the command line's scan: no window, no pacing).
using HeadlessScan = std::function<void(ScanResults& results, const ScanOptions& options,
                                        const std::vector<std::string>& folders)>;

// The scan engine's queue worker on the folders.
void scanFoldersHeadless(ScanResults& results, const ScanOptions& options,
                         const std::vector<std::string>& folders);

// The road with the given settings file, message stream and scan. args: argv without the program.
// While it runs, crashes are caught into "error.log", error reports and log failures become one
// line each on the message stream. When memory runs out on the way (a trap caught a shortfall,
// memoryShortfalls) it ends with ExitScanFailed and the line of endExportOutOfMemory, whatever
// else failed after it; only a file written whole ends with ExitWritten.
int runHeadlessExport(const std::vector<std::string>& args, const std::string& iniFile,
                      std::ostream& messages, const HeadlessScan& scan);

// The same with the program's settings file, stderr and the scan engine; a shortfall since the
// program started counts too. For the program, which ends after it: the scan's results are left
// to the end of the process.
int runHeadlessExport(const std::vector<std::string>& args);

// The end for want of memory: its one line on the message stream (made beforehand, as no memory
// may be left to make it) and in "error.log" as far as the log can take it. Returns ExitScanFailed.
int endExportOutOfMemory(std::ostream& messages) noexcept;

// What the program sets up first when it takes the export road (the window keeps the defaults):
// - the allocator makes one arena per processor and one more, not one per thread: the readers of
//   a cold disk are many more than processors;
// - error reports stay off stderr until the road sets its own sink (they are in "error.log"); on
//   the command line only the road's lines go there;
// - the last resort: an exception that no one may catch (thrown out of a destructor or a function
//   that throws nothing) ends the program through std::terminate; a memory shortfall then ends it
//   as on the road, with the unfinished export file removed, the one line of endExportOutOfMemory
//   on stderr and ExitScanFailed. Any other exception ends it as before.
void prepareExportProgram();
