/*
 * Builds, writes and removes the desktop entry that puts the program into the file manager's menu
 * of folders. folderEntryPath places it in the applications folder under the XDG data home, and
 * folderEntryText composes its keys through DesktopEntry. setFolderMenuEntry compares the wanted
 * text with the file on disk, then either writes it through AtomicFileWriter or unlinks it.
 * Afterwards it hands update-desktop-database and the folder to setup.run, or to runToEnd, which
 * spawns a child and waits for it.
 */
#include "foundation/desktop/FolderEntry.h"

#include "foundation/desktop/DesktopEntry.h"
#include "foundation/desktop/ExecFieldCodes.h"
#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/Logs.h"
#include "foundation/files/AtomicFileWriter.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
#include "foundation/files/XdgFolders.h"
#include "foundation/settings/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kCacheUpdater = "update-desktop-database";

// Runs the program to its end with nothing to read and its output dropped.
void runToEnd(const std::vector<std::string>& arguments) {
    // An empty list has no program name to start, so nothing runs.
    if (arguments.empty()) return;
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is opened read-only on /dev/null and output and error write-only, so the
    // child can neither wait for input nor write into the caller's terminal.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0] and returns its error number directly instead of
    // setting errno, hence err.
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        logDebugEntry("SetKontextmenu", {arguments[0], systemErrorText(true, err)});
        return;
    }
    int status = 0;
    // Waiting reaps the child so it does not linger as a zombie. A wait cut short by a signal
    // (EINTR) is retried, any other failure ends the wait, and the exit status is never read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::string folderEntryPath(const EnvLookup& env) {
    const std::string data = xdgDataHome(env);
    // For example, data "/d" gives "/d/applications/quolmar-folder.desktop".
    return data.empty() ? std::string() : data + "/applications/" + kFolderEntryName;
}

std::string folderEntryText(const std::string& programPath) {
    DesktopEntry e;
    e.setRaw("Type", "Application");
    e.setString("Name", appTitle());
    e.setString("Comment", TL(4600, "Den belegten Speicherplatz des Ordners mit Quolmar anzeigen"));
    e.setString("TryExec", programPath);
    // The Exec quoting first, then the string escapes of the file (the reader undoes them first).
    e.setString("Exec", quoteExecArgument(programPath) + " %f");
    e.setRaw("MimeType", "inode/directory;");
    e.setRaw("NoDisplay", "true");
    e.setRaw("Terminal", "false");
    return e.text();
}

bool setFolderMenuEntry(int mode, const FolderEntrySetup& setup) {
    const std::string path = folderEntryPath(setup.env);
    if (path.empty()) {
        logDebugEntry("SetKontextmenu", {"no home folder for the folder entry"});
        return false;
    }
    const std::string folder = parentPath(path);
    bool ok = true;
    if (mode == 1) {
        const std::string program = setup.programPath.empty() ? programFilePath() : setup.programPath;
        const std::string text = folderEntryText(program);
        std::string old;
        // An identical file returns at once: no write and no cache update. A failed read falls
        // through to writing.
        if (readRegularFile(path, old) == 0 && old == text) return true; // already as asked
        AtomicFileWriter writer(path);
        // The folder chain is made before open(), because the writer's file goes into that folder.
        if (const int err = makeFolderPath(folder); err != 0) {
            logDebugEntry("SetKontextmenu", {folder, systemErrorText(false, err)});
            return false;
        }
        if (!writer.open()) {
            logDebugEntry("SetKontextmenu", {path, writer.error()});
            return false;
        }
        writer.write(text);
        if (!writer.commit()) {
            logDebugEntry("SetKontextmenu", {path, writer.error()});
            return false;
        }
    } else if (::unlink(path.c_str()) != 0) {
        // A missing file counts as success and skips the cache update, since nothing changed.
        if (errno == ENOENT) return true; // nothing to remove, nothing changed
        logDebugEntry("SetKontextmenu", {path, systemErrorText(true, errno)});
        // A failed unlink still runs the cache updater below, but the call reports false.
        ok = false;
    }
    if (programInPath(kCacheUpdater, setup.env)) {
        const std::vector<std::string> command = {kCacheUpdater, folder};
        if (setup.run)
            setup.run(command);
        else
            runToEnd(command);
    }
    return ok;
}
