#pragma once
// The applications of the desktop and which of them opens a type of file: the desktop entries in
// the "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, and the mimeapps.list files of
// the configuration and data folders with their default, added and removed associations.
#include "foundation/desktop/DesktopEntry.h"
#include "foundation/files/DataFolders.h"

#include <string>
#include <string_view>
#include <vector>

struct Application {
    std::string id;   // desktop file id: the path below "applications/" with "/" as "-"
    std::string path; // the entry's file
    DesktopEntry entry;
    std::string name;                   // Name in the user's language
    std::string icon;                   // Icon
    std::vector<std::string> mimeTypes; // MimeType
    std::vector<std::string> exec;      // Exec split into arguments, field codes untouched
    bool noDisplay = false;
};

class ApplicationCatalog {
public:
    // Reads the entries and association lists that the environment names (XDG_DATA_HOME,
    // XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS, HOME, XDG_CURRENT_DESKTOP, PATH for
    // TryExec; the locale variables for names). An entry that is hidden, not of type Application,
    // without a usable Exec or whose TryExec program is missing is left out; of two entries with
    // one id the one in the earlier folder counts.
    static ApplicationCatalog load(const EnvLookup& env = {});

    const std::vector<Application>& applications() const { return m_apps; }
    const Application* byId(std::string_view id) const;

    // The application that opens the first of these types that has one (a type first, then the
    // types it derives from): the first installed id of "Default Applications" in the lists in
    // their order, else the most preferred associated application. nullptr when none.
    const Application* defaultFor(const std::vector<std::string>& types) const;
    // Every application for these types, most preferred first, each once: per type the defaults
    // and added associations of the lists in their order, then the entries that name the type
    // (entries that ask not to be shown only when a list names them), all without the removed
    // associations.
    std::vector<const Application*> applicationsFor(const std::vector<std::string>& types) const;

private:
    struct AssociationList {
        DesktopEntry data;
        bool desktopSpecific = false; // "$desktop-mimeapps.list": defaults only
    };
    void associated(const std::string& type, std::vector<const Application*>& out) const;

    std::vector<Application> m_apps;
    std::vector<AssociationList> m_lists;
};
