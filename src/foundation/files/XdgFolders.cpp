/*
 * Finds home, data and config folders and splits search-path variables into absolute folders.
 * homeFolder backs the two XDG helpers, and splitColonList feeds xdgFolders, which programInPath
 * uses to search PATH.
 */
#include "foundation/files/XdgFolders.h"

#include "foundation/files/FileOperations.h"

#include <pwd.h>
#include <unistd.h>

std::vector<std::string> splitColonList(std::string_view list) {
    std::vector<std::string> out;
    size_t pos = 0;
    // The "<=" lets a last part with no colon after it be taken; "a::b:" gives {"a", "b"}.
    while (pos <= list.size()) {
        size_t end = list.find(':', pos);
        if (end == std::string_view::npos) end = list.size();
        if (end > pos) out.emplace_back(list.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

std::string homeFolder(const EnvLookup& env) {
    // A value not starting with "/" is passed over, so a relative or empty HOME falls through to
    // the password database.
    if (const char* h = envValue(env, "HOME"); h && h[0] == '/') return stripTrailingSlash(h);
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return stripTrailingSlash(pw->pw_dir);
    return {};
}

std::string xdgDataHome(const EnvLookup& env) {
    if (const char* v = envValue(env, "XDG_DATA_HOME"); v && v[0] == '/') return stripTrailingSlash(v);
    std::string home = homeFolder(env);
    return home.empty() ? std::string() : joinPath(home, ".local/share");
}

std::string xdgConfigHome(const EnvLookup& env) {
    if (const char* v = envValue(env, "XDG_CONFIG_HOME"); v && v[0] == '/') return stripTrailingSlash(v);
    std::string home = homeFolder(env);
    return home.empty() ? std::string() : joinPath(home, ".config");
}

std::vector<std::string> xdgFolders(const EnvLookup& env, const char* variable, std::string_view fallback) {
    const char* v = envValue(env, variable);
    std::vector<std::string> out;
    for (const std::string& folder : splitColonList(v ? std::string_view(v) : fallback))
        if (folder[0] == '/') out.push_back(stripTrailingSlash(folder));
    return out;
}

bool programInPath(const std::string& program, const EnvLookup& env) {
    if (program.empty()) return false;
    // A name with "/" is checked as it stands, relative to the working folder, with no PATH
    // search.
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    for (const std::string& folder : xdgFolders(env, "PATH", "/usr/local/bin:/usr/bin:/bin"))
        if (::access(joinPath(folder, program).c_str(), X_OK) == 0) return true;
    return false;
}
