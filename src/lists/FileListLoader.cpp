#include "lists/FileListLoader.h"

#include "foundation/desktop/CheckedPath.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/EntryStat.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FolderNames.h"
#include "foundation/files/PathAt.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/formats/SizeTexts.h"
#include "foundation/settings/Translation.h"
#include "scan/StopStatus.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kModule = "frmMain";

FileListHost& hostOrNone(FileListHost* host) {
    static FileListHost none;
    return host ? *host : none;
}

// The folder at path opened for reading; nullptr when it cannot be. With the scanned roots, only the
// folder reached from its root without following a link.
DIR* openListing(const std::string& path, const ScannedRoots* roots) {
    int fd = -1;
    if (roots) {
        const CheckedPath at(*roots, stripTrailingSlash(path), {ShownEntry::Folder});
        if (!at.ok()) return nullptr;
        fd = ::openat(at.dirfd(), at.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else {
        // Opened part by part, so that a path beyond PATH_MAX can be listed too.
        const int pathFd = openFolderPath(path);
        if (pathFd < 0) return nullptr;
        fd = ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(pathFd);
    }
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) ::close(fd);
    return dir;
}

bool stopAsked() {
    const int status = stopStatus().load(std::memory_order_relaxed);
    return status == StopEscape || status == StopRequested;
}

} // namespace

FileListLoader::FileListLoader(ListTable<FileRow>& list, FileListHost* host, Pacer* pacer)
    : m_list(list), m_host(host), m_pacer(pacer) {}

FileListLoader::Outcome FileListLoader::load(std::string& path, bool busy) {
    FileListHost& host = hostOrNone(m_host);
    if (m_walking) return Outcome::Ignored;
    return trapWith(
        {.routine = "List_Files_ScanFolder", .module = kModule}, Outcome::Unchanged,
        [&] {
            return std::vector<TextValue>{path, busy};
        },
        [&] {
            if (!host.fileListShown()) {
                // Forgotten too: showing the pane again must list the folder.
                m_folder.clear();
                m_list.clear();
                return Outcome::Emptied;
            }
            addTrailingSlash(path);
            if (path == m_folder) return Outcome::Unchanged;
            m_folder = path;
            host.pumpEvents();
            if (busy) host.setBusy(true);
            const ScopeExit idle([&] {
                if (busy) host.setBusy(false);
            });
            walk(path);
            m_list.sort();
            host.listingDone();
            return Outcome::Listed;
        });
}

void FileListLoader::walk(const std::string& path) {
    FileListHost& host = hostOrNone(m_host);
    m_walking = true;
    const ScopeExit walked([this] { m_walking = false; });
    stopStatus() = StopNone;
    m_sizeSum = 0;
    host.setStatusText(TL(3526, "Dateiliste wird geladen... (Abbruch: ESC-Taste)"));
    m_list.clear();

    std::vector<FileRow> rows;
    std::string name;
    InvalidDateNote invalidDates;
    trapWith(
        {.routine = "List_Files_ScanFolderR", .module = kModule},
        [&] {
            return std::vector<TextValue>{path, name, rows.size(), m_sizeSum};
        },
        [&] {
            DIR* dir = openListing(path, m_roots);
            if (!dir) return; // cannot be listed: an empty list, no message
            const ScopeExit close([dir] { ::closedir(dir); });
            const int fd = ::dirfd(dir);
            EntryInfo info;
            int err = 0;
            while (const dirent* e = ::readdir(dir)) {
                if (m_pacer) m_pacer->pace();
                if (stopAsked()) break;
                if (isDotOrDotDot(e->d_name) || e->d_type == DT_DIR) continue;
                name = e->d_name;
                // An entry that vanished since the listing, or that cannot be looked at, is left out.
                if (!statEntry(fd, e->d_name, info, err)) continue;
                if (info.kind != EntryKind::File) continue; // folders, folder links, mount points
                invalidDates.note(info, path);
                FileRow row = fileRowFrom(std::move(info));
                row.type = host.typeName(row.name);
                m_sizeSum += row.size;
                rows.push_back(std::move(row));
            }
        });
    // The rows read so far stay, also after a stop or a failure. Ties of the stored sort then keep
    // the order of the names, not the folder's arbitrary order.
    std::sort(rows.begin(), rows.end(), [](const FileRow& a, const FileRow& b) { return a.name < b.name; });
    invalidDates.log();
    m_list.addAll(std::move(rows));
    trap({.routine = "List_Files_ScanFolderR", .module = kModule}, [&] { host.showFileStat(); });
}

bool FileListLoader::reload() {
    if (m_walking || m_folder.empty()) return false;
    std::string folder = m_folder;
    m_folder.clear();
    load(folder, true);
    return true;
}

void FileListLoader::folderRenamed(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty() || !isAtOrBelow(m_folder, oldPath)) return;
    m_folder = withTrailingSlash(newPath) + m_folder.substr(withTrailingSlash(oldPath).size());
}

void FileListLoader::folderGone(const std::string& path) {
    if (path.empty() || !isAtOrBelow(m_folder, path)) return;
    m_folder.clear();
    m_list.clear();
}
