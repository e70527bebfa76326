/*
 * Works out where the program keeps its settings, logs and reports, and creates those folders.
 * resolveDataFolders tries three sources in turn: a non-empty QUOLMAR_HOME, then a writable
 * program folder (portable mode), then the XDG config and state folders under HOME. Each path it
 * returns ends in "/", so callers append file names directly. makeFolderPath builds a path one
 * component at a time, and createDataFolders applies it to both resulting folders.
 */
#include "foundation/files/DataFolders.h"

#include "foundation/files/FileOperations.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

DataFolders resolveDataFolders(const std::string& programDir, const EnvLookup& env,
                               const std::function<bool(const std::string&)>& writable) {
    DataFolders f;
    f.appPath = programDir;
    // The program folder gets its "/" before the writable check, so the check and the portable
    // paths use the same text.
    addTrailingSlash(f.appPath);
    auto var = [&](const char* name) -> std::string {
        const char* v = env(name);
        return v ? std::string(v) : std::string();
    };
    if (std::string home = var("QUOLMAR_HOME"); !home.empty()) {
        // addTrailingSlash changes home and returns a copy, so both paths receive the same slashed
        // text.
        f.configPath = f.dataPath = addTrailingSlash(home);
    } else if (writable(f.appPath)) {
        f.configPath = f.dataPath = f.appPath;
        f.portable = true;
    } else {
        std::string userHome = var("HOME");
        // With HOME unset, userHome turns from "" into "/", so the fallbacks become "/.config" and
        // "/.local/state".
        addTrailingSlash(userHome);
        std::string config = var("XDG_CONFIG_HOME");
        std::string state = var("XDG_STATE_HOME");
        // The XDG rules: a relative value is invalid and is ignored.
        if (config.empty() || config[0] != '/') config = userHome + ".config";
        if (state.empty() || state[0] != '/') state = userHome + ".local/state";
        f.configPath = addTrailingSlash(config) + "quolmar/";
        f.dataPath = addTrailingSlash(state) + "quolmar/";
    }
    f.iniFile = f.configPath + "Quolmar.ini";
    return f;
}

DataFolders resolveDataFolders(const std::string& programDir) {
    return resolveDataFolders(
        programDir, [](const char* n) { return std::getenv(n); },
        [](const std::string& dir) { return ::access(dir.c_str(), W_OK) == 0; });
}

std::string executableFolder() {
    char buf[PATH_MAX + 1];
    // readlink writes no terminating NUL, so only the n bytes it returned are used; a failure
    // gives "./".
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "./";
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

bool createDataFolders(const DataFolders& folders) {
    return makeFolderPath(folders.configPath) == 0 && makeFolderPath(folders.dataPath) == 0;
}

const char* envValue(const EnvLookup& env, const char* name) {
    // An empty std::function falls back to getenv. A variable set to "" counts as unset.
    const char* v = env ? env(name) : std::getenv(name);
    return v && *v ? v : nullptr;
}

int makeFolderPath(const std::string& path) {
    std::string part;
    for (size_t i = 0; i < path.size(); ++i) {
        part += path[i];
        // The root "/" is never passed to mkdir. For "/a/b", "/a/" and then "/a/b" are made.
        // EEXIST is accepted for any kind of entry, and the final stat is what rejects a
        // non-folder.
        if ((path[i] == '/' || i + 1 == path.size()) && part != "/") {
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}
