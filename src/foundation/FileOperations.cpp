#include "foundation/FileOperations.h"

#include "foundation/CrossDeviceMove.h"
#include "foundation/MountTable.h"
#include "foundation/PathAt.h"
#include "foundation/Trap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {

// Module name under which unexpected faults of these services are reported.
constexpr std::string_view kModule = "z_Filesystem";

constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// The shape a file that stayed has in an error text.
std::string fileText(int err, const std::string& path) {
    return GetAPIErrorText(true, err) + " (" + path + ")";
}
// The shape a folder that stayed has in the running text of a tree deletion.
std::string folderText(int err, const std::string& path) {
    return GetAPIErrorText(true, err) + "(" + path + ") ";
}

std::string refusedName(const char* reason) {
    return GetAPIErrorText(true, EINVAL) + " (" + reason + ")";
}

bool isPermissionError(int err) {
    return err == EACCES || err == EPERM;
}
bool isDotName(std::string_view n) {
    return n == "." || n == "..";
}

// A folder descriptor that the force retry may give owner write permission, and that gets its old
// mode back on restore().
class WidenableFolder {
public:
    explicit WidenableFolder(int fd) : m_fd(fd) {}
    ~WidenableFolder() = default;
    int fd() const { return m_fd; }
    bool widened() const { return m_widened; }
    // 0 when widened now, kNotOwned when the folder is not ours (nothing changed), else errno.
    static constexpr int kNotOwned = -1;
    int widen() {
        struct stat st;
        if (::fstat(m_fd, &st) != 0) return errno;
        if (st.st_uid != ::geteuid()) return kNotOwned;
        m_oldMode = st.st_mode & 07777;
        if (changeModeOfFd(m_fd, m_oldMode | S_IWUSR | S_IXUSR) != 0) return errno;
        m_widened = true;
        return 0;
    }
    void restore() {
        if (m_widened) changeModeOfFd(m_fd, m_oldMode);
        m_widened = false;
    }

private:
    int m_fd;
    bool m_widened = false;
    unsigned m_oldMode = 0;
};

struct RemoveResult {
    int firstErr = 0;   // errno of the first try (0: gone at once)
    int finalErr = 0;   // errno of the last try (0: gone)
    int setModeErr = 0; // errno of widening the folder for the retry
};

// unlinkat with the force retry. A missing entry counts as removed.
RemoveResult removeEntry(WidenableFolder& holder, const char* name, int flags, bool force) {
    RemoveResult r;
    if (::unlinkat(holder.fd(), name, flags) == 0 || errno == ENOENT) return r;
    r.firstErr = r.finalErr = errno;
    if (!force || !isPermissionError(r.firstErr) || holder.widened()) return r;
    int w = holder.widen();
    if (w == WidenableFolder::kNotOwned) return r;
    if (w != 0) {
        r.setModeErr = w;
        return r;
    }
    r.finalErr = (::unlinkat(holder.fd(), name, flags) == 0 || errno == ENOENT) ? 0 : errno;
    return r;
}

std::string fileFailureText(const RemoveResult& r, const std::string& path) {
    if (r.setModeErr) return fileText(r.firstErr, path) + " SetFA: " + GetAPIErrorText(true, r.setModeErr);
    return fileText(r.finalErr, path);
}

struct TreeWalk {
    dev_t startDev;
    const MountPointCheck& alsoMountPoint;
    std::string& text;
};

bool removeFolderAt(WidenableFolder& holder, const char* name, const std::string& path,
                    const struct statx& sx, TreeWalk& walk);

// Deletes everything inside the folder open as fd (taken over and closed). Texts for what stayed
// go to walk.text. True when the folder is empty now.
bool emptyFolder(int fd, const std::string& path, TreeWalk& walk) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int err = errno;
        ::close(fd);
        walk.text += folderText(err, path);
        return false;
    }
    WidenableFolder self(::dirfd(dir));
    bool allGone = true;
    for (;;) {
        errno = 0;
        const dirent* de = ::readdir(dir);
        if (!de) {
            if (errno != 0) {
                walk.text += folderText(errno, path);
                allGone = false;
            }
            break;
        }
        const char* name = de->d_name;
        if (isDotName(name)) continue;
        const std::string child = joinPath(path, name);

        struct statx sx {};
        bool isFolder = false;
        if (de->d_type == DT_DIR || de->d_type == DT_UNKNOWN) {
            if (::statx(self.fd(), name, kNoFollow, STATX_TYPE | STATX_MODE | STATX_UID, &sx) != 0) {
                if (errno == ENOENT) continue;
                walk.text += fileText(errno, child) + " ";
                allGone = false;
                continue;
            }
            isFolder = S_ISDIR(sx.stx_mode);
        }
        if (isFolder) {
            if (!removeFolderAt(self, name, child, sx, walk)) allGone = false;
            continue;
        }
        // Files, symbolic links (the link itself), FIFOs, sockets, devices.
        RemoveResult r = removeEntry(self, name, 0, true);
        if (r.finalErr != 0) {
            walk.text += fileFailureText(r, child) + " ";
            allGone = false;
        }
    }
    if (!allGone) self.restore(); // the folder stays: it keeps its mode
    ::closedir(dir);
    return allGone;
}

