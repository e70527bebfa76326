#include "foundation/settings/ProgramGlobals.h"

namespace {
DataFolders& folders() {
    static DataFolders f = [] {
        // Until start-up sets them: the rule applied to the running executable's folder.
        return resolveDataFolders(executableFolder());
    }();
    return f;
}
} // namespace

void setDataFolders(const DataFolders& f) {
    folders() = f;
}
const DataFolders& dataFolders() {
    return folders();
}
const std::string& AppPath() {
    return folders().appPath;
}
const std::string& DataPath() {
    return folders().dataPath;
}
const std::string& INIFile() {
    return folders().iniFile;
}
