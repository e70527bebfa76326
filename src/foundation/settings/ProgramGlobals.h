#pragma once
// Program-wide values fixed once at start-up, before any window exists.
#include "foundation/files/DataFolders.h"

#include <string>

void setDataFolders(const DataFolders& folders);
const DataFolders& dataFolders();

const std::string& AppPath();  // program folder, "/" at the end
const std::string& DataPath(); // logs and reports, "/" at the end
const std::string& INIFile();  // the settings file
