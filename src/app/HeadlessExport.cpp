#include "app/HeadlessExport.h"

#include "app/CommandLine.h"
#include "export/TreeExport.h"
#include "foundation/FileOperations.h"
#include "foundation/Logs.h"
#include "foundation/NumberFormat.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/Trap.h"
#include "scan/ScanOptions.h"
#include "scan/ScanResults.h"
#include "scan/ScanSession.h"

#include <iostream>

namespace {

constexpr const char* kUsage = "usage: quolmar -s[LEVELS] [-dDIGIT] OUTFILE FOLDER...";

// One line to the message stream and to "error.log".
void message(std::ostream& out, const std::string& text) {
    out << "quolmar: " << text << '\n';
    out.flush();
    LogError(text, false, true);
}

} // namespace

void scanFoldersHeadless(ScanResults& results, const ScanOptions& options,
                         const std::vector<std::string>& folders) {
    ScanSession session(results, options);
    for (const auto& f : folders)
        session.queue().push_back(f);
    session.Ordnerliste_Abarbeiten();
}

int runHeadlessExport(const std::vector<std::string>& args, const std::string& iniFile,
                      std::ostream& messages, const HeadlessScan& scan) {
    return trap({.routine = "Form_Load", .module = "frmMain"}, static_cast<int>(ExitNotWritten), [&] {
        CommandLineExport kz = KZGetFoldersFromCommand(args);
        if (!kz.usageError.empty()) {
            message(messages, kz.usageError + "; " + kUsage);
            return static_cast<int>(ExitUsage);
        }
        if (kz.KZFileName.empty()) {
            message(messages, std::string("no output file given; ") + kUsage);
            return static_cast<int>(ExitUsage);
        }
        if (kz.folders.empty()) {
            message(messages, std::string("no folder to scan given; ") + kUsage);
            return static_cast<int>(ExitUsage);
        }
        std::vector<std::string> existing;
        for (const auto& f : kz.folders) {
            if (xExistFolder(f))
                existing.push_back(f);
            else
                message(messages, "folder not found, skipped: " + f);
        }
        if (existing.empty()) {
            message(messages, "none of the folders exists; nothing was written");
            return static_cast<int>(ExitNoFolder);
        }

        Options options;
        OptionenLadenMain(options, false, iniFile);
        ScanOptions scanOptions = toScanOptions(options);
        scanOptions.commandLineMode = true;

        ScanResults results;
        scan(results, scanOptions, existing);
        if (results.tree.empty()) {
            message(messages, "no folder could be scanned; nothing was written");
            return static_cast<int>(ExitNoFolder);
        }

        TreeExportSource source{.tree = results.tree,
                                .selectedRow = kNoNode,
                                .format = {.sizeUnit = options.FileSizeFormat,
                                           .decimals = options.SizeFormatNachkommastellenFolders == 1,
                                           .separators = programSeparators()},
                                .askFileName = {},
                                .pace = {}};
        TreeExportChoices choices;
        std::string fileName = kz.KZFileName;
        TreeExportResult r = SPEICHERN(source, choices, fileName, kz.KZLevels, kz.KZDelimiter);
        if (!r.written()) {
            message(messages, "the export file was not written: " + r.error);
            return static_cast<int>(ExitNotWritten);
        }
        return static_cast<int>(ExitWritten);
    });
}

int runHeadlessExport(const std::vector<std::string>& args) {
    return runHeadlessExport(args, INIFile(), std::cerr, scanFoldersHeadless);
}
