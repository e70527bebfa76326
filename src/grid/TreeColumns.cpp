/*
 * Supplies the tree pane's level sorts as a value-initialised LevelSortDefinitions.
 */
#include "grid/TreeColumns.h"

LevelSortDefinitions makeTreeLevelSorts() {
    return {};
}
