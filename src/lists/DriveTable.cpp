#include "lists/DriveTable.h"

#include "foundation/files/FileOperations.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "grid/SizeUnits.h"

#include <string_view>

namespace {

// The marker of a missing key; no saved path can be this text.
constexpr const char* kMissing = "!(nix].-.";

// The label cell of a volume that has none, in the program's language.
std::string noLabelText() {
    return TL(4434, "(ohne Bezeichnung)");
}

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

} // namespace

ColumnSchema makeDriveTableColumns() {
    ColumnSchema s = makeColumns(kDriveTablePane);
    for (int p = kDriveNamePosition + 1; p < s.count(); ++p)
        s.at(p).leftMargin = 3; // the row picture stands in the first
    applyDriveSizeUnit(s, 0, false);
    return s;
}

void applyDriveSizeUnit(ColumnSchema& columns, int unit, bool decimals) {
    static constexpr struct {
        int position;
        const char* base;
    } sizeColumns[] = {
        {kDriveTotalPosition, "Gsize"}, {kDriveFreePosition, "Fsize"}, {kDriveUsedPosition, "Bsize"}};
    for (const auto& sc : sizeColumns) {
        if (sc.position >= columns.count()) continue;
        Column& c = columns.at(sc.position);
        c.format = driveSizeMask(unit, decimals);
        if (const std::string key = driveSizeKeyOfUnit(sc.base, unit); !key.empty()) c.key = key;
    }
}

DriveRow driveRowOf(const DriveInfo& drive) {
    DriveRow row;
    row.path = drive.mountPoint;
    row.kind = DriveRowKind::Drive;
    row.driveType = drive.driveType;
    row.label = drive.label.empty() ? noLabelText() : drive.label;
    row.fileSystem = drive.fsType;
    return row;
}

DriveRow folderRowOf(const std::string& path, const MountFacts& mounts, const DriveSources& sources) {
    DriveRow row;
    row.path = path;
    if (!isAbsolute(path)) {
        row.kind = DriveRowKind::ForeignEntry;
        return row;
    }
    // Only folders on a network mount are ever added, so a saved one is a network folder whatever
    // is mounted now.
    row.kind = DriveRowKind::NetworkFolder;
    row.driveType = kDriveTypeNetwork;
    addTrailingSlash(row.path); // saved and shown with its "/"
    const MountEntry* mount = mounts.mounted.holding(path);
    if (!(mount && isNetworkFsType(mount->fsType))) {
        // Its share is not mounted now (configured or not): what stands at its place is not the
        // share, so it is not measured. The file-system table may still name the share's kind.
        const MountEntry* share = mounts.configured.holding(path);
        row.shareDown = true;
        row.fileSystem = share && isNetworkFsType(share->fsType) ? share->fsType : std::string();
        return row;
    }
    row.driveType = driveTypeOf(*mount, sources.sysfsRoot);
    const std::string label = volumeLabelOf(*mount, sources.byLabelFolder);
    row.label = label.empty() ? noLabelText() : label;
    row.fileSystem = mount->fsType;
    return row;
}

std::optional<std::string> folderFromAnswer(const std::string& answer, const MountFacts& mounts) {
    if (answer.empty() || answer == "/" || !isAbsolute(answer) || !isNetworkFolder(answer, mounts))
        return std::nullopt;
    return answer;
}

long driveRowHolding(const ListTable<DriveRow>& table, const std::string& folder) {
    long best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DriveRow& row = table.at(i);
        if (row.kind != DriveRowKind::Drive || !isAtOrBelow(folder, row.path)) continue;
        const std::size_t length = stripTrailingSlash(row.path).size();
        if (best < 0 || length > bestLength) {
            best = static_cast<long>(i);
            bestLength = length;
        }
    }
    return best;
}

long rowOfFolder(const ListTable<DriveRow>& table, const std::string& folder) {
    if (!isAbsolute(folder)) return -1;
    const std::string wanted = stripTrailingSlash(folder);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DriveRow& row = table.at(i);
        if (row.kind != DriveRowKind::ForeignEntry && stripTrailingSlash(row.path) == wanted)
            return static_cast<long>(i);
    }
    return -1;
}

std::vector<std::string> loadDriveFolders(const std::string& iniFile) {
    std::vector<std::string> folders;
    for (int n = 0;; ++n) {
        std::string value = readSetting(kDriveFoldersSection, "F" + std::to_string(n), kMissing, iniFile);
        if (value == kMissing) break;
        folders.push_back(std::move(value));
    }
    return folders;
}

bool saveDriveFolders(const ListTable<DriveRow>& table, const std::string& iniFile) {
    bool ok = removeSettingsSection(kDriveFoldersSection, iniFile);
    int k = 0;
    for (const DriveRow& row : table.rows())
        if (row.kind == DriveRowKind::NetworkFolder)
            ok = writeSetting(kDriveFoldersSection, "F" + std::to_string(k++), row.path, iniFile) && ok;
    return ok;
}
