#pragma once
// The drives of the machine. On Linux a drive is a mounted file system that holds user data: its
// mount point stands where a drive root would, and every path belongs to the mount that holds it.
// The drive table and the folder box take listDrives(); the text functions answer for the mount
// holding a path. The public functions without a mount table read this machine (mountinfo, sysfs,
// /dev/disk/by-label) and never throw: an unexpected fault goes to the error report (module
// "z_Filesystem") and the neutral result comes back. The overloads with a mount table and fact
// folders do the same work on what they are given, for tests.
#include "foundation/files/MountTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Kinds of drive, numbered as the drive table and its texts use them.
enum : int {
    kDriveTypeUnknown = 0,   // the mount table could not be read
    kDriveTypeNoRoot = 1,    // no mount holds the path (relative or empty path)
    kDriveTypeRemovable = 2, // USB stick, memory card, and what is built on them (LUKS, RAID)
    kDriveTypeFixed = 3,
    kDriveTypeNetwork = 4,
    kDriveTypeOptical = 5,
    kDriveTypeRamDisk = 6, // tmpfs, ramfs, zram and ram block devices
};

struct DriveInfo {
    std::string mountPoint; // "/", "/media/u/My Disk": unescaped, no trailing "/"
    std::string source;     // "/dev/sdb1", "server:/export", "tmpfs"
    std::string fsType;     // "ext4", "nfs4", "fuse.sshfs", ...
    int driveType = kDriveTypeFixed;
    std::string label; // the volume label; "" when the volume has none
    bool operator==(const DriveInfo&) const = default;
};

// Where the facts beyond the mount table come from.
struct DriveSources {
    std::string sysfsRoot = "/sys";
    std::string byLabelFolder = "/dev/disk/by-label";
    // Whether a mount point is a folder this process can see (containers bind single files such as
    // /etc/hosts); null: every mount point counts.
    std::function<bool(const std::string& mountPoint)> isFolder;
};

// The sources of this machine, with a stat() folder test.
DriveSources systemDriveSources();

// The drives worth offering, "/" first, then by mount point in byte order. Left out: pseudo file
// systems; squashfs images (snaps, live media); anything below /proc and /sys; RAM disks below /dev
// and /run (the system's runtime folders); mounts covered by a later mount on the same point;
// mount points that are no folders; and bind duplicates: a mount is one when another mount of the
// same device shows the same folder of it (the first in the order above stays) or a folder above
// it. A btrfs subvolume mount (its root is its "subvol=") is a volume of its own, never a duplicate.
std::vector<DriveInfo> listDrives(const MountTable& mounts, const DriveSources& sources);
// This machine's drives; empty when the mount table cannot be read.
std::vector<DriveInfo> listDrives();

// The mount points of listDrives(), joined by single blanks ("/ /boot/efi /home"); "" when the mount
// table cannot be read. There are no drive letters on Linux: with lettersOnly the text is the same.
// A mount point may hold blanks itself, so callers that need the points one by one use listDrives().
std::string allDrivesText(bool lettersOnly);

// True for file systems that reach over the network (nfs, cifs/smb3, sshfs, gvfs, 9p, ceph, ...).
// The one list of them: drive types, network folders and the trash ask here.
bool isNetworkFsType(std::string_view fsType);

// The mounts a folder is judged by: those mounted now and those the file-system table configures.
struct MountFacts {
    MountTable mounted;
    MountTable configured;
};
// This machine's: /proc/self/mountinfo and /etc/fstab.
MountFacts currentMountFacts();

// Whether an absolute folder lies on a network mount, judged by its text (nothing on disk is
// touched, so a dead server cannot hold the caller): the mount that holds it now has a network
// file system, or the file-system table configures a network mount for it below the mount that
// holds it now (a share that is not mounted at the moment stays a network folder).
bool isNetworkFolder(std::string_view path, const MountFacts& mounts);

// The kind of drive of one mount: network 4; tmpfs/ramfs 6; iso9660/udf 5; then from the block
// device in sysfs (the mount source's device, else the mount's device number; a partition counts
// as its disk): an optical device (SCSI type 5, "sr*") 5, zram or ram devices 6, a removable disk 2
// (a device-mapper or RAID device when all its parts are removable); everything else 3.
int driveTypeOf(const MountEntry& mount, const std::string& sysfsRoot);

// How the storage behind a mount answers reads: what a reader needs to know to decide how many
// reads it keeps waiting at once.
struct StorageFacts {
    bool network = false;    // over the network (isNetworkFsType): a read not cached is a round trip
    bool memory = false;     // RAM (tmpfs, ramfs, zram, ram disks): reads never wait for a device
    bool rotational = false; // the disk's own "rotational" flag in sysfs (a partition: its disk's)
    int queueDepth = 0;      // the reads the disk holds at once (SCSI/SATA queue_depth); 0: not told
    bool operator==(const StorageFacts&) const = default;
};
// Looks at sysfs as driveTypeOf does; a mount without a block device has none of the disk's facts.
StorageFacts storageOf(const MountEntry& mount, const std::string& sysfsRoot);
// The same for the mount an open folder lies on (found by its mount id in /proc/self/mountinfo);
// all false when it cannot be told.
StorageFacts storageOfOpenFolder(int folderFd);

// The text of a kind of drive: 2 "Wechseldatenträger", 3 "Lokaler Datenträger", 4 "Netzlaufwerk",
// 5 "CD/DVD", 6 "RAM-Disk" (translated but 5), any other "?".
std::string driveTypeText(int type);

// The kind of drive of the mount that holds path, as text, and its number in type. The path is
// looked up by its text and never touched, so a dead network mount cannot block the call. No mount
// holds the path: type 1 and "?"; the mount table cannot be read: type 0 and "?".
std::string driveTypeTextOf(const std::string& path, int& type);
std::string driveTypeTextOf(const std::string& path, int& type, const MountTable& mounts,
                            const std::string& sysfsRoot);

// The volume label of the mount that holds path (links in the path resolved): the label, or
// "(no label)" when the volume has none (also network and RAM file systems). When the path cannot be
// stat'ed (or the mount table cannot be read): "" and errorText "#code - text"; errorText is ""
// on success.
std::string driveLabelOf(const std::string& path, std::string& errorText);
std::string driveLabelOf(const std::string& path, std::string& errorText, const MountTable& mounts,
                         const std::string& byLabelFolder);

// The label of a mount's volume from the links of a by-label folder: the link whose device is the
// mount's source (both with links resolved) or, for block device nodes, has the mount's device
// number. "" when none.
std::string volumeLabelOf(const MountEntry& mount, const std::string& byLabelFolder);

// A /dev/disk/by-label link name with its "\x20"-style escapes undone; other bytes stay.
std::string unescapeDiskLabel(std::string_view name);

// The file-system type of the mount that holds path ("ext4", "nfs4", "fuse.sshfs"), looked up by
// the path's text; "?" when no mount holds it or the mount table cannot be read.
std::string fileSystemOf(const std::string& path);
std::string fileSystemOf(const std::string& path, const MountTable& mounts);

// Space of the file system that holds path, in bytes.
struct DriveSpace {
    std::int64_t total = 0;
    std::int64_t freeForUser = 0; // what an unprivileged user may still write
    std::int64_t used = 0;        // total less all free blocks (reserved ones included)
    std::int64_t cluster = 0;     // bytes a block of the file system takes (f_frsize)
};
// statvfs of the path; nullopt when it fails (errno kept).
std::optional<DriveSpace> driveSpace(const std::string& path);
