/*
 * Maps a picture number to a theme icon by name. Numbers the switch lacks, such as 2 or 9, return
 * a null icon without any theme look-up.
 */
#include "app/ui/FolderBoxIcons.h"

QIcon folderBoxIcon(int picture) {
    const char* name = nullptr;
    switch (picture) {
    case 1:
        name = "media-floppy";
        break;
    case 3:
        name = "drive-harddisk";
        break;
    case 4:
        name = "drive-optical";
        break;
    case 5:
        name = "folder-remote";
        break;
    case 6:
        name = "drive-removable-media";
        break;
    case 7:
        name = "media-flash";
        break;
    case 8:
        name = "folder";
        break;
    case 10:
        name = "folder-open";
        break;
    default:
        return {};
    }
    return QIcon::fromTheme(QString::fromLatin1(name));
}
