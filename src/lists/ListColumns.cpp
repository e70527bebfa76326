#include "lists/ListColumns.h"

#include "foundation/settings/Translation.h"

#include <array>
#include <cstdint>
#include <span>

namespace {

constexpr const char* kSizeFormat = "*###,###,##0*;;;";

struct ColumnSpec {
    const char* key;
    int titleNumber;
    const char* german;
};

// The file columns the file list, the largest files and the hard links share.
constexpr ColumnSpec kSizeColumn{"size", 3583, "Größe (Bytes)"};
constexpr ColumnSpec kExtColumn{"ext", 3584, "Endung"};
constexpr ColumnSpec kTypeColumn{"type", 3585, "Typ"};
constexpr ColumnSpec kAttrColumn{"attr", 3586, "Attribute"};
constexpr ColumnSpec kDateColumn{"date", 3587, "Änderungsdatum"};
constexpr ColumnSpec kDateEColumn{"dateE", 3588, "Erstellungsdatum"};
constexpr ColumnSpec kDateZColumn{"dateZ", 3589, "Zugriffsdatum"};

bool isDateKey(std::string_view key) {
    return key == "date" || key == "dateE" || key == "dateZ";
}

// Builds a list schema from its data columns (positions 2 onward), with the file name first.
ColumnSchema makeSchema(int nameTitle, const char* nameGerman, std::span<const ColumnSpec> data,
                        std::span<const std::uint8_t> visible, std::string_view dateFormat) {
    ColumnSchema s(static_cast<int>(data.size()) + 2);
    s.at(0).leftMargin = s.at(0).rightMargin = 0;
    Column& name = s.at(1);
    name.titleNumber = nameTitle;
    name.title = TL(nameTitle, nameGerman);
    name.leftMargin = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        Column& c = s.at(static_cast<int>(i) + 2);
        c.key = data[i].key;
        c.titleNumber = data[i].titleNumber;
        c.title = TL(data[i].titleNumber, data[i].german);
        if (c.key == "size") c.format = kSizeFormat;
        if (isDateKey(c.key)) c.format = listDateFormat(dateFormat);
        if (c.key == "size" || c.key == "links") c.align = ColumnAlign::Right;
        // Dates by their time (as text, 999999999 seconds would follow 1000000000), identities by
        // their leading number ("9-0" before "12-0").
        c.numeric = c.key == "size" || c.key == "links" || c.key == "id" || isDateKey(c.key);
        if (i < visible.size()) c.visible = visible[i] != 0;
    }
    return s;
}

} // namespace

std::string listDateFormat(std::string_view dateFormat) {
    return "*" + std::string(dateFormat) + " *;;;";
}

std::string junctionTypeFormat() {
    return TL(3736, "Einhängepunkt") + ";" + TL(3750, "Verknüpfung") + ";" + TL(3735, "Symbolischer Link") +
           ";";
}

ColumnSchema makeFileListColumns(std::span<const std::uint8_t> shown, std::string_view dateFormat) {
    static constexpr ColumnSpec data[] = {kSizeColumn, kExtColumn,   kTypeColumn, kAttrColumn,
                                          kDateColumn, kDateEColumn, kDateZColumn};
    return makeSchema(3582, "Dateiname", data, shown, dateFormat);
}

ColumnSchema makeTopListColumns(std::span<const std::uint8_t> shown, std::string_view dateFormat) {
    static constexpr ColumnSpec data[] = {
        kSizeColumn, {"path", 3728, "Pfad"}, kExtColumn,  kTypeColumn, kAttrColumn,
        kDateColumn, kDateEColumn,           kDateZColumn};
    return makeSchema(3582, "Dateiname", data, shown, dateFormat);
}

ColumnSchema makeHardlinkListColumns(std::span<const std::uint8_t> shown, std::string_view dateFormat) {
    static constexpr ColumnSpec data[] = {{"id", 3749, "ID"},
                                          {"links", 3740, "Hardlinks"},
                                          {"path", 3746, "Pfad"},
                                          kSizeColumn,
                                          kExtColumn,
                                          kTypeColumn,
                                          kAttrColumn,
                                          kDateColumn,
                                          kDateEColumn,
                                          kDateZColumn};
    return makeSchema(3582, "Dateiname", data, shown, dateFormat);
}

ColumnSchema makeJunctionListColumns() {
    static constexpr ColumnSpec data[] = {
        {"target", 3738, "Zielordner"},
        {"type", 3739, "Typ"},
    };
    ColumnSchema s = makeSchema(3737, "Link", data, {}, {});
    s.at(3).format = junctionTypeFormat();
    return s;
}

void applyListDateFormat(ColumnSchema& columns, std::string_view dateFormat) {
    for (int i = 1; i < columns.count(); ++i)
        if (isDateKey(columns.at(i).key)) columns.at(i).format = listDateFormat(dateFormat);
}

SortDefinition fileListInitialSort() {
    return {"size", SortType::Numeric, 1};
}
