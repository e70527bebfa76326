#pragma once
// Program-wide values fixed once at start-up, before any window exists.
#include "foundation/files/DataFolders.h"

#include <string>

void setDataFolders(const DataFolders& folders);
const DataFolders& dataFolders();

const std::string& programFolderPath(); // program folder, "/" at the end
const std::string& dataFolderPath();    // logs and reports, "/" at the end
const std::string& settingsFilePath();  // the settings file
