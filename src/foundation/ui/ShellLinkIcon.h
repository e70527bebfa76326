#pragma once
// The picture of a link (the Icon member of cShellLink): its icon file, or the theme icon it names.
#include "foundation/desktop/cShellLink.h"

#include <QIcon>

QIcon shellLinkIcon(const cShellLink& link);
