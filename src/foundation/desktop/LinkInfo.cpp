/*
 * Tells where a folder link leads and how many hard links an entry has, opening each path through
 * PathAt as a folder descriptor plus a name. folderLinkTarget runs inside trap, so an exception is
 * reported under module "z_Filesystem" and gives "". For a mount point it returns the mount's
 * source from the mount table, otherwise the symbolic link's text. The path overload of
 * hardlinkCount uses statx on the entry itself and passes the inode and link count to the
 * EntryInfo overload, which also builds the identity text.
 */
#include "foundation/desktop/LinkInfo.h"

#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/MountTable.h"
#include "foundation/files/PathAt.h"
#include "foundation/settings/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef STATX_ATTR_MOUNT_ROOT
// Fallback for system headers that lack the flag; the statx attribute mask tells at run time
// whether the kernel reports it.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {

// Module name under which unexpected faults of these services are reported.
constexpr std::string_view kModule = "z_Filesystem";

std::string readLinkText(const PathAt& at, std::string& errorText) {
    // readlinkat does not end the text with a NUL and cuts it silently. For example, a 300-byte
    // target fills all 256 bytes, so the buffer grows to 512 and the second read returns 300.
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlinkat(at.dirfd(), at.name(), buffer.data(), buffer.size());
        if (n < 0) {
            errorText = systemErrorText(true, errno) + " (readlink)";
            return {};
        }
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2); // may have been cut: try again with more room
    }
}

std::string mountSource(const std::string& path, const PathAt& at, std::string& errorText) {
    bool ok = false;
    // The mount table is read fresh on every call.
    MountTable mounts = MountTable::current(&ok);
    if (!ok) {
        errorText = systemErrorText(true, errno) + " (mountinfo)";
        return {};
    }
    const MountEntry* m = nullptr;
    struct statx sx;
    // AT_SYMLINK_NOFOLLOW looks at the entry itself, and AT_NO_AUTOMOUNT keeps the lookup from
    // triggering an automount.
    if (::statx(at.dirfd(), at.name(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) == 0) {
        // The check only applies when the kernel reports the mount-root attribute; a path it then
        // names as no mount root fails with EINVAL.
        if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
            !(sx.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
            errorText = systemErrorText(true, EINVAL) + " (mountinfo)"; // no mount point: no source
            return {};
        }
        // The mount id names the mount even where the path text does not match the table.
        if (sx.stx_mask & STATX_MNT_ID) m = mounts.byId(static_cast<int>(sx.stx_mnt_id));
    }
    // When statx fails, gives no mount id, or the id is not in the table, the path text is matched
    // against the mount points instead.
    if (!m) m = mounts.atMountPoint(path);
    if (!m) {
        errorText = systemErrorText(true, ENOENT) + " (mountinfo)";
        return {};
    }
    return m->source;
}

} // namespace

std::string folderLinkTarget(const std::string& path, EntryKind kind, std::string& errorText) {
    errorText.clear();
    return trap({.routine = "xGetJunctionPath", .module = kModule}, std::string(), [&] {
        PathAt at(path);
        if (!at.ok()) {
            errorText = systemErrorText(true, at.error()) +
                        (kind == EntryKind::MountPoint ? " (mountinfo)" : " (readlink)");
            return std::string();
        }
        return kind == EntryKind::MountPoint ? mountSource(path, at, errorText) : readLinkText(at, errorText);
    });
}

std::string hardlinkIdentity(std::uint64_t ino) {
    // The 64-bit inode is split into halves, each printed as a signed 32-bit number, low half
    // first. For example, ino 5 gives "5-0" and ino 0x1FFFFFFFF gives "-1-1".
    auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(ino & 0xFFFFFFFFu));
    auto high = static_cast<std::int32_t>(static_cast<std::uint32_t>(ino >> 32));
    return std::to_string(low) + "-" + std::to_string(high);
}

int hardlinkCount(const EntryInfo& entry, std::string* identity) {
    if (identity) *identity = hardlinkIdentity(entry.ino);
    // A single link gives 0, so only entries with several names count; nlink 3 gives 3.
    return entry.nlink == 1 ? 0 : static_cast<int>(entry.nlink);
}

int hardlinkCount(const std::string& path, std::string* identity, std::string& errorText) {
    errorText.clear();
    return trap({.routine = "xGetHardlinkCount", .module = kModule}, 0, [&] {
        PathAt at(path);
        struct statx sx;
        // A failure to open the path takes precedence over statx's errno.
        int err = at.ok() ? 0 : at.error();
        if (err == 0 && ::statx(at.dirfd(), at.name(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                STATX_NLINK | STATX_INO, &sx) != 0)
            err = errno;
        if (err != 0) {
            errorText = TL(
                4071, "Die Datei '%1' konnte nicht geöffnet werden. (xGetHardlinkCount\\CreateFileWide: %2)",
                {path, systemErrorText(true, err)});
            return 0;
        }
        // statx may leave requested fields unfilled, so both must be reported or the call fails
        // with ENODATA.
        if ((sx.stx_mask & (STATX_NLINK | STATX_INO)) != (STATX_NLINK | STATX_INO)) {
            errorText = TL(4072,
                           "Die Datei '%1' konnte nicht geöffnet werden. "
                           "(xGetHardlinkCount\\GetFileInformationByHandle: %2)",
                           {path, systemErrorText(true, ENODATA)});
            return 0;
        }
        EntryInfo e;
        e.ino = sx.stx_ino;
        e.nlink = sx.stx_nlink;
        return hardlinkCount(e, identity);
    });
}
