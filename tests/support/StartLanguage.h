#pragma once
// Starts a language in a test as a start whose settings file holds that "Lang" would: the program's
// catalogues, no command line.
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "support/SourceFolder.h"

#include <string>
#include <vector>

// False when the setting could not be written or another language came out.
inline bool startLanguage(int id, const std::string& ini = settingsFilePath()) {
    if (!writeSetting("Allgemein", "Lang", std::to_string(id), ini)) return false;
    LanguageSetup setup;
    setup.catalogueFolder = programCatalogueFolder();
    setup.settingsFile = ini;
    setup.arguments = std::vector<std::string>{};
    chooseLanguage("", false, setup);
    return currentLanguage() == id;
}
