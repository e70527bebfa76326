#include "foundation/desktop/Trash.h"

#include "foundation/desktop/CheckedPath.h"
#include "foundation/desktop/Drives.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/AtomicFileWriter.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
#include "foundation/files/FolderNames.h"
#include "foundation/files/FolderStack.h"
#include "foundation/files/MountTable.h"
#include "foundation/files/PathAt.h"
#include "foundation/files/UniqueFd.h"
#include "foundation/files/XdgFolders.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/TextLines.h"
#include "foundation/text/Utf8Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kModule = "z_Filesystem";
constexpr std::string_view kInfoSuffix = ".trashinfo";
// How many names "NAME", "NAME.2", ... are tried before the trash counts as full of clashes.
constexpr int kMaxNameTries = 10000;

constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Makes the folder `name` of dirfd (mode 0700) unless it is there. 0 when a folder, never a
// symbolic link, stands there now; else the errno.
int ensureFolderAt(int dirfd, const char* name) {
    if (::mkdirat(dirfd, name, 0700) != 0 && errno != EEXIST) return errno;
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The device of the nearest existing folder on the way to path (path itself when it exists).
bool deviceOfNearest(std::string path, dev_t& dev) {
    while (!path.empty()) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            dev = st.st_dev;
            return true;
        }
        size_t slash = path.rfind('/');
        if (slash == std::string::npos) return false;
        path.resize(slash == 0 ? 1 : slash);
        if (path == "/") {
            if (::stat("/", &st) != 0) return false;
            dev = st.st_dev;
            return true;
        }
    }
    return false;
}

// The absolute path of an open folder, as the kernel knows it.
std::string pathOfFd(int fd) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() >= (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// A trash ready for one item: files/ and info/ open.
struct TrashPlace {
    std::string folder;
    std::string topdir; // "" for the home trash: records then hold absolute paths
    UniqueFd files;
    UniqueFd info;
};

// Opens files/ and info/ of the trash folder open as trashFd, making them when missing.
int openTrashParts(int trashFd, TrashPlace& place) {
    for (const char* part : {"files", "info"})
        if (int err = ensureFolderAt(trashFd, part)) return err;
    place.files = UniqueFd(::openat(trashFd, "files", kFolderOpen));
    if (!place.files.ok()) return errno;
    place.info = UniqueFd(::openat(trashFd, "info", kFolderOpen));
    if (!place.info.ok()) return errno;
    return 0;
}

// A folder of the top-directory trash is ours to use: a real folder (no symbolic link) that
// belongs to us.
int checkOwnFolder(int dirfd, const char* name) {
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_uid != ::geteuid()) return EACCES;
    return 0;
}

