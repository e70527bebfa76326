/*
 * Turns a link's icon file into an icon through desktopIcon.
 */
#include "foundation/ui/ShellLinkIcon.h"

#include "foundation/ui/DesktopServices.h"

QIcon shellLinkIcon(const cShellLink& link) {
    return desktopIcon(link.IconFile());
}
