#pragma once
// The program's entry in the file manager's menu of folders: a desktop entry for the folder type
// ("inode/directory") that starts the program with the folder as its argument. It lives in
// $XDG_DATA_HOME/applications as "quolmar-folder.desktop"; NoDisplay keeps it out of the
// application menus, so it only shows where a folder is opened with another program.
#include "foundation/files/DataFolders.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kFolderEntryName = "quolmar-folder.desktop";

struct FolderEntrySetup {
    std::string programPath; // the program the entry starts; "": the running program
    EnvLookup env;           // XDG_DATA_HOME, HOME, PATH; {}: the real environment
    // Runs a program with its arguments to its end (no shell); {}: a child process, output dropped.
    std::function<void(const std::vector<std::string>&)> run;
};

// Where the entry lives; "" when there is no home folder to put it in.
std::string folderEntryPath(const EnvLookup& env = {});

// The entry's text: Type=Application, Name, Comment (the program's texts), TryExec the program,
// Exec the program quoted by the Exec rules and "%f", MimeType=inode/directory;, NoDisplay=true.
std::string folderEntryText(const std::string& programPath);

// setFolderMenuEntry: mode 1 writes the entry (replacing the file at once, never half), any other
// mode removes it; after a change, update-desktop-database refreshes the folder's type cache when
// that program is installed. Failures go to the debug log only. True when the entry is as asked.
bool setFolderMenuEntry(int mode, const FolderEntrySetup& setup = {});
