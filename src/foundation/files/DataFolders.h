#pragma once
// Where the program keeps its files. Portable when the program folder is writable: everything
// beside the program. Otherwise settings and layout under $XDG_CONFIG_HOME/quolmar and logs and
// reports under $XDG_STATE_HOME/quolmar. QUOLMAR_HOME puts all of them in one folder.
#include <functional>
#include <string>

struct DataFolders {
    std::string appPath; // folder of the program, with "/" at the end (catalogues live in appPath + "lang/")
    std::string configPath; // settings ("Quolmar.ini") and layout ("Toolbar.dat"), with "/" at the end
    std::string dataPath;   // logs and error reports, with "/" at the end
    std::string iniFile;    // configPath + "Quolmar.ini"
    bool portable = false;  // true when the files sit beside the program
};

using EnvLookup = std::function<const char*(const char*)>;

// programDir: the folder the executable lives in. writable: tells whether a folder may be written.
DataFolders resolveDataFolders(const std::string& programDir, const EnvLookup& env,
                               const std::function<bool(const std::string&)>& writable);

// The same with the real environment and access(2).
DataFolders resolveDataFolders(const std::string& programDir);

// Folder of the running executable (from /proc/self/exe), with "/" at the end.
std::string executableFolder();

// Creates configPath and dataPath (and parents) when missing; false when one cannot be made.
bool createDataFolders(const DataFolders& folders);

// The variable's value, from env or, when env is empty, from the real environment; nullptr when it
// is unset or empty.
const char* envValue(const EnvLookup& env, const char* name);

// Creates the folder and its missing parents (new ones 0700). 0 when it is a folder afterwards,
// else the errno (ENOTDIR when something else stands there).
int makeFolderPath(const std::string& path);