// $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder (not a link) and the user folder can
// be had; else $topdir/.Trash-$uid. 0, or the errno of the last way tried; where names the folder.
int openTopdirTrash(const std::string& topdir, TrashPlace& place, std::string& where) {
    UniqueFd top(::open(topdir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    where = topdir;
    if (!top.ok()) return errno;
    const std::string uid = std::to_string(::geteuid());

    struct stat shared;
    if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        UniqueFd dot(::openat(top.get(), ".Trash", kFolderOpen));
        if (dot.ok() && ensureFolderAt(dot.get(), uid.c_str()) == 0 &&
            checkOwnFolder(dot.get(), uid.c_str()) == 0) {
            UniqueFd mine(::openat(dot.get(), uid.c_str(), kFolderOpen));
            TrashPlace candidate;
            if (mine.ok() && openTrashParts(mine.get(), candidate) == 0) {
                place = std::move(candidate);
                place.folder = joinPath(joinPath(topdir, ".Trash"), uid);
                place.topdir = topdir;
                return 0;
            }
        }
    }

    const std::string own = ".Trash-" + uid;
    where = joinPath(topdir, own);
    if (::mkdirat(top.get(), own.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (int err = checkOwnFolder(top.get(), own.c_str())) return err;
    UniqueFd mine(::openat(top.get(), own.c_str(), kFolderOpen));
    if (!mine.ok()) return errno;
    if (int err = openTrashParts(mine.get(), place)) return err;
    place.folder = where;
    place.topdir = topdir;
    return 0;
}

int openHomeTrash(const std::string& home, TrashPlace& place) {
    if (int err = makeFolderPath(home)) return err;
    UniqueFd trash(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash.ok()) return errno;
    if (int err = openTrashParts(trash.get(), place)) return err;
    place.folder = home;
    return 0;
}

// The name tried at attempt n (1: the item's own name), short enough that its record name fits.
std::string candidateName(const std::string& base, int attempt) {
    std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    std::string name = base;
    const size_t room = NAME_MAX - kInfoSuffix.size() - suffix.size();
    if (name.size() > room) {
        name.resize(room);
        // Never cut a UTF-8 sequence in two.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80)) name.pop_back();
    }
    return name + suffix;
}

// Disk space of a folder tree in bytes, as "du -B1" counts it: blocks of every entry, a file with
// several links once; nothing on another file system, no link followed. The walk keeps its own
// stack, so depth does not matter. -1 when progress asked to stop or the walk lost its way back.
std::int64_t diskUsage(int dirfd, const char* name, dev_t dev, const DeletionProgress& progress,
                       const std::string& shownPath) {
    std::set<std::pair<dev_t, ino_t>> seen;
    auto blocks = [](const struct stat& st) { return static_cast<std::int64_t>(st.st_blocks) * 512; };
    FolderStack stack;
    auto enter = [&](int at, const char* folder, const struct stat& st) {
        const int fd = ::openat(at, folder, kFolderOpen);
        if (fd >= 0) stack.push(fd, folder, st.st_dev, st.st_ino); // what cannot be listed counts alone
    };
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != dev) return 0;
    std::int64_t total = blocks(st);
    if (!S_ISDIR(st.st_mode)) return total;
    enter(dirfd, name, st);
    std::int64_t counted = 0;
    while (!stack.empty()) {
        unsigned char type = DT_UNKNOWN;
        const char* entry = stack.next(type);
        if (!entry) {
            if (stack.pop() != 0) return -1;
            continue;
        }
        if (::fstatat(stack.fd(), entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev) {
            if (S_ISDIR(st.st_mode)) {
                total += blocks(st);
                enter(stack.fd(), entry, st);
            } else if (st.st_nlink <= 1 || seen.insert({st.st_dev, st.st_ino}).second) {
                total += blocks(st);
            }
        }
        if (progress.step) progress.step(++counted, shownPath);
        if (progress.stopWanted && progress.stopWanted()) return -1;
    }
    return total;
}

// Adds the line of a folder just trashed to the cache of folder sizes and drops the lines of
// folders no longer in the trash. The cache is only a help: a failure or a stop leaves it as it was.
void updateDirectorySizes(const TrashPlace& place, const std::string& name, std::time_t recordTime,
                          const DeletionProgress& progress, const std::string& shownPath) {
    struct stat st;
    if (::fstat(place.files.get(), &st) != 0) return;
    const std::int64_t size = diskUsage(place.files.get(), name.c_str(), st.st_dev, progress, shownPath);
    if (size < 0) return;

    const std::string cachePath = joinPath(place.folder, "directorysizes");
    std::string old;
    std::string kept;
    if (readRegularFile(cachePath, old) == 0) {
        for (std::string_view line : TextLines(old)) {
            size_t a = line.find(' ');
            size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
            if (b == std::string_view::npos) continue;
            const std::string entry = percentDecode(line.substr(b + 1));
            struct stat es;
            if (entry.empty() || entry == name ||
                ::fstatat(place.files.get(), entry.c_str(), &es, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            kept.append(line);
            kept += '\n';
        }
    }
    AtomicFileWriter writer(cachePath);
    if (!writer.open()) return;
    writer.write(kept);
    writer.write(std::to_string(size) + " " + std::to_string(static_cast<long long>(recordTime)) + " " +
                 percentEncodePath(name) + "\n");
    writer.commit();
}

TrashResult itemFailure(int err, const std::string& path) {
    TrashResult r;
    r.error = err;
    r.errorText = systemErrorText(true, err) + " (" + path + ")";
    return r;
}

TrashResult trashFailure(int err, const std::string& path, const std::string& where) {
    TrashResult r;
    r.error = err;
    r.errorText = TL(4208, "Der Papierkorb kann nicht benutzt werden, '%1' bleibt, wo es ist: %2",
                     {path, systemErrorText(true, err) + (where.empty() ? "" : " (" + where + ")")});
    return r;
}

TrashResult swappedFailure(const std::string& path) {
    TrashResult r;
    r.error = ESTALE;
    r.errorText = swappedEntryRefusal(path);
    return r;
}

// Moves the entry itemName of the open folder dirfd, whose absolute path is original, to its
// trash; path names it in texts. checked: the entry as the caller checked it (nullptr: as met
// here); only that entry may go.
TrashResult trashItemAt(int dirfd, const std::string& itemName, const std::string& original,
                        const std::string& path, const TrashSetup& setup, const EntryIdentity* checked) {
    if (itemName.empty() || isDotOrDotDot(itemName) || original.empty() || original[0] != '/')
        return itemFailure(EINVAL, path);
    struct stat item, holder;
    EntryIdentity itemIdentity;
    if (int err = lookAtEntry(dirfd, itemName.c_str(), item, itemIdentity)) return itemFailure(err, path);
    if (::fstat(dirfd, &holder) != 0) return itemFailure(errno, path);
    if (checked && !isSameEntry(*checked, itemIdentity)) return swappedFailure(path);

    TrashPlace place;
    const std::string home = homeTrashFolder(setup.env);
    dev_t homeDev = 0;
    if (!home.empty() && deviceOfNearest(home, homeDev) && homeDev == holder.st_dev) {
        if (int err = openHomeTrash(home, place)) return trashFailure(err, path, home);
    } else {
        MountTable mounts = setup.mounts ? setup.mounts() : MountTable::current();
        const MountEntry* mount = mounts.holding(original);
        if (!mount) return trashFailure(ENOENT, path, "/proc/self/mountinfo");
        if (isNetworkFsType(mount->fsType)) return trashFailure(EOPNOTSUPP, path, mount->mountPoint);
        std::string where;
        if (int err = openTopdirTrash(mount->mountPoint, place, where)) return trashFailure(err, path, where);
    }

    std::string recordPath = original;
    if (!place.topdir.empty()) {
        recordPath = place.topdir == "/" ? original.substr(1) : original.substr(place.topdir.size() + 1);
    }
    const std::time_t now = setup.now ? setup.now() : std::time(nullptr);
    const std::string deletionDate = trashDeletionDate(now);
    if (deletionDate.empty()) return trashFailure(EOVERFLOW, path, "");
    const std::string record =
        "[Trash Info]\nPath=" + percentEncodePath(recordPath) + "\nDeletionDate=" + deletionDate + "\n";

    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string name = candidateName(itemName, attempt);
        const std::string infoName = name + std::string(kInfoSuffix);
        UniqueFd info(::openat(place.info.get(), infoName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.ok()) {
            if (errno == EEXIST) continue;
            return trashFailure(errno, path, joinPath(joinPath(place.folder, "info"), infoName));
        }
        auto dropRecord = [&] {
            info.reset();
            ::unlinkat(place.info.get(), infoName.c_str(), 0);
        };
        int writeErr = writeAll(info.get(), record);
        if (writeErr == 0 && ::fsync(info.get()) != 0) writeErr = errno;
        if (writeErr != 0) {
            dropRecord();
            return trashFailure(writeErr, path, joinPath(joinPath(place.folder, "info"), infoName));
        }
        struct stat infoStat;
        std::time_t recordTime = ::fstat(info.get(), &infoStat) == 0 ? infoStat.st_mtime : now;
        info.reset();

        int err = renameNoReplaceAt(dirfd, itemName.c_str(), place.files.get(), name.c_str());
        if (err == EEXIST || err == ENOTEMPTY) { // a leftover in files/ without its record
            dropRecord();
            continue;
        }
        if (err != 0) {
            dropRecord();
            return trashFailure(err, path, place.folder);
        }
        // The move went by name: an entry swapped in since the look above (a link, another
        // folder) went instead. It goes back, and nothing was trashed.
        struct stat moved;
        EntryIdentity movedIdentity;
        if (lookAtEntry(place.files.get(), name.c_str(), moved, movedIdentity) != 0 ||
            !isSameEntry(itemIdentity, movedIdentity)) {
            if (renameNoReplaceAt(place.files.get(), name.c_str(), dirfd, itemName.c_str()) == 0) {
                dropRecord();
                return swappedFailure(path);
            }
            // Its name was taken again meanwhile: it stays in the trash with its record, where it
            // can be restored from.
            TrashResult r = swappedFailure(path);
            r.errorText = TL(4480,
                             "An Stelle von '%1' ging ein anderer Eintrag in den Papierkorb und konnte nicht "
                             "zurück; er liegt dort als '%2'.",
                             {path, joinPath(joinPath(place.folder, "files"), name)});
            return r;
        }
        if (place.topdir.empty() && S_ISDIR(item.st_mode))
            updateDirectorySizes(place, name, recordTime, setup.progress, path);
        TrashResult r;
        r.trashFolder = place.folder;
        r.trashName = name;
        return r;
    }
    return trashFailure(EEXIST, path, place.folder);
}

TrashResult trashItem(const std::string& path, const TrashSetup& setup) {
    PathAt at(path);
    if (!at.ok()) return itemFailure(at.error(), path);
    const std::string folder = pathOfFd(at.dirfd());
    if (folder.empty() || folder[0] != '/') return itemFailure(errno ? errno : ENOENT, path);
    return trashItemAt(at.dirfd(), at.nameText(), joinPath(folder, at.nameText()), path, setup, nullptr);
}

} // namespace

TrashResult moveToTrash(const std::string& path) {
    return moveToTrash(path, TrashSetup{});
}

TrashResult moveToTrash(const std::string& path, const TrashSetup& setup) {
    return trap({.routine = "moveToTrash", .module = kModule}, itemFailure(EIO, path),
                [&] { return trashItem(path, setup); });
}

TrashResult moveToTrashAt(int dirfd, const std::string& name, const std::string& realPath,
                          const std::string& shownPath, const TrashSetup& setup,
                          const EntryIdentity* checked) {
    return trap({.routine = "moveToTrash", .module = kModule}, itemFailure(EIO, shownPath),
                [&] { return trashItemAt(dirfd, name, realPath, shownPath, setup, checked); });
}

std::string homeTrashFolder(const EnvLookup& env) {
    const std::string data = xdgDataHome(env);
    return data.empty() ? std::string() : joinPath(data, "Trash");
}

std::string percentEncodePath(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigitValue(text[i + 1]), lo = hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string trashDeletionDate(std::time_t when) {
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr) return {};
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year < 0 || year > 9999) return {};
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02d", year,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(buffer, static_cast<size_t>(n));
}
