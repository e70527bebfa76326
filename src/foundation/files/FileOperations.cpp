#include "foundation/files/FileOperations.h"

#include "foundation/errors/Trap.h"
#include "foundation/files/CrossDeviceMove.h"
#include "foundation/files/FolderNames.h"
#include "foundation/files/FolderStack.h"
#include "foundation/files/MountTable.h"
#include "foundation/files/PathAt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {

// Module name under which unexpected faults of these services are reported.
constexpr std::string_view kModule = "z_Filesystem";

constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
// What a deletion looks at before it enters or removes a folder: its kind, mode, owner and identity.
constexpr unsigned kFolderFacts = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_BTIME;

// The shape a file that stayed has in an error text.
std::string fileText(int err, const std::string& path) {
    return systemErrorText(true, err) + " (" + path + ")";
}
// The shape a folder that stayed has in the running text of a tree deletion.
std::string folderText(int err, const std::string& path) {
    return systemErrorText(true, err) + "(" + path + ") ";
}

std::string refusedName(const char* reason) {
    return systemErrorText(true, EINVAL) + " (" + reason + ")";
}

// The path without the "/" at its end; "/" stays "/".
std::string_view withoutSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

bool isPermissionError(int err) {
    return err == EACCES || err == EPERM;
}

// Owner write permission that the force retry gave a folder, and the mode it gets back.
struct Widening {
    bool on = false;
    unsigned oldMode = 0;
};

// widen(): 0 when widened now, kNotOwned when the folder is not ours (nothing changed), else errno.
constexpr int kNotOwned = -1;

int widen(int fd, Widening& w) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    if (st.st_uid != ::geteuid()) return kNotOwned;
    w.oldMode = st.st_mode & 07777;
    if (changeModeOfFd(fd, w.oldMode | S_IWUSR | S_IXUSR) != 0) return errno;
    w.on = true;
    return 0;
}

void restore(int fd, Widening& w) {
    if (w.on && fd >= 0) changeModeOfFd(fd, w.oldMode);
    w.on = false;
}

// A folder descriptor (not owned) with the widening the force retry may give it.
class WidenableFolder {
public:
    explicit WidenableFolder(int fd) : m_fd(fd) {}
    int fd() const { return m_fd; }
    Widening& widening() { return m_widening; }
    void restore() { ::restore(m_fd, m_widening); }

private:
    int m_fd;
    Widening m_widening;
};

struct RemoveResult {
    int firstErr = 0;   // errno of the first try (0: gone at once)
    int finalErr = 0;   // errno of the last try (0: gone)
    int setModeErr = 0; // errno of widening the folder for the retry
};

// unlinkat with the force retry in the folder holderFd. A missing entry counts as removed.
RemoveResult removeEntry(int holderFd, Widening& w, const char* name, int flags, bool force) {
    RemoveResult r;
    if (::unlinkat(holderFd, name, flags) == 0 || errno == ENOENT) return r;
    r.firstErr = r.finalErr = errno;
    if (!force || !isPermissionError(r.firstErr) || w.on) return r;
    int err = widen(holderFd, w);
    if (err == kNotOwned) return r;
    if (err != 0) {
        r.setModeErr = err;
        return r;
    }
    r.finalErr = (::unlinkat(holderFd, name, flags) == 0 || errno == ENOENT) ? 0 : errno;
    return r;
}

RemoveResult removeEntry(WidenableFolder& holder, const char* name, int flags, bool force) {
    return removeEntry(holder.fd(), holder.widening(), name, flags, force);
}

std::string fileFailureText(const RemoveResult& r, const std::string& path) {
    if (r.setModeErr) return fileText(r.firstErr, path) + " SetFA: " + systemErrorText(true, r.setModeErr);
    return fileText(r.finalErr, path);
}

// The deletion of one folder tree, depth first with its own stack: a folder is left (and removed)
// once every entry it listed was met. Texts for what stayed go to `text` in the order met, a
// folder's after those of its entries.
class TreeWalk {
public:
    TreeWalk(int holderFd, dev_t startDev, const DeletionProgress& progress,
             const MountPointCheck& alsoMountPoint, std::string& text)
        : m_holderFd(holderFd), m_startDev(startDev), m_progress(progress), m_alsoMountPoint(alsoMountPoint),
          m_text(text) {}

