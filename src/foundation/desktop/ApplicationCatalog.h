#pragma once
// The applications of the desktop and which of them opens a type of file: the desktop entries in
// the "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, the mimeapps.list files of
// the configuration and data folders with their default, added and removed associations, and the
// aliases and parents of the types from the shared MIME database. The rules are those of GLib, so
// a file opens here with the program it opens with everywhere else on the desktop.
#include "foundation/desktop/DesktopEntry.h"
#include "foundation/desktop/MimeTypeRelations.h"
#include "foundation/files/DataFolders.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Application {
    std::string id;   // desktop file id: the path below "applications/" with "/" as "-"
    std::string path; // the entry's file
    DesktopEntry entry;
    std::string name;                   // Name in the user's language
    std::string icon;                   // Icon
    std::vector<std::string> mimeTypes; // MimeType, as written (aliases not resolved)
    std::vector<std::string> exec;      // Exec split into arguments, field codes untouched
};

class ApplicationCatalog {
public:
    // Reads the entries, association lists and type relations that the environment names
    // (XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS, HOME, XDG_CURRENT_DESKTOP,
    // PATH for TryExec and Exec; the locale variables for names). An entry that is hidden, not of
    // type Application, without a usable Exec, or whose TryExec or Exec program is missing is left
    // out; of two entries with one id the one in the earlier folder counts (also when it is left
    // out). NoDisplay only keeps an entry out of menus: it still opens its types.
    static ApplicationCatalog load(const EnvLookup& env = {});

    const std::vector<Application>& applications() const { return m_apps; }
    const Application* byId(std::string_view id) const;

    // The type (its alias resolved) and the types it derives from, nearest first.
    std::vector<std::string> typesFor(std::string_view type) const { return m_types.withAncestors(type); }

    // The application that opens a file of this type, nullptr when none. For the type, then each
    // type it derives from in turn: the installed first of the "Default Applications" of every
    // association list (the folders in their order), then of the associated applications.
    const Application* defaultFor(std::string_view type) const;
    // The applications a file of this type can be opened with, each once: the default first, then
    // the associated applications of the type and of the types it derives from.
    std::vector<const Application*> applicationsFor(std::string_view type) const;

private:
    struct TypeAssociations {
        std::vector<std::string> defaults, added, removed; // desktop file ids, in their order
    };
    // One place association lists are looked for: a configuration folder, or a data folder's
    // "applications" folder, which adds the types its entries name after its lists.
    using FolderAssociations = std::map<std::string, TypeAssociations, std::less<>>;

    void readList(const std::string& path, bool withAddedAndRemoved, FolderAssociations& into) const;
    // Whether an earlier folder than this one has an entry of that id.
    bool masked(std::size_t folder, const std::string& id) const;
    // Adds the associated applications of one type that are neither removed nor known yet to hits;
    // the removed ones of each folder join removed and hold for the folders after it.
    void associated(const std::string& type, std::vector<std::string>& hits,
                    std::vector<std::string>& removed) const;

    std::vector<Application> m_apps;
    std::vector<FolderAssociations> m_folders;     // by precedence
    std::map<std::string, std::size_t> m_idFolder; // desktop file id -> the first folder holding it
    MimeTypeRelations m_types;
};
