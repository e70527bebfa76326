/*
 * Converts statx records into a classic stat and an identity (device, inode, birth time in
 * nanoseconds), and compares two identities.
 */
#include "foundation/files/EntryIdentity.h"

#include "foundation/files/EntryStat.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sysmacros.h>

std::int64_t timeStamp(const FileTime& time) {
    if (!time.valid) return 0;
    // Seconds 2 and nanoseconds 5 give 2000000005. The epoch itself maps to 1, so 0 keeps meaning
    // "unknown".
    const std::int64_t stamp = time.seconds * 1000000000 + time.nanoseconds;
    return stamp != 0 ? stamp : 1; // the epoch itself still counts as known
}

bool isSameEntry(const EntryIdentity& was, const EntryIdentity& now) {
    // An old identity without a birth time matches on device and inode alone. If the old one knows
    // its birth time and the new one does not, they differ.
    return was.dev == now.dev && was.ino == now.ino && (was.born == 0 || was.born == now.born);
}

EntryIdentity identityOf(const struct statx& sx) {
    return {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, timeStamp(statxBirthTime(sx))};
}

int lookAtEntry(int dirfd, const char* name, struct stat& st, EntryIdentity& identity) {
    // An empty name needs AT_EMPTY_PATH, so that dirfd itself is examined.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    struct statx sx;
    if (::statx(dirfd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
    // Fields that statx does not supply stay zero.
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    identity = identityOf(sx);
    return 0;
}
