/*
 * Builds the catalogue of desktop applications and answers which of them opens a file type. load
 * collects the data and configuration folders from the environment, reads the type relations, then
 * reads the association lists of each configuration folder and each data folder's "applications"
 * folder into one FolderAssociations per folder, in precedence order. A data folder also adds its
 * entries' own MimeType lines as added associations and yields the Application records. defaultFor
 * and applicationsFor walk a type and its ancestors through m_folders, where masked hides ids that
 * an earlier folder owns and byId maps the surviving ids to loaded entries.
 */
#include "foundation/desktop/ApplicationCatalog.h"

#include "foundation/desktop/ExecFieldCodes.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FolderNames.h"
#include "foundation/files/XdgFolders.h"
#include "foundation/settings/Translation.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// The desktop entry files below folder, by id, in name order (subfolders give "sub-name.desktop").
void collectEntries(const std::string& folder, const std::string& idPrefix,
                    std::vector<std::pair<std::string, std::string>>& out, int depth = 0) {
    // The depth limit ends the walk in folder trees nested more than eight levels deep, including
    // a loop through a symbolic link to a folder, since stat follows links.
    if (depth > 8) return;
    for (const std::string& name : sortedFolderNames(folder)) {
        const std::string path = joinPath(folder, name);
        struct stat st;
        // An entry that vanished or cannot be looked at is skipped, not reported.
        if (::stat(path.c_str(), &st) != 0) continue;
        // Each subfolder level adds its name and a dash to the id, so "kde/foo.desktop" becomes
        // "kde-foo.desktop".
        if (S_ISDIR(st.st_mode))
            collectEntries(path, idPrefix + name + "-", out, depth + 1);
        else if (S_ISREG(st.st_mode) && name.ends_with(".desktop"))
            out.emplace_back(idPrefix + name, path);
    }
}

