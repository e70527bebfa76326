/*
 * Drives the list of folder links and mount points over the table the scan fills.
 * ListTableController gives it sorting and search; this class adds the row pictures, the status
 * text and the paths the item menu acts on. setRowPictures installs a lookup on the model that
 * reads each row's picture number at draw time. menuItems gives each selected row's own path, or
 * its resolved target when the click fell on the target column.
 */
#include "lists/ui/JunctionListController.h"

#include "foundation/errors/Trap.h"
#include "grid/FolderTree.h"
#include "grid/ui/GridView.h"
#include "lists/ListColumns.h"
#include "lists/ListStatusTexts.h"

namespace {

constexpr std::string_view kModule = "frmMain";

} // namespace

JunctionListController::JunctionListController(GridView& view, ListTable<JunctionRow>& list,
                                               ColumnSchema columns, QObject* parent)
    : ListTableController(kJunctionListPane, view, &list, std::move(columns), parent) {}

JunctionListController::~JunctionListController() = default;

void JunctionListController::setRowPictures(std::function<QIcon(int picture)> pictures) {
    if (!pictures) {
        model().setIconProvider({});
        return;
    }
    model().setIconProvider([this, pictures = std::move(pictures)](int row) {
        // A row number outside the table gets an empty icon instead of reading past the end.
        if (row < 0 || static_cast<std::size_t>(row) >= list().size()) return QIcon();
        const int picture = list().at(static_cast<std::size_t>(row)).picture;
        // A negative picture number means the row has no picture of its own, so the mount-point
        // picture stands in.
        return pictures(picture >= 0 ? picture : PictureMountPoint);
    });
}

std::string JunctionListController::targetPath(const JunctionRow& row) {
    // An empty target, or one starting with '/', is returned unchanged. Otherwise it is joined to
    // the link's folder: path "a/b/link" with target "c" gives "a/b/c", and a path without '/'
    // returns "c" as it is.
    if (row.target.empty() || row.target.front() == '/') return row.target;
    const std::size_t slash = row.path.rfind('/');
    return slash == std::string::npos ? row.target : row.path.substr(0, slash + 1) + row.target;
}

void JunctionListController::showFileStat() {
    trap({.routine = "List_Junctions_ShowFileStat", .module = kModule}, [&] {
        if (shown()) emitStatus(junctionListStatusText(list().size()));
    });
}

std::vector<std::string> JunctionListController::menuItems(const std::vector<int>& rows, int column) const {
    const bool onTarget = column == GridView::columnOfPosition(pane().positionOf("target"));
    std::vector<std::string> items;
    for (int row : rows) {
        // Row numbers outside the table are skipped, so they add no item to the menu.
        if (row < 0 || static_cast<std::size_t>(row) >= list().size()) continue;
        const JunctionRow& r = list().at(static_cast<std::size_t>(row));
        items.push_back(onTarget ? targetPath(r) : r.path);
    }
    return items;
}