    // Removes the folder `name` of the holder, described by sx; path is its shown path.
    TreeDeletion run(const std::string& name, const std::string& path, const struct statx& sx) {
        m_path = path;
        const Met start = meetFolder(m_holderFd, m_holderWidening, name.c_str(), sx);
        bool stopped = false;
        if (start == Met::Entered) {
            while (!m_stack.empty()) {
                unsigned char type = DT_UNKNOWN;
                if (const char* entry = m_stack.next(type))
                    meetEntry(entry, type);
                else
                    leave(true);
                if (m_lost) break;
                if (stepThenStop()) {
                    stopped = !m_stack.empty();
                    break;
                }
            }
            // Stopped: the folders still open stay, with the modes they had.
            while (!m_stack.empty() && !m_lost)
                leave(false);
            m_stack.clear();
            m_levels.clear();
        }
        restore(m_holderFd, m_holderWidening);
        if (start == Met::Removed || start == Met::Gone || m_startGone) return TreeDeletion::Removed;
        return stopped ? TreeDeletion::Stopped : TreeDeletion::Stayed;
    }

private:
    // What the walk keeps for each level of its stack, beside the stack's own level.
    struct Level {
        std::size_t pathLength = 0; // m_path cut to this length is the folder's shown path
        unsigned mode = 0;          // its mode as met
        bool openedUp = false;      // got owner rwx to be listed; gets `mode` back when it stays
        bool allGone = true;        // every entry met so far went
        Widening widening;
    };
    enum class Met { Entered, Removed, Gone, Stayed };

