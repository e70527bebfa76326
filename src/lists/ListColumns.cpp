/*
 * Gives the link list's type choices as translated text, and the file list's initial sort,
 * descending by size.
 */
#include "lists/ListColumns.h"

#include "foundation/settings/Translation.h"

std::string junctionTypeFormat() {
    return TL(3736, "Einhängepunkt") + ";" + TL(3750, "Verknüpfung") + ";" + TL(3735, "Symbolischer Link") +
           ";";
}

SortDefinition fileListInitialSort() {
    return {"size", SortType::Numeric, 1};
}
