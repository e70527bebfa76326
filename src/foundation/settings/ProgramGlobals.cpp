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
const std::string& programFolderPath() {
    return folders().appPath;
}
const std::string& dataFolderPath() {
    return folders().dataPath;
}
const std::string& settingsFilePath() {
    return folders().iniFile;
}
