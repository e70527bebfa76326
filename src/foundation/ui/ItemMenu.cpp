/*
 * Builds and runs the right-click menu for selected items. buildItemMenu puts the entries
 * ownMenuEntries gives for the control first, then the system entries that fit the item count;
 * every action carries its identifier as data. popUpItemMenu runs the menu inside trap, hands a
 * chosen system entry to runSystemEntry and returns 0, and passes a chosen own identifier back to
 * the caller.
 */
#include "foundation/ui/ItemMenu.h"

#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/DesktopServices.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The identifier stored here is what popUpItemMenu reads back with data().toInt().
void addEntry(QMenu& menu, int id, const QString& text) {
    QAction* a = menu.addAction(text);
    a->setData(id);
}

// Open opens each item, while Open with uses only the first item, since the menu offers it only
// for a single item.
void runSystemEntry(int id, const std::vector<std::string>& items, QWidget* owner) {
    switch (id) {
    case kMenuOpen:
        for (const std::string& item : items)
            openWithApplication(item, "", false, owner);
        break;
    case kMenuOpenWith:
        openWithApplication(items.front(), "", true, owner);
        break;
    case kMenuShowInFileManager:
        showInFileManager(items);
        break;
    case kMenuCopyPath: {
        QStringList paths;
        for (const std::string& item : items)
            paths << QFile::decodeName(QByteArray::fromStdString(item));
        QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
        break;
    }
    default:
        break;
    }
}

} // namespace

std::unique_ptr<QMenu> buildItemMenu(const ItemMenuRequest& request, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("mnuItem"));
    const std::string control = request.controlName.toStdString();
    for (const OwnMenuEntry& e : ownMenuEntries(control, request.items.size(), request.treeLevel)) {
        if (e.separator) {
            menu->addSeparator()->setData(e.id);
            continue;
        }
        // For entries that take the row text, the selected row's text fills their %1.
        std::string text =
            e.takesRowText ? TL(e.textNumber, e.german, {request.rowText}) : TL(e.textNumber, e.german);
        addEntry(*menu, e.id, qs(text));
    }
    const std::size_t n = request.items.size();
    // With no items only the own entries remain, and the menu may be empty.
    if (n == 0) return menu;
    // With 16 items Open is left out, leaving Show in file manager and the plural copy entry.
    if (n <= kMaxItemsToOpen) addEntry(*menu, kMenuOpen, qs(TL(4200, "Öffnen")));
    if (n == 1) addEntry(*menu, kMenuOpenWith, qs(TL(4201, "Öffnen mit …")));
    addEntry(*menu, kMenuShowInFileManager, qs(TL(4202, "Im Dateimanager zeigen")));
    addEntry(*menu, kMenuCopyPath, qs(n == 1 ? TL(4203, "Pfad kopieren") : TL(4204, "Pfade kopieren")));
    return menu;
}

int popUpItemMenu(QWidget* owner, const ItemMenuRequest& request, const QPoint& globalPos) {
    // A failure inside gives the default 0, the same as no choice.
    return trap({.routine = "ShowPopupMenu", .module = "MenuDefs"}, 0, [&] {
        std::unique_ptr<QMenu> menu = buildItemMenu(request, owner);
        if (menu->actions().isEmpty()) return 0;
        QAction* chosen = desktopBackend().execMenu(*menu, globalPos);
        if (!chosen || chosen->isSeparator()) return 0;
        const int id = chosen->data().toInt();
        // Every system identifier lies below kFirstOwnMenuId, so this test alone separates the
        // two.
        if (id >= kFirstOwnMenuId) return id;
        runSystemEntry(id, request.items, owner);
        return 0;
    });
}
