#pragma once
// The drives a window test shows, whatever the machine mounts: the root alone, or as many made-up
// ones as a test of the drive table asks for. Tests that are not about the drive table give these
// to the window (MainWindowSetup::drives), so no mount of the machine moves their panes.
#include "foundation/desktop/Drives.h"

#include <string>
#include <vector>

inline std::vector<DriveInfo> rootDriveOnly() {
    return {DriveInfo{"/", "/dev/root", "ext4", kDriveTypeFixed, ""}};
}

// The root and count RAM disks below /srv/ram (which need not exist: they show no sizes).
inline std::vector<DriveInfo> manyDrives(int count) {
    std::vector<DriveInfo> drives = rootDriveOnly();
    for (int i = 1; i <= count; ++i)
        drives.push_back(DriveInfo{"/srv/ram/" + std::to_string(i), "tmpfs", "tmpfs", kDriveTypeRamDisk, ""});
    return drives;
}
