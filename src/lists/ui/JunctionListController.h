#pragma once
// The folder links and mount points of the last scanned folder (junctionView) with its bar
// (junctionBar): each row shows the link's path, where it leads and its kind, with the link's
// picture. The list is found in by path or target; its item menu acts on the targets when the
// click was on the target column, else on the links themselves. Nothing is deleted from it.
#include "grid/ListRows.h"
#include "lists/ui/ListTableController.h"

#include <QIcon>
#include <functional>

class JunctionListController final : public ListTableController<JunctionRow> {
    Q_OBJECT
public:
    // list: the scan's links; it and the view must outlive the controller.
    JunctionListController(GridView& view, ListTable<JunctionRow>& list, ColumnSchema columns,
                           QObject* parent = nullptr);
    ~JunctionListController() override;

    // The pictures of the rows by picture number (a row without its own shows the mount-point
    // picture); none without a provider.
    void setRowPictures(std::function<QIcon(int picture)> pictures);
    // The path the menu offers for a row's target: a relative link text is taken from the link's
    // folder.
    static std::string targetPath(const JunctionRow& row);

public slots:
    // "%1 Link(s)".
    void showFileStat() override;

protected:
    std::vector<std::string> menuItems(const std::vector<int>& rows, int column) const override;
};
