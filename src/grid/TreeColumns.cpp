#include "grid/TreeColumns.h"

#include "foundation/settings/Translation.h"

namespace {

void numberColumn(Column& c, std::string key, int titleNumber, std::string title, std::string format) {
    c.key = std::move(key);
    c.titleNumber = titleNumber;
    c.title = std::move(title);
    c.format = std::move(format);
    c.align = ColumnAlign::Right;
    c.numeric = true;
}

} // namespace

ColumnSchema makeTreeColumns(TreeColumnsShown shown) {
    ColumnSchema s(6);
    Column& position0 = s.at(0);
    position0.leftMargin = position0.rightMargin = 0;

    Column& name = s.at(1);
    name.titleNumber = 3571;
    name.title = TL(3571, "Name");
    name.leftMargin = 0;

    numberColumn(s.at(2), "size", 3572, TL(3572, "Größe (Bytes)"), "*###,###,##0*;;;");
    numberColumn(s.at(3), "percent", 3698, TL(3698, "Prozent"), "*##0*%");
    numberColumn(s.at(4), "files", 3573, TL(3573, "Dateien"), "*###,##0*;;;");
    numberColumn(s.at(5), "folders", 3574, TL(3574, "Ordner"), "*###,##0*;;;");

    s.at(3).visible = shown.percent;
    s.at(4).visible = shown.files;
    s.at(5).visible = shown.folders;
    return s;
}

LevelSortDefinitions makeTreeLevelSorts() {
    return {};
}