    // A folder met in parentFd; m_path is its shown path. Entered: it is the deepest level now.
    Met meetFolder(int parentFd, Widening& parentWidening, const char* name, const struct statx& sx) {
        const bool mountRoot =
            (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        const dev_t dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        if (mountRoot || dev != m_startDev || (m_alsoMountPoint && m_alsoMountPoint(m_path))) {
            m_text += folderText(EBUSY, m_path); // another file system: never emptied
            return Met::Stayed;
        }
        const unsigned mode = sx.stx_mode & 07777;
        constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(parentFd, name, openFlags);
        int openErr = fd < 0 ? errno : 0;
        bool openedUp = false;
        if (fd < 0 && isPermissionError(openErr) && sx.stx_uid == ::geteuid()) {
            // Our own folder that we may not list: open it up, it is meant to go.
            if (::fchmodat(parentFd, name, mode | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
                openedUp = true;
                fd = ::openat(parentFd, name, openFlags);
                openErr = fd < 0 ? errno : 0;
            }
        }
        auto giveModeBack = [&] {
            if (openedUp) ::fchmodat(parentFd, name, mode, AT_SYMLINK_NOFOLLOW);
        };
        if (fd >= 0) {
            struct stat st;
            EntryIdentity now;
            if (lookAtEntry(fd, "", st, now) != 0 ||
                st.st_dev != m_startDev) { // swapped for a mount meanwhile
                ::close(fd);
                giveModeBack();
                m_text += folderText(EBUSY, m_path);
                return Met::Stayed;
            }
            if (!isSameEntry(identityOf(sx), now)) { // another folder moved in or made there meanwhile
                ::close(fd);
                giveModeBack();
                m_text += folderText(ESTALE, m_path);
                return Met::Stayed;
            }
            m_levels.push_back({m_path.size(), mode, openedUp, true, {}});
            if (int err = m_stack.push(fd, name, st.st_dev, st.st_ino)) {
                m_text += folderText(err, m_path);
                m_levels.back().allGone = false;
            }
            return Met::Entered;
        }
        if (openErr == ENOENT) return Met::Gone;
        RemoveResult r = removeEntry(parentFd, parentWidening, name, AT_REMOVEDIR, true);
        if (r.finalErr == 0) return Met::Removed;
        m_text += folderText(openErr, m_path);
        giveModeBack();
        return Met::Stayed;
    }

    // An entry of the deepest level.
    void meetEntry(const char* name, unsigned char type) {
        const int fd = m_stack.fd();
        const std::size_t level = m_levels.size() - 1;
        struct statx sx {};
        bool isFolder = false;
        if (type == DT_DIR || type == DT_UNKNOWN) {
            if (::statx(fd, name, kNoFollow, kFolderFacts, &sx) != 0) {
                if (errno == ENOENT) return;
                m_text += fileText(errno, joinPath(m_path, name)) + " ";
                m_levels[level].allGone = false;
                return;
            }
            isFolder = S_ISDIR(sx.stx_mode);
        }
        if (isFolder) {
            appendToPath(m_path, name);
            const Met met = meetFolder(fd, m_levels[level].widening, name, sx);
            if (met == Met::Entered) return;
            m_path.resize(m_levels[level].pathLength);
            if (met == Met::Removed) ++m_removed;
            if (met == Met::Stayed) m_levels[level].allGone = false;
            return;
        }
        // Files, symbolic links (the link itself), FIFOs, sockets, devices.
        RemoveResult r = removeEntry(fd, m_levels[level].widening, name, 0, true);
        if (r.finalErr == 0) {
            ++m_removed;
            return;
        }
        m_text += fileFailureText(r, joinPath(m_path, name)) + " ";
        m_levels[level].allGone = false;
    }

    // Leaves the deepest level; tryRemove: the folder is removed from the level above.
    void leave(bool tryRemove) {
        Level done = m_levels.back();
        m_levels.pop_back();
        const std::string name = m_stack.name();
        restore(m_stack.fd(), done.widening);
        const int err = m_stack.pop();
        const bool atStart = m_stack.empty();
        const int parentFd = atStart ? m_holderFd : m_stack.fd();
        Widening& parentWidening = atStart ? m_holderWidening : m_levels.back().widening;
        bool gone = false;
        if (err != 0) {
            // The folder above cannot be reached again: the walk ends, the rest stays.
            m_lost = true;
            m_path.resize(m_levels.back().pathLength);
            m_text += folderText(err, m_path);
            return;
        }
        if (tryRemove) {
            RemoveResult r = removeEntry(parentFd, parentWidening, name.c_str(), AT_REMOVEDIR, true);
            gone = r.finalErr == 0;
            if (!gone) m_text += folderText(r.finalErr, m_path);
        }
        if (!gone && done.openedUp) ::fchmodat(parentFd, name.c_str(), done.mode, AT_SYMLINK_NOFOLLOW);
        if (gone) ++m_removed;
        if (atStart) {
            m_startGone = gone;
            return;
        }
        if (!gone) m_levels.back().allGone = false;
        m_path.resize(m_levels.back().pathLength);
    }

    // Reports the step; true when the caller wants the deletion to end here.
    bool stepThenStop() {
        if (m_progress.step) m_progress.step(m_removed, m_path);
        return m_progress.stopWanted && m_progress.stopWanted();
    }

    const int m_holderFd;
    Widening m_holderWidening;
    const dev_t m_startDev;
    const DeletionProgress& m_progress;
    const MountPointCheck& m_alsoMountPoint;
    std::string& m_text;
    FolderStack m_stack;
    std::vector<Level> m_levels; // one for each level of m_stack
    std::string m_path;          // the shown path of the deepest level, or of the folder being met
    std::int64_t m_removed = 0;
    bool m_startGone = false;
    bool m_lost = false;
};

bool isGone(const std::string& path) {
    PathAt at(path);
    struct stat st;
    return at.ok() && ::fstatat(at.dirfd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

} // namespace

int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) return err;
    // A file system without the no-replace flag: look first, then rename.
    struct stat st;
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

bool entryExists(const std::string& path) {
    return trap({.routine = "xExistFile", .module = kModule}, false, [&] {
        PathAt at(path);
        struct stat st;
        return at.ok() && ::fstatat(at.dirfd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    });
}

bool folderExists(const std::string& path) {
    return trap({.routine = "xExistFolder", .module = kModule}, false, [&] {
        if (path.empty()) return false;
        PathAt at(path);
        struct stat st;
        return at.ok() && ::fstatat(at.dirfd(), at.name(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    });
}

std::string validateNewName(std::string_view name) {
    if (name.empty()) return refusedName("empty name");
    if (isDotOrDotDot(name)) return refusedName("\".\" and \"..\" are no names");
    if (name.find('/') != std::string_view::npos) return refusedName("a name must not hold \"/\"");
    if (name.find('\0') != std::string_view::npos) return refusedName("a name must not hold NUL");
    return {};
}

std::string moveEntry(const std::string& source, const std::string& destination) {
    return trap({.routine = "xMoveFile_W", .module = kModule}, std::string(), [&]() -> std::string {
        if (source.find('\0') != std::string::npos || destination.find('\0') != std::string::npos)
            return refusedName("a path must not hold NUL");
        size_t slash = destination.rfind('/');
        std::string_view last =
            std::string_view(destination).substr(slash == std::string::npos ? 0 : slash + 1);
        if (std::string refused = validateNewName(last); !refused.empty()) return refused;
        if (source.empty()) return systemErrorText(true, ENOENT);

        PathAt from(source);
        if (!from.ok()) return systemErrorText(true, from.error());
        PathAt to(destination);
        if (!to.ok()) return systemErrorText(true, to.error());

        int err = renameNoReplaceAt(from.dirfd(), from.name(), to.dirfd(), to.name());
        if (err == EXDEV) err = moveAcrossFileSystems(from.dirfd(), from.name(), to.dirfd(), to.name());
        return err == 0 ? std::string() : systemErrorText(true, err);
    });
}

int deleteFileAt(int dirfd, const char* name, bool force, const std::string& path, std::string& errorText) {
    errorText.clear();
    WidenableFolder holder(dirfd);
    RemoveResult r = removeEntry(holder, name, 0, force);
    holder.restore();
    if (r.finalErr == 0) return 1;
    errorText = fileFailureText(r, path);
    return 0;
}

int deleteFile(const std::string& path, bool force, std::string& errorText) {
    errorText.clear();
    return trap({.routine = "xDeleteFile_W", .module = kModule}, 0, [&] {
        PathAt at(path);
        if (!at.ok()) {
            if (at.error() == ENOENT) return 1; // the folder is gone, so is the file
            errorText = fileText(at.error(), path);
            return 0;
        }
        return deleteFileAt(at.dirfd(), at.name(), force, path, errorText);
    });
}

TreeDeletion deleteFolderTreeAt(int holderFd, const std::string& name, const std::string& shownPath,
                                std::string& errorText, const DeletionProgress& progress,
                                const MountPointCheck& alsoMountPoint, const EntryIdentity* checked) {
    errorText.clear();
    return trap({.routine = "deleteFolderTreeAt", .module = kModule}, TreeDeletion::Stayed, [&] {
        if (!validateNewName(name).empty()) { // "/", "x/." and "x/.." name no folder we could remove
            errorText = folderText(EINVAL, shownPath);
            return TreeDeletion::Stayed;
        }
        struct statx sx;
        if (::statx(holderFd, name.c_str(), kNoFollow, kFolderFacts, &sx) != 0) {
            errorText = folderText(errno, shownPath);
            return TreeDeletion::Stayed;
        }
        if (checked && !isSameEntry(*checked, identityOf(sx))) {
            errorText = folderText(ESTALE, shownPath); // not the entry the caller checked
            return TreeDeletion::Stayed;
        }
        if (S_ISLNK(sx.stx_mode)) { // the link goes, what it points to stays
            WidenableFolder holder(holderFd);
            RemoveResult r = removeEntry(holder, name.c_str(), 0, true);
            holder.restore();
            if (r.finalErr == 0) return TreeDeletion::Removed;
            errorText = folderText(r.finalErr, shownPath);
            return TreeDeletion::Stayed;
        }
        if (!S_ISDIR(sx.stx_mode)) {
            errorText = folderText(ENOTDIR, shownPath);
            return TreeDeletion::Stayed;
        }
        // The walk stays on the file system of the folder's parent; a folder on another one is a
        // mount point even where the kernel does not mark mount roots.
        struct stat holderStat;
        if (::fstat(holderFd, &holderStat) != 0) {
            errorText = folderText(errno, shownPath);
            return TreeDeletion::Stayed;
        }
        TreeWalk walk(holderFd, holderStat.st_dev, progress, alsoMountPoint, errorText);
        return walk.run(name, shownPath, sx);
    });
}

TreeDeletion deleteFolderTree(const std::string& path, std::string& errorText,
                              const MountPointCheck& alsoMountPoint, const DeletionProgress& progress) {
    errorText.clear();
    PathAt at(path);
    if (!at.ok()) {
        errorText = folderText(at.error(), path);
        return TreeDeletion::Stayed;
    }
    return deleteFolderTreeAt(at.dirfd(), at.nameText(), path, errorText, progress, alsoMountPoint);
}

TreeDeletion deleteFolderForGood(const std::string& path, std::string& errorText,
                                 const DeletionProgress& progress) {
    TreeDeletion result = deleteFolderTree(path, errorText, {}, progress);
    // Gone in the end (removed by someone else meanwhile): that is what was asked for. An entry of
    // another kind that stayed is no success.
    if (result == TreeDeletion::Stayed && isGone(path)) {
        errorText.clear();
        result = TreeDeletion::Removed;
    }
    return result;
}

int deleteFolderRecursive(const std::string& path, std::string& errorText, bool reserved) {
    (void)reserved;
    errorText.clear();
    return trap({.routine = "xDeleteFolderR_W", .module = kModule}, 0,
                [&] { return deleteFolderTree(path, errorText) == TreeDeletion::Removed ? 1 : 0; });
}

int deleteFolder(const std::string& path, std::string& errorText, bool reserved) {
    (void)reserved;
    errorText.clear();
    return trap({.routine = "xDeleteFolder_W", .module = kModule}, 0,
                [&] { return deleteFolderForGood(path, errorText, {}) == TreeDeletion::Removed ? 1 : 0; });
}

int removeEmptyFolder(const std::string& path) {
    return trap({.routine = "RemoveDirectoryForce_W", .module = kModule}, 0, [&] {
        PathAt at(path);
        if (!at.ok() || isDotOrDotDot(at.nameText())) return 0;
        WidenableFolder holder(at.dirfd());
        RemoveResult r = removeEntry(holder, at.name(), AT_REMOVEDIR, true);
        holder.restore();
        return r.finalErr == 0 ? 1 : 0;
    });
}

std::int64_t entrySize(const EntryInfo& entry) {
    return entry.size;
}

std::string extensionOf(std::string_view fileName) {
    size_t slash = fileName.rfind('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot + 1));
}

std::string mountPointOf(const std::string& path, const MountTable& mounts) {
    const MountEntry* m = mounts.holding(path);
    return m ? m->mountPoint : std::string();
}

std::string mountPointOf(const std::string& path) {
    return trap({.routine = "xGetDrive", .module = kModule}, std::string(), [&] {
        if (path.empty() || path[0] != '/') return std::string();
        return mountPointOf(path, MountTable::current());
    });
}

std::string addTrailingSlash(std::string& path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string withTrailingSlash(const std::string& path) {
    if (path.empty()) return path;
    std::string p = path;
    return addTrailingSlash(p);
}

std::string stripTrailingSlash(std::string_view path) {
    return std::string(withoutSlashes(path));
}

std::string_view lastPathComponent(std::string_view path) {
    path = withoutSlashes(path);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string parentPath(std::string_view path) {
    path = withoutSlashes(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
    if (folder.empty()) return false;
    folder = withoutSlashes(folder);
    path = withoutSlashes(path);
    if (folder == "/") return path.starts_with('/');
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string quoteUnlessQuoted(std::string_view text) {
    if (text.find('"') != std::string_view::npos) return std::string(text);
    return "\"" + std::string(text) + "\"";
}

std::string textBeforeNul(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

bool runsInDevelopmentEnvironment() {
    return false;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    std::string out(withoutSlashes(folder));
    appendToPath(out, name);
    return out;
}

void appendToPath(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
}
