#include "app/ui/IconTable.h"

#include "commandbars/CommandControlType.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <iterator>

namespace {

struct IconEntry {
    int number;
    const char* themeName; // nullptr: badge
    const char* badge;
};

// Picture numbers as the bar builders and the tree rows use them.
constexpr IconEntry kIcons[] = {
    {1, "media-playback-start", nullptr},                      // Start
    {2, "process-stop", nullptr},                              // Stop
    {3, "application-exit", nullptr},                          // quit
    {4, "document-open-folder", nullptr},                      // choose a folder to scan
    {5, "view-list-tree", nullptr},                            // folder tree view
    {6, "list-remove", nullptr},                               // remove a root
    {7, "configure", nullptr},                                 // options
    {8, "edit-clear-list", nullptr},                           // remove all roots
    {9, nullptr, "B"},                                         // Bytes
    {10, nullptr, "KB"},                                       // Kilobytes
    {11, nullptr, "MB"},                                       // Megabytes
    {12, nullptr, "GB"},                                       // Gigabytes
    {13, nullptr, "%"},                                        // percent column
    {14, "help-about", nullptr},                               // about
    {15, "internet-web-browser", nullptr},                     // Homepage
    {17, "document-save", nullptr},                            // save
    {19, "document-print", nullptr},                           // print
    {20, "folder-open", nullptr},                              // tree row: expanded
    {21, "folder", nullptr},                                   // tree row: collapsed
    {22, "text-x-log", nullptr},                               // log
    {23, "folder", nullptr},                                   // folder row; folder and path columns
    {24, "folder", nullptr},                                   // tree row: no subfolders
    {25, "view-list-details", nullptr},                        // file list view
    {26, "emblem-symbolic-link", nullptr},                     // symbolic link; junction list view
    {27, "drive-harddisk", nullptr},                           // drive table view
    {28, "text-x-generic", nullptr},                           // file count column
    {29, "arrow-down-double", nullptr},                        // expand
    {30, "zoom-fit-width", nullptr},                           // fit the columns
    {31, "arrow-up-double", nullptr},                          // collapse
    {32, nullptr, "EN"},                                       // English
    {33, nullptr, "DE"},                                       // German
    {34, "edit-find", nullptr},                                // find
    {35, "view-list-icons", nullptr},                          // file icons
    {36, "zoom-in", nullptr},                                  // large icons
    {37, "view-refresh", nullptr},                             // refresh
    {38, nullptr, "0.0"},                                      // decimals
    {39, "format-font-size-more", nullptr},                    // bigger font
    {40, "format-font-size-less", nullptr},                    // smaller font
    {41, "document-edit", nullptr},                            // modified column
    {42, "document-new", nullptr},                             // created column
    {43, "document-open-recent", nullptr},                     // accessed column
    {44, "view-statistics", nullptr},                          // size column
    {45, "document-properties", nullptr},                      // attributes column
    {46, "tag", nullptr},                                      // extension column
    {47, "preferences-desktop-filetype-association", nullptr}, // type column
    {48, "view-split-left-right", nullptr},                    // split of list and preview
    {49, "insert-text", nullptr},                              // captions below icons
    {50, "view-preview", nullptr},                             // preview pane
    {51, "document-multiple", nullptr},                        // tree row of a folder's own files
    {52, "edit-delete", nullptr},                              // delete
    {53, "user-trash", nullptr},                               // move to the trash
    {54, "media-playback-start", nullptr},                     // scan the selected drive
    {55, "media-seek-forward", nullptr},                       // scan all drives
    {56, "folder", nullptr},                                   // folder count column
    {57, nullptr, "RU"},                                       // Russian
    {58, "preferences-desktop-locale", nullptr},               // language
    {59, "view-sort-descending", nullptr},                     // largest files view
    {60, "view-fullscreen", nullptr},                          // full view
    {61, "folder-remote", nullptr},                            // add a network folder
    {62, "drive-harddisk", nullptr},                           // mount point inside the tree
    {63, "insert-link", nullptr},                              // hard links view
    {64, nullptr, "ID"},                                       // id column
    {65, "insert-link", nullptr},                              // hard link count column
    {66, "format-fill-color", nullptr},                        // analyse the hard links
    {67, "preferences-desktop-font", nullptr},                 // font
    {69, "folder-locked", nullptr},                            // folder that could not be listed
    {70, nullptr, "IT"},                                       // Italian
    {71, nullptr, "NL"},                                       // Dutch
    {72, nullptr, "SV"},                                       // Swedish
};

const IconEntry* entryOf(int iconId) {
    auto it = std::find_if(std::begin(kIcons), std::end(kIcons),
                           [iconId](const IconEntry& e) { return e.number == iconId; });
    return it == std::end(kIcons) ? nullptr : &*it;
}

QPixmap badgePixmap(const QString& text, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x5f, 0x98));
    const qreal r = size / 6.0;
    p.drawRoundedRect(QRectF(0.5, size * 0.15, size - 1.0, size * 0.7), r, r);
    QFont font;
    font.setBold(true);
    int px = std::max(5, size * 6 / 10);
    font.setPixelSize(px);
    while (px > 5 && QFontMetrics(font).horizontalAdvance(text) > size - 2)
        font.setPixelSize(--px);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    return pm;
}

} // namespace

QIcon toolbarIcon(int iconId) {
    if (iconId == kNoIcon) return QIcon();
    const IconEntry* e = entryOf(iconId);
    if (!e) return QIcon();
    if (e->themeName) return QIcon::fromTheme(QString::fromLatin1(e->themeName));
    QIcon icon;
    const QString text = QString::fromLatin1(e->badge);
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(badgePixmap(text, size));
    return icon;
}

void installToolbarIconTheme() {
    // Some platforms (offscreen, a bare X server) search no system folder; add the freedesktop ones.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    wanted << (dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : dataHome) +
                  QStringLiteral("/icons");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        wanted << dir + QStringLiteral("/icons");
    for (const QString& dir : wanted)
        if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackIconTheme));
    // Without a desktop there is no theme at all; the fallback then is the theme.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QString::fromLatin1(kFallbackIconTheme));
}
