/*
 * Describes one directory entry from a single statx that does not follow links and does not
 * trigger automounts. statEntryFacts maps the mode and the kernel's attribute bits to an EntryKind
 * and FileAttribute bits. For a symbolic link it makes exactly one extra statx through the link,
 * to tell whether the target is a folder. statEntry additionally stores the name, and statPath
 * first resolves a full path with PathAt.
 */
#include "foundation/files/EntryStat.h"

#include "foundation/files/PathAt.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {

constexpr int kNoFollow = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

FileTime toFileTime(const struct statx_timestamp& t, bool valid) {
    FileTime f;
    if (!valid) return f;
    f.seconds = t.tv_sec;
    f.nanoseconds = t.tv_nsec;
    f.valid = true;
    return f;
}

// Whether the folder `name` in dirfd is the root of another mount. Older kernels do not report
// the mount-root attribute; then a device number that differs from the holding folder's tells.
bool isMountRoot(int dirfd, const struct statx& sx) {
    // When the kernel reports that it supports the mount-root attribute, its answer is used
    // directly.
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct statx parent;
    // If the holding folder cannot be examined, the entry is treated as an ordinary folder.
    if (::statx(dirfd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_TYPE, &parent) != 0) return false;
    return parent.stx_dev_major != sx.stx_dev_major || parent.stx_dev_minor != sx.stx_dev_minor;
}

} // namespace

bool statEntry(int dirfd, const char* name, EntryInfo& out, int& err, LinkTarget* linkTarget) {
    if (!statEntryFacts(dirfd, name, out, err, linkTarget)) return false;
    out.name.assign(name); // the buffer is reused: no allocation per entry
    return true;
}

bool statEntryFacts(int dirfd, const char* name, EntryInfo& out, int& err, LinkTarget* linkTarget) {
    struct statx sx;
    if (::statx(dirfd, name, kNoFollow, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        err = errno;
        return false;
    }
    out.kind = EntryKind::File;
    const unsigned mode = sx.stx_mode;
    std::uint32_t attr = 0;

    if (S_ISLNK(mode)) {
        attr |= AttrReparse;
        struct statx target; // the only look through the link: is it a folder, and which?
        // This statx follows the link. A dangling link, or one leading to a non-folder, stays
        // EntryKind::File.
        if (::statx(dirfd, name, AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &target) == 0 &&
            S_ISDIR(target.stx_mode)) {
            out.kind = EntryKind::FolderLink;
            attr |= AttrDirectory;
            if (linkTarget)
                *linkTarget = {makedev(target.stx_dev_major, target.stx_dev_minor), target.stx_ino};
        }
    } else if (S_ISDIR(mode)) {
        attr |= AttrDirectory;
        if (isMountRoot(dirfd, sx)) {
            out.kind = EntryKind::MountPoint;
            attr |= AttrReparse;
        } else {
            out.kind = EntryKind::Folder;
        }
    }

    if (name[0] == '.') attr |= AttrHidden;
    // A link's own mode bits say nothing about its target, so links are never marked read-only.
    if (!S_ISLNK(mode) && !(mode & S_IWUSR)) attr |= AttrReadOnly;
    // statx counts blocks in 512-byte units. Size 10000 with 8 blocks gives 4096 < 10000, so the
    // file is sparse.
    if (S_ISREG(mode) && (sx.stx_mask & STATX_BLOCKS) &&
        static_cast<std::uint64_t>(sx.stx_blocks) * 512 < sx.stx_size)
        attr |= AttrSparse;
    // A bit counts only where the attribute mask shows the kernel actually reports it.
    const auto known = sx.stx_attributes_mask & sx.stx_attributes;
    if (known & STATX_ATTR_COMPRESSED) attr |= AttrCompressed;
    if (known & STATX_ATTR_ENCRYPTED) attr |= AttrEncrypted;
    out.attributes = attr;

    out.size = static_cast<std::int64_t>(sx.stx_size);
    out.writeTime = toFileTime(sx.stx_mtime, sx.stx_mask & STATX_MTIME);
    out.accessTime = toFileTime(sx.stx_atime, sx.stx_mask & STATX_ATIME);
    out.birthTime = statxBirthTime(sx);
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.ino = sx.stx_ino;
    out.nlink = sx.stx_nlink;
    return true;
}

FileTime statxBirthTime(const struct statx& sx) {
    const bool zero = sx.stx_btime.tv_sec == 0 && sx.stx_btime.tv_nsec == 0;
    return toFileTime(sx.stx_btime, (sx.stx_mask & STATX_BTIME) && !zero);
}

bool statPath(const std::string& path, EntryInfo& out, int& err) {
    PathAt at(path);
    if (!at.ok()) {
        err = at.error();
        return false;
    }
    if (!statEntry(at.dirfd(), at.name(), out, err)) return false;
    // For "/", PathAt yields the folder "/" and the name ".". Without this step the root would be
    // named "." and marked hidden.
    if (at.folder() == "/" && at.nameText() == ".") {
        out.name = "/";
        out.attributes &= ~static_cast<std::uint32_t>(AttrHidden);
    }
    return true;
}