// Removes the folder `name` of holder, described by sx, with all it holds. True when it is gone.
bool removeFolderAt(WidenableFolder& holder, const char* name, const std::string& path,
                    const struct statx& sx, TreeWalk& walk) {
    const bool mountRoot =
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    const dev_t dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    if (mountRoot || dev != walk.startDev || (walk.alsoMountPoint && walk.alsoMountPoint(path))) {
        walk.text += folderText(EBUSY, path); // another file system: never emptied
        return false;
    }
    constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(holder.fd(), name, openFlags);
    int openErr = fd < 0 ? errno : 0;
    bool openedUp = false;
    if (fd < 0 && isPermissionError(openErr) && sx.stx_uid == ::geteuid()) {
        // Our own folder that we may not list: open it up, it is meant to go.
        if (::fchmodat(holder.fd(), name, (sx.stx_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
            openedUp = true;
            fd = ::openat(holder.fd(), name, openFlags);
            openErr = fd < 0 ? errno : 0;
        }
    }
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != walk.startDev) { // swapped for a mount meanwhile
            ::close(fd);
            walk.text += folderText(EBUSY, path);
            return false;
        }
        emptyFolder(fd, path, walk);
    } else if (openErr == ENOENT) {
        return true;
    }
    RemoveResult r = removeEntry(holder, name, AT_REMOVEDIR, true);
    if (r.finalErr == 0) return true;
    walk.text += folderText(fd < 0 ? openErr : r.finalErr, path);
    if (openedUp) ::fchmodat(holder.fd(), name, sx.stx_mode & 07777, AT_SYMLINK_NOFOLLOW); // it stays
    return false;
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

bool xExistFile(const std::string& path) {
    return trap({.routine = "xExistFile", .module = kModule}, false, [&] {
        PathAt at(path);
        struct stat st;
        return at.ok() && ::fstatat(at.dirfd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    });
}

bool xExistFolder(const std::string& path) {
    return trap({.routine = "xExistFolder", .module = kModule}, false, [&] {
        if (path.empty()) return false;
        PathAt at(path);
        struct stat st;
        return at.ok() && ::fstatat(at.dirfd(), at.name(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    });
}

bool xExistFolder_W(const std::string& path) {
    return xExistFolder(path);
}

std::string validateNewName(std::string_view name) {
    if (name.empty()) return refusedName("empty name");
    if (isDotName(name)) return refusedName("\".\" and \"..\" are no names");
    if (name.find('/') != std::string_view::npos) return refusedName("a name must not hold \"/\"");
    if (name.find('\0') != std::string_view::npos) return refusedName("a name must not hold NUL");
    return {};
}

std::string xMoveFile_W(const std::string& source, const std::string& destination) {
    return trap({.routine = "xMoveFile_W", .module = kModule}, std::string(), [&]() -> std::string {
        if (source.find('\0') != std::string::npos || destination.find('\0') != std::string::npos)
            return refusedName("a path must not hold NUL");
        size_t slash = destination.rfind('/');
        std::string_view last =
            std::string_view(destination).substr(slash == std::string::npos ? 0 : slash + 1);
        if (std::string refused = validateNewName(last); !refused.empty()) return refused;
        if (source.empty()) return GetAPIErrorText(true, ENOENT);

        PathAt from(source);
        if (!from.ok()) return GetAPIErrorText(true, from.error());
        PathAt to(destination);
        if (!to.ok()) return GetAPIErrorText(true, to.error());

        int err = renameNoReplaceAt(from.dirfd(), from.name(), to.dirfd(), to.name());
        if (err == EXDEV) err = moveAcrossFileSystems(from.dirfd(), from.name(), to.dirfd(), to.name());
        return err == 0 ? std::string() : GetAPIErrorText(true, err);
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

int xDeleteFile_W(const std::string& path, bool force, std::string& errorText) {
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

int deleteFolderTreeAt(int holderFd, const char* name, const std::string& path, std::string& errorText,
                       const MountPointCheck& alsoMountPoint) {
    errorText.clear();
    if (isDotName(name)) { // "/", "x/." and "x/.." name no folder we could remove
        errorText = folderText(EINVAL, path);
        return 0;
    }
    struct statx sx;
    if (::statx(holderFd, name, kNoFollow, STATX_TYPE | STATX_MODE | STATX_UID, &sx) != 0) {
        errorText = folderText(errno, path);
        return 0;
    }
    WidenableFolder holder(holderFd);
    if (S_ISLNK(sx.stx_mode)) { // the link goes, what it points to stays
        RemoveResult r = removeEntry(holder, name, 0, true);
        holder.restore();
        if (r.finalErr == 0) return 1;
        errorText = folderText(r.finalErr, path);
        return 0;
    }
    if (!S_ISDIR(sx.stx_mode)) {
        errorText = folderText(ENOTDIR, path);
        return 0;
    }
    // The walk stays on the file system of the folder's parent; a folder on another one is a mount
    // point even where the kernel does not mark mount roots.
    struct stat holderStat;
    if (::fstat(holderFd, &holderStat) != 0) {
        errorText = folderText(errno, path);
        return 0;
    }
    TreeWalk walk{holderStat.st_dev, alsoMountPoint, errorText};
    bool gone = removeFolderAt(holder, name, path, sx, walk);
    holder.restore();
    return gone ? 1 : 0;
}

int deleteFolderTree(const std::string& path, std::string& errorText, const MountPointCheck& alsoMountPoint) {
    errorText.clear();
    PathAt at(path);
    if (!at.ok()) {
        errorText = folderText(at.error(), path);
        return 0;
    }
    return deleteFolderTreeAt(at.dirfd(), at.name(), path, errorText, alsoMountPoint);
}

int xDeleteFolderR_W(const std::string& path, std::string& errorText, bool reserved) {
    (void)reserved;
    errorText.clear();
    return trap({.routine = "xDeleteFolderR_W", .module = kModule}, 0,
                [&] { return deleteFolderTree(path, errorText, {}); });
}

int xDeleteFolder_W(const std::string& path, std::string& errorText, bool reserved) {
    errorText.clear();
    return trap({.routine = "xDeleteFolder_W", .module = kModule}, 0, [&] {
        int result = xDeleteFolderR_W(path, errorText, reserved);
        if (result == 0) {
            // Gone in the end (removed by someone else meanwhile): that is what was asked for. An
            // entry of another kind that stayed is no success.
            PathAt at(path);
            struct stat st;
            if (at.ok() && ::fstatat(at.dirfd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT) {
                errorText.clear();
                result = 1;
            }
        }
        return result;
    });
}

int RemoveDirectoryForce_W(const std::string& path) {
    return trap({.routine = "RemoveDirectoryForce_W", .module = kModule}, 0, [&] {
        PathAt at(path);
        if (!at.ok() || isDotName(at.nameText())) return 0;
        WidenableFolder holder(at.dirfd());
        RemoveResult r = removeEntry(holder, at.name(), AT_REMOVEDIR, true);
        holder.restore();
        return r.finalErr == 0 ? 1 : 0;
    });
}

std::int64_t xGetFileSizeByWFD_W(const EntryInfo& entry) {
    return entry.size;
}

std::string xGetExtension(std::string_view fileName) {
    size_t slash = fileName.rfind('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot + 1));
}

std::string xGetDrive(const std::string& path, const MountTable& mounts) {
    const MountEntry* m = mounts.holding(path);
    return m ? m->mountPoint : std::string();
}

std::string xGetDrive(const std::string& path) {
    return trap({.routine = "xGetDrive", .module = kModule}, std::string(), [&] {
        if (path.empty() || path[0] != '/') return std::string();
        return xGetDrive(path, MountTable::current());
    });
}

std::string xAddBackslash(std::string& path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string xAddBackslashNotEmpty(const std::string& path) {
    if (path.empty()) return path;
    std::string p = path;
    return xAddBackslash(p);
}

std::string xRemoveBackslash(const std::string& path) {
    if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
    return path;
}

std::string QuotePath(std::string_view text) {
    if (text.find('"') != std::string_view::npos) return std::string(text);
    return "\"" + std::string(text) + "\"";
}

std::string StrFromPtrW(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

bool InIDE() {
    return false;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    std::string out(folder);
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}