// Reads the entry of an application; false when it is left out (see load).
bool readApplication(const std::string& id, const std::string& path, const std::string& locale,
                     const EnvLookup& env, Application& app) {
    // An unreadable file counts as left out; parse problems alone do not, since load still returns
    // true for them.
    if (!DesktopEntry::load(path, app.entry)) return false;
    const DesktopEntry& e = app.entry;
    if (!e.hasGroup(DesktopEntry::kMainGroup) || e.string("Type") != "Application" || e.boolean("Hidden"))
        return false;
    // An empty TryExec skips this check.
    if (const std::string tryExec = e.string("TryExec"); !tryExec.empty() && !programInPath(tryExec, env))
        return false;
    // Exec must split into at least one argument, and that first argument must be found through
    // PATH.
    if (!splitExecLine(e.string("Exec"), app.exec) || app.exec.empty() ||
        !programInPath(app.exec.front(), env))
        return false;
    // These fields are set only after every check passed; on a false return app may still hold the
    // parsed entry.
    app.id = id;
    app.path = path;
    app.name = e.localeString("Name", locale);
    app.icon = e.string("Icon");
    app.mimeTypes = e.strings("MimeType");
    return true;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Appends the ids that are neither in `to` already nor in `except`.
void appendAbsent(std::vector<std::string>& to, const std::vector<std::string>& ids,
                  const std::vector<std::string>& except) {
    // Each appended id is then in `to`, so a duplicate within ids is dropped too and the first
    // order is kept.
    for (const std::string& id : ids)
        if (!contains(to, id) && !contains(except, id)) to.push_back(id);
}

std::vector<std::string> currentDesktops(const EnvLookup& env) {
    const char* v = envValue(env, "XDG_CURRENT_DESKTOP");
    std::vector<std::string> out = splitColonList(v ? v : "");
    // ASCII lowercase only; with XDG_CURRENT_DESKTOP=KDE:GNOME each folder is searched for
    // kde-mimeapps.list, then gnome-mimeapps.list.
    for (std::string& name : out)
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

ApplicationCatalog ApplicationCatalog::load(const EnvLookup& env) {
    ApplicationCatalog catalog;
    std::vector<std::string> dataFolders;
    // The home folder comes first so that its lists and entries take precedence; an empty value
    // adds nothing.
    if (std::string home = xdgDataHome(env); !home.empty()) dataFolders.push_back(home);
    for (const std::string& f : xdgFolders(env, "XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        dataFolders.push_back(f);
    std::vector<std::string> configFolders;
    if (std::string home = xdgConfigHome(env); !home.empty()) configFolders.push_back(home);
    for (const std::string& f : xdgFolders(env, "XDG_CONFIG_DIRS", "/etc/xdg"))
        configFolders.push_back(f);
    // The relations must exist before any list is read, because readList files each type under
    // canonical(type).
    catalog.m_types = MimeTypeRelations::load(dataFolders);

    // In each folder: the current desktops' own lists (defaults only), then mimeapps.list, then
    // in a data folder the older defaults.list (defaults only).
    const std::vector<std::string> desktops = currentDesktops(env);
    // All list files of one folder merge into one FolderAssociations; appendAbsent keeps the ids
    // of earlier files ahead of later ones.
    auto readLists = [&](const std::string& folder, bool dataFolder) {
        FolderAssociations associations;
        for (const std::string& desktop : desktops)
            catalog.readList(joinPath(folder, desktop + "-mimeapps.list"), false, associations);
        catalog.readList(joinPath(folder, "mimeapps.list"), true, associations);
        if (dataFolder) catalog.readList(joinPath(folder, "defaults.list"), false, associations);
        return associations;
    };
    // Configuration folders come before every data folder in m_folders, so their lists take
    // precedence.
    for (const std::string& folder : configFolders)
        catalog.m_folders.push_back(readLists(folder, false));

    const std::string locale = messageLocale(env);
    for (const std::string& data : dataFolders) {
        const std::string folder = joinPath(data, "applications");
        // The position this folder's associations will take in m_folders, recorded per id so that
        // masked can compare folders.
        const std::size_t index = catalog.m_folders.size();
        FolderAssociations associations = readLists(folder, true);
        std::vector<std::pair<std::string, std::string>> files;
        collectEntries(folder, "", files);
        // Sorting the pairs orders by id, so the ids listed per type do not depend on how the
        // folder walk ran.
        std::sort(files.begin(), files.end());
        // The types the folder's entries name follow its lists, as the folder's mimeinfo.cache
        // holds them when it is up to date: by the type as written, then by id.
        std::map<std::string, std::vector<std::string>> named;
        for (const auto& [id, path] : files) {
            // The id is claimed before readApplication, so an entry left out still hides an entry
            // of that id in every later folder.
            if (!catalog.m_idFolder.emplace(id, index).second) continue; // an earlier folder has this id
            Application app;
            if (!readApplication(id, path, locale, env, app)) continue;
            for (const std::string& type : app.mimeTypes)
                if (std::vector<std::string>& ids = named[type]; ids.empty() || ids.back() != id)
                    ids.push_back(id);
            catalog.m_apps.push_back(std::move(app));
        }
        for (const auto& [type, ids] : named) {
            // Resolving the alias files an entry's type under the key the lists use; ids the
            // folder's own lists removed stay out of added.
            TypeAssociations& t = associations[catalog.m_types.canonical(type)];
            appendAbsent(t.added, ids, t.removed);
        }
        catalog.m_folders.push_back(std::move(associations));
    }
    return catalog;
}

void ApplicationCatalog::readList(const std::string& path, bool withAddedAndRemoved,
                                  FolderAssociations& into) const {
    DesktopEntry list;
    // A missing or unreadable list is skipped.
    if (!DesktopEntry::load(path, list)) return;
    auto each = [&](std::string_view group, auto add) {
        // Each key of the group is a type; its value is split at semicolons into desktop file ids.
        for (const std::string& type : list.keys(group))
            add(into[m_types.canonical(type)], list.strings(type, group));
    };
    // An application both added and removed in one folder stays added.
    if (withAddedAndRemoved) {
        // Added is read first; removed then skips ids already added.
        each("Added Associations",
             [](TypeAssociations& t, const auto& ids) { appendAbsent(t.added, ids, t.removed); });
        each("Removed Associations",
             [](TypeAssociations& t, const auto& ids) { appendAbsent(t.removed, ids, t.added); });
    }
    // Every list contributes defaults; within one folder the file read first keeps the front
    // places.
    each("Default Applications",
         [](TypeAssociations& t, const auto& ids) { appendAbsent(t.defaults, ids, {}); });
}

const Application* ApplicationCatalog::byId(std::string_view id) const {
    // load admits each id once, so the first match is the only one.
    for (const Application& app : m_apps)
        if (app.id == id) return &app;
    return nullptr;
}

bool ApplicationCatalog::masked(std::size_t folder, const std::string& id) const {
    const auto it = m_idFolder.find(id);
    // An id first found in this very folder, or not found in any, is not masked.
    return it != m_idFolder.end() && it->second < folder;
}

void ApplicationCatalog::associated(const std::string& type, std::vector<std::string>& hits,
                                    std::vector<std::string>& removed) const {
    // Folders run in precedence order: a removal in an earlier folder hides the id from the added
    // lists of all later ones, while a removal in a later folder cannot take back an id already in
    // hits.
    for (std::size_t folder = 0; folder < m_folders.size(); ++folder) {
        const auto it = m_folders[folder].find(type);
        if (it == m_folders[folder].end()) continue;
        auto fresh = [&](const std::string& id) {
            return !masked(folder, id) && !contains(removed, id) && !contains(hits, id);
        };
        for (const std::string& id : it->second.added)
            if (fresh(id)) hits.push_back(id);
        for (const std::string& id : it->second.removed)
            if (fresh(id)) removed.push_back(id);
    }
}

// removed is shared across the loop over ancestors, so an application removed for the type also
// stays removed for its parent types.
const Application* ApplicationCatalog::defaultFor(std::string_view type) const {
    // What the user removed for a type stays removed for the types it derives from.
    std::vector<std::string> removed;
    for (const std::string& t : typesFor(type)) {
        std::vector<std::string> candidates;
        // Defaults of all folders are gathered before the associated applications, so a listed
        // default beats any added association.
        for (const FolderAssociations& folder : m_folders)
            if (const auto it = folder.find(t); it != folder.end())
                appendAbsent(candidates, it->second.defaults, {});
        associated(t, candidates, removed);
        // A candidate with no loaded entry is passed over; when none of this type's candidates is
        // loaded, the next ancestor type is tried.
        for (const std::string& id : candidates)
            if (const Application* app = byId(id)) return app;
    }
    return nullptr;
}

std::vector<const Application*> ApplicationCatalog::applicationsFor(std::string_view type) const {
    std::vector<const Application*> out;
    // The default may come from an ancestor type; it still comes first, and the pointer check
    // below keeps it from appearing twice.
    if (const Application* app = defaultFor(type)) out.push_back(app);
    std::vector<std::string> hits, removed;
    // hits and removed span all types, nearest first, so each application keeps the place of the
    // nearest type that lists it.
    for (const std::string& t : typesFor(type))
        associated(t, hits, removed);
    for (const std::string& id : hits)
        if (const Application* app = byId(id); app && std::find(out.begin(), out.end(), app) == out.end())
            out.push_back(app);
    return out;
}
