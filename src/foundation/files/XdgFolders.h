#pragma once
// The desktop's base folders as the environment names them (XDG base directories) and the search
// for a program in PATH. env: the variables; {} reads the real environment. An empty variable
// counts as unset, a relative folder is ignored.
#include "foundation/files/DataFolders.h"

#include <string>
#include <string_view>
#include <vector>

// $HOME, else the home folder of the password database; "" when neither is an absolute path.
std::string homeFolder(const EnvLookup& env = {});
// $XDG_DATA_HOME, else $HOME/.local/share; $XDG_CONFIG_HOME, else $HOME/.config ("" without a home).
std::string xdgDataHome(const EnvLookup& env = {});
std::string xdgConfigHome(const EnvLookup& env = {});
// The folders of a search-path variable ("a:b", no trailing "/"); fallback when it is unset.
std::vector<std::string> xdgFolders(const EnvLookup& env, const char* variable, std::string_view fallback);
// The parts of a colon-separated list, empty parts left out.
std::vector<std::string> splitColonList(std::string_view list);

// Whether a program can be started: a name with "/" when that file is executable, a bare name when
// a folder of PATH holds it executable.
bool programInPath(const std::string& program, const EnvLookup& env = {});
