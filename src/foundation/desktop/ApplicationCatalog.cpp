#include "foundation/desktop/ApplicationCatalog.h"

#include "foundation/desktop/ExecFieldCodes.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/XdgFolders.h"
#include "foundation/settings/Translation.h"

#include <algorithm>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace {

// The desktop entry files below folder, by id, in name order (subfolders give "sub-name.desktop").
void collectEntries(const std::string& folder, const std::string& idPrefix,
                    std::vector<std::pair<std::string, std::string>>& out, int depth = 0) {
    if (depth > 8) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* de = ::readdir(dir)) {
        std::string name = de->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = joinPath(folder, name);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            collectEntries(path, idPrefix + name + "-", out, depth + 1);
        else if (S_ISREG(st.st_mode) && name.ends_with(".desktop"))
            out.emplace_back(idPrefix + name, path);
    }
}

std::vector<std::string> currentDesktops(const EnvLookup& env) {
    const char* v = envValue(env, "XDG_CURRENT_DESKTOP");
    std::vector<std::string> out = splitColonList(v ? v : "");
    for (std::string& name : out)
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

ApplicationCatalog ApplicationCatalog::load(const EnvLookup& env) {
    ApplicationCatalog catalog;
    const std::string dataHome = xdgDataHome(env);
    std::vector<std::string> dataFolders;
    if (!dataHome.empty()) dataFolders.push_back(dataHome);
    for (const std::string& f : xdgFolders(env, "XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        dataFolders.push_back(f);

    const std::string locale = messageLocale(env);
    std::set<std::string> seen;
    for (const std::string& data : dataFolders) {
        std::vector<std::pair<std::string, std::string>> files;
        collectEntries(joinPath(data, "applications"), "", files);
        for (auto& [id, path] : files) {
            if (!seen.insert(id).second) continue; // an earlier folder has this id
            Application app;
            if (!DesktopEntry::load(path, app.entry)) continue;
            const DesktopEntry& e = app.entry;
            if (!e.hasGroup(DesktopEntry::kMainGroup) || e.string("Type") != "Application" ||
                e.boolean("Hidden"))
                continue;
            if (const std::string* tryExec = e.rawValue("TryExec");
                tryExec && !programInPath(e.string("TryExec"), env))
                continue;
            if (!splitExecLine(e.string("Exec"), app.exec) || app.exec.empty()) continue;
            app.id = id;
            app.path = path;
            app.name = e.localeString("Name", locale);
            app.icon = e.string("Icon");
            app.mimeTypes = e.strings("MimeType");
            app.noDisplay = e.boolean("NoDisplay");
            catalog.m_apps.push_back(std::move(app));
        }
    }

    std::vector<std::string> listFolders;
    if (std::string c = xdgConfigHome(env); !c.empty()) listFolders.push_back(c);
    for (const std::string& f : xdgFolders(env, "XDG_CONFIG_DIRS", "/etc/xdg"))
        listFolders.push_back(f);
    for (const std::string& data : dataFolders)
        listFolders.push_back(joinPath(data, "applications"));
    const std::vector<std::string> desktops = currentDesktops(env);
    for (const std::string& folder : listFolders) {
        for (const std::string& desktop : desktops) {
            AssociationList list;
            if (DesktopEntry::load(joinPath(folder, desktop + "-mimeapps.list"), list.data)) {
                list.desktopSpecific = true;
                catalog.m_lists.push_back(std::move(list));
            }
        }
        AssociationList list;
        if (DesktopEntry::load(joinPath(folder, "mimeapps.list"), list.data))
            catalog.m_lists.push_back(std::move(list));
    }
    return catalog;
}

const Application* ApplicationCatalog::byId(std::string_view id) const {
    for (const Application& app : m_apps)
        if (app.id == id) return &app;
    return nullptr;
}

const Application* ApplicationCatalog::defaultFor(const std::vector<std::string>& types) const {
    for (const std::string& type : types) {
        for (const AssociationList& list : m_lists)
            for (const std::string& id : list.data.strings(type, "Default Applications"))
                if (const Application* app = byId(id)) return app;
        std::vector<const Application*> associatedApps;
        associated(type, associatedApps);
        if (!associatedApps.empty()) return associatedApps.front();
    }
    return nullptr;
}

void ApplicationCatalog::associated(const std::string& type, std::vector<const Application*>& out) const {
    std::set<std::string> removed;
    auto add = [&](const Application* app) {
        if (app && !removed.count(app->id) && std::find(out.begin(), out.end(), app) == out.end())
            out.push_back(app);
    };
    for (const AssociationList& list : m_lists) {
        for (const std::string& id : list.data.strings(type, "Default Applications"))
            add(byId(id));
        if (list.desktopSpecific) continue;
        for (const std::string& id : list.data.strings(type, "Added Associations"))
            add(byId(id));
        for (const std::string& id : list.data.strings(type, "Removed Associations"))
            removed.insert(id);
    }
    for (const Application& app : m_apps)
        if (!app.noDisplay &&
            std::find(app.mimeTypes.begin(), app.mimeTypes.end(), type) != app.mimeTypes.end())
            add(&app);
}

std::vector<const Application*>
ApplicationCatalog::applicationsFor(const std::vector<std::string>& types) const {
    std::vector<const Application*> out;
    for (const std::string& type : types)
        associated(type, out);
    return out;
}
