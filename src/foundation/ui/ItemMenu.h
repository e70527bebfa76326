#pragma once
// The right-click menu of the items of a tree, list or drive table: the program's own entries for
// the control on top (ownMenuEntries), then the system entries Open, Open with…, Show in file
// manager and Copy path, which run here. The caller acts on the own identifier that comes back.
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QPoint;
class QWidget;

struct ItemMenuRequest {
    QString controlName;            // "tvwPL", "lvwFiles", "lvwTOP", "lvwHardlinks", "lvwDiskinfo", ...
    std::vector<std::string> items; // absolute paths of the selected items
    int treeLevel = -1;             // treeView: depth of the first selected row (0: root row); -1: none
    std::string rowText;            // treeView: the first selected row's text ("%1" of its entries)
};

// Identifiers of the system entries; all lie below the program's own (kFirstOwnMenuId).
enum ItemMenuSystemEntry : int {
    kMenuOpen = 1,
    kMenuOpenWith = 2,
    kMenuShowInFileManager = 3,
    kMenuCopyPath = 4,
};

// Up to this many items are opened by one Open; with more the entry is not offered.
constexpr std::size_t kMaxItemsToOpen = 15;

// The menu as it is shown: each action's data() is its identifier (separators included). Empty
// (no actions) when there is nothing to offer.
std::unique_ptr<QMenu> buildItemMenu(const ItemMenuRequest& request, QWidget* parent = nullptr);

// Shows the menu at a screen point. A chosen system entry runs here and gives 0, as does closing
// the menu without a choice or having nothing to show; a chosen own entry gives its identifier.
int popUpItemMenu(QWidget* owner, const ItemMenuRequest& request, const QPoint& globalPos);
