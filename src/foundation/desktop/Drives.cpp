/*
 * Lists and classifies mounted file systems as drives. listDrives filters the mount table to real,
 * reachable mount points, sorts them by path, drops repeated mounts of one device, and gives each
 * a drive type and a volume label. The type comes first from the file system type, then from the
 * sysfs folders of the block device behind the mount, followed up from a partition to its disk and
 * through the parts a mapped device is built on. Labels come from the udev by-label links, matched
 * by resolved device path or else by device number. The wrappers without a MountTable read the
 * current table and run under trap or trapWith with a fallback value; the overloads take the
 * table, sysfs root or label folder as arguments.
 */
#include "foundation/desktop/Drives.h"

#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
#include "foundation/files/FolderNames.h"
#include "foundation/settings/Translation.h"
#include "foundation/text/Utf8Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr std::string_view kModule = "z_Filesystem";
// The real roots used by systemDriveSources and by the wrappers that read the system directly.
constexpr const char* kSystemSysfs = "/sys";
constexpr const char* kSystemByLabel = "/dev/disk/by-label";

// True when path is folder itself or lies below it ("/run" holds "/run/user", not "/running").
bool within(std::string_view path, std::string_view folder) {
    // Without this, "/" would hold nothing: for "/home" the test below looks at path[1], which is
    // 'h', not '/'.
    if (folder == "/") return true;
    if (!path.starts_with(folder)) return false;
    // The prefix must end at a path boundary: "/run" against "/running" fails here because path[4]
    // is 'n'.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// True when child lies strictly below parent (both absolute folder paths inside one file system).
bool strictlyBelow(std::string_view child, std::string_view parent) {
    return child != parent && within(child, parent);
}

bool isRamFileSystem(std::string_view fsType) {
    return fsType == "tmpfs" || fsType == "ramfs";
}

std::string realPath(const std::string& path) {
    // realpath with a null buffer allocates the result, which the unique_ptr frees; "" when the
    // path is missing or cannot be resolved.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The text of a symbolic link; "" when path is none.
std::string readLink(const std::string& path) {
    std::string buf(256, '\0');
    for (;;) {
        // readlink neither adds a terminator nor reports truncation, so a result that fills the
        // buffer may be cut short; the buffer doubles and the call repeats (a 300-byte target
        // fills 256, then fits in 512).
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) return buf.substr(0, static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

// "/", "." and ".." resolved by text alone ("/dev/disk/by-label/../../sda1" -> "/dev/sda1").
std::string lexicallyNormal(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    // "<=" lets the text after the last '/' count as a part; empty parts from "//" or a trailing
    // '/' are dropped, and ".." at the top is ignored, so "/../a" gives "/a".
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out;
    for (auto p : parts) {
        out += '/';
        out += p;
    }
    // When every part cancels out, as in "/a/..", the result is the root.
    return out.empty() ? std::string("/") : out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The first line of a (sysfs) file, trailing blanks removed; "" when it cannot be read.
std::string firstLine(const std::string& path) {
    std::string line;
    readRegularFile(path, line);
    // find gives npos when there is no newline, and min then keeps the whole text.
    line.resize(std::min(line.find('\n'), line.size()));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// --- sysfs ---------------------------------------------------------------------------------------

// The sysfs folder of the block device behind a mount (links resolved); "" when there is none.
std::string sysBlockFolder(const MountEntry& mount, const std::string& sysfsRoot) {
    if (mount.source.starts_with("/dev/")) {
        // "/dev/mapper/x" and "/dev/disk/by-uuid/..." are links to the kernel's device name.
        std::string device = realPath(mount.source);
        // When the device node cannot be resolved, its name as written is used for the sysfs
        // lookup.
        if (device.empty()) device = mount.source;
        // The class/block link resolves into the device tree, where a partition's folder sits
        // inside its disk's folder; diskFolderOf relies on that.
        std::string folder = realPath(sysfsRoot + "/class/block/" + std::string(lastPathComponent(device)));
        if (!folder.empty()) return folder;
    }
    // Major 8, minor 1 looks up "<root>/dev/block/8:1".
    if (mount.devMajor != 0) // 0 is the anonymous major of file systems without a block device
        return realPath(sysfsRoot + "/dev/block/" + std::to_string(mount.devMajor) + ":" +
                        std::to_string(mount.devMinor));
    return {};
}

// A partition's facts (removable, device type) live on its disk, the folder above it.
std::string diskFolderOf(const std::string& blockFolder) {
    // Only partition folders contain a "partition" file; any other folder is taken as the disk
    // itself.
    return exists(blockFolder + "/partition") ? parentPath(blockFolder) : blockFolder;
}

bool isOpticalDisk(const std::string& disk) {
    // The kernel's "sr" names are also taken as optical, even when device/type cannot be read.
    return firstLine(disk + "/device/type") == "5" || lastPathComponent(disk).starts_with("sr");
}

bool isRamBlockDevice(const std::string& disk) {
    const std::string name(lastPathComponent(disk));
    // "zram0" and "ram0" count; "ram" alone and "ramdisk" do not, because everything after "ram"
    // must be digits.
    if (name.starts_with("zram")) return true;
    return name.size() > 3 && name.starts_with("ram") &&
           std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A disk is removable by its own flag; a device built on others (device mapper, RAID) when every
// part it is built on is.
bool isRemovableDisk(const std::string& disk, int depth = 0) {
    // The depth limit stops the recursion through "slaves" chains; a disk reached below it counts
    // only by its own flag.
    if (firstLine(disk + "/removable") == "1") return true;
    if (depth >= 8) return false;
    const std::vector<std::string> parts = sortedFolderNames(disk + "/slaves");
    // A disk without its own flag and without parts is fixed; a single unresolvable or fixed part
    // makes the whole device fixed.
    if (parts.empty()) return false;
    for (const auto& part : parts) {
        const std::string folder = realPath(disk + "/slaves/" + part);
        if (folder.empty() || !isRemovableDisk(diskFolderOf(folder), depth + 1)) return false;
    }
    return true;
}

// --- labels --------------------------------------------------------------------------------------

struct LabelLink {
    std::string device; // the link's target, resolved
    bool isBlockDevice = false;
    dev_t rdev = 0;
    std::string label;
};

std::vector<LabelLink> readLabelLinks(const std::string& byLabelFolder) {
    std::vector<LabelLink> links;
    for (const auto& name : sortedFolderNames(byLabelFolder)) {
        const std::string linkPath = byLabelFolder + "/" + name;
        const std::string text = readLink(linkPath);
        if (text.empty()) continue;
        LabelLink link;
        // udev writes relative targets such as "../../sda1", so they are joined to the link folder
        // and normalised by text before realpath is tried.
        link.device = lexicallyNormal(text[0] == '/' ? text : byLabelFolder + "/" + text);
        if (std::string resolved = realPath(link.device); !resolved.empty()) link.device = resolved;
        struct stat st {};
        // stat follows the link, so the device number is the target's; labelFor uses it when the
        // mount source does not name the device as udev does.
        if (::stat(linkPath.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            link.isBlockDevice = true;
            link.rdev = st.st_rdev;
        }
        // Link names carry bytes as \xHH escapes, which are turned back into the label's own
        // bytes.
        link.label = unescapeDiskLabel(name);
        links.push_back(std::move(link));
    }
    return links;
}

std::string labelFor(const MountEntry& mount, const std::vector<LabelLink>& links) {
    if (!mount.source.empty() && mount.source[0] == '/') {
        // The source is resolved the same way as the link targets, so both sides compare as
        // canonical paths; the first link in sorted name order wins.
        std::string device = realPath(mount.source);
        if (device.empty()) device = lexicallyNormal(mount.source);
        for (const auto& l : links)
            if (l.device == device) return l.label;
    }
    // A source the kernel names differently from udev ("/dev/root"): match by device number.
    if (mount.devMajor != 0)
        for (const auto& l : links)
            if (l.isBlockDevice && major(l.rdev) == mount.devMajor && minor(l.rdev) == mount.devMinor)
                return l.label;
    return {};
}

bool isBlank(std::string_view text) {
    // An empty label counts as blank too, so it is reported as "(no label)".
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// --- drive list ----------------------------------------------------------------------------------

bool isPackageImage(std::string_view fsType) {
    return fsType == "squashfs" || fsType == "fuse.snapfuse";
}

// btrfs shows each mounted subvolume with its own path as root; a bind of a folder inside one
// shows a deeper root with the same "subvol=".
bool isSubvolumeMount(const MountEntry& m) {
    if (m.fsType != "btrfs") return false;
    std::string_view opts = m.superOptions;
    size_t pos = 0;
    // Only the first "subvol=" option is checked: "subvol=/@home" with root "/@home" is a
    // subvolume mount, while a bind of "/@home/user" with the same option is not.
    while (pos <= opts.size()) {
        size_t end = opts.find(',', pos);
        if (end == std::string_view::npos) end = opts.size();
        std::string_view opt = opts.substr(pos, end - pos);
        if (opt.starts_with("subvol=")) return opt.substr(7) == m.root;
        pos = end + 1;
    }
    return false;
}

bool sameDevice(const MountEntry& a, const MountEntry& b) {
    return a.devMajor == b.devMajor && a.devMinor == b.devMinor;
}

bool isFolderQuietly(const std::string& path) {
    // Cached attributes and no automount: a dead network server must not block the drive list.
    struct statx stx {};
    // The stat fallback runs whenever statx fails, and it may then wait on the server.
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &stx) == 0)
        return S_ISDIR(stx.stx_mode);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t clampedProduct(unsigned long long count, unsigned long long unit) {
    // The product saturates instead of overflowing: 2^40 blocks of 2^24 bytes exceed INT64_MAX and
    // give INT64_MAX. A unit of 0 gives 0.
    if (unit != 0 && count > static_cast<unsigned long long>(INT64_MAX) / unit) return INT64_MAX;
    return static_cast<std::int64_t>(count * unit);
}

} // namespace

DriveSources systemDriveSources() {
    DriveSources s;
    s.sysfsRoot = kSystemSysfs;
    s.byLabelFolder = kSystemByLabel;
    s.isFolder = &isFolderQuietly;
    return s;
}

bool isNetworkFsType(std::string_view fsType) {
    // Types must match exactly, so a FUSE file system not listed here counts as local.
    static constexpr std::array<std::string_view, 25> kNetwork = {
        "nfs",
        "nfs4",
        "cifs",
        "smb3",
        "smbfs",
        "ncpfs",
        "coda",
        "afs",
        "ceph",
        "glusterfs",
        "9p",
        "davfs",
        "lustre",
        "sshfs",
        "fuse.sshfs",
        "fuse.gvfsd-fuse",
        "fuse.glusterfs",
        "fuse.ceph-fuse",
        "fuse.davfs2",
        "fuse.rclone",
        "fuse.s3fs",
        "fuse.curlftpfs",
        "fuse.smbnetfs",
        "fuse.afpfs",
        "fuse.gcsfuse",
    };
    return std::find(kNetwork.begin(), kNetwork.end(), fsType) != kNetwork.end();
}

MountFacts currentMountFacts() {
    return {MountTable::current(), MountTable::configured()};
}

bool isNetworkFolder(std::string_view path, const MountFacts& mounts) {
    // A relative path is never taken as a network folder.
    if (path.empty() || path[0] != '/') return false;
    const MountEntry* now = mounts.mounted.holding(path);
    if (now && isNetworkFsType(now->fsType)) return true;
    const MountEntry* planned = mounts.configured.holding(path);
    if (!planned || !isNetworkFsType(planned->fsType)) return false;
    // A configured network mount that is not yet mounted still counts when its mount point is
    // deeper than the mount holding the path now: configured "/mnt/share" against current "/"
    // gives true. Equal depth means something else is mounted there, so the answer is false.
    return !now || planned->mountPoint.size() > now->mountPoint.size();
}

int driveTypeOf(const MountEntry& mount, const std::string& sysfsRoot) {
    // The file system type decides before sysfs is read, so an iso9660 image on a fixed disk
    // counts as optical. A mount without a block device counts as fixed.
    if (isNetworkFsType(mount.fsType)) return kDriveTypeNetwork;
    if (isRamFileSystem(mount.fsType)) return kDriveTypeRamDisk;
    if (mount.fsType == "iso9660" || mount.fsType == "udf") return kDriveTypeOptical;
    const std::string block = sysBlockFolder(mount, sysfsRoot);
    if (block.empty()) return kDriveTypeFixed;
    const std::string disk = diskFolderOf(block);
    if (isOpticalDisk(disk)) return kDriveTypeOptical;
    if (isRamBlockDevice(disk)) return kDriveTypeRamDisk;
    if (isRemovableDisk(disk)) return kDriveTypeRemovable;
    return kDriveTypeFixed;
}

StorageFacts storageOf(const MountEntry& mount, const std::string& sysfsRoot) {
    StorageFacts facts;
    facts.network = isNetworkFsType(mount.fsType);
    facts.memory = isRamFileSystem(mount.fsType);
    // Network and memory file systems return without disk facts, leaving rotational and queue
    // depth at their defaults.
    if (facts.network || facts.memory) return facts;
    const std::string block = sysBlockFolder(mount, sysfsRoot);
    if (block.empty()) return facts;
    const std::string disk = diskFolderOf(block);
    facts.memory = isRamBlockDevice(disk);
    facts.rotational = firstLine(disk + "/queue/rotational") == "1";
    // atoi gives 0 when the file is missing or does not start with a number.
    facts.queueDepth = std::atoi(firstLine(disk + "/device/queue_depth").c_str());
    return facts;
}

StorageFacts storageOfOpenFolder(int folderFd) {
    struct statx sx {};
    // Kernels that do not report the mount id leave STATX_MNT_ID out of the mask, which gives
    // default facts.
    if (::statx(folderFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return {};
    const MountTable mounts = MountTable::current();
    // The folder's mount is looked up by its id in a fresh copy of the current table; a mount not
    // found there gives default facts.
    const MountEntry* mount = mounts.byId(static_cast<int>(sx.stx_mnt_id));
    return mount ? storageOf(*mount, kSystemSysfs) : StorageFacts{};
}

std::string driveTypeText(int type) {
    switch (type) {
    case kDriveTypeRemovable:
        return TL(3509, "Wechseldatenträger");
    case kDriveTypeFixed:
        return TL(3506, "Lokaler Datenträger");
    case kDriveTypeNetwork:
        return TL(3508, "Netzlaufwerk");
    case kDriveTypeOptical:
        return "CD/DVD";
    case kDriveTypeRamDisk:
        return TL(3507, "RAM-Disk");
    // Any type without its own case is shown as "?".
    default:
        return "?";
    }
}

std::string unescapeDiskLabel(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // An escape needs four characters, so "i + 3" must still lie inside the name; "\x4" at the
        // end, or a non-hex digit, keeps the backslash as text.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int hi = hexDigitValue(name[i + 2]), lo = hexDigitValue(name[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::string volumeLabelOf(const MountEntry& mount, const std::string& byLabelFolder) {
    // Reads the label folder again on every call.
    return labelFor(mount, readLabelLinks(byLabelFolder));
}

std::vector<DriveInfo> listDrives(const MountTable& mounts, const DriveSources& sources) {
    std::vector<const MountEntry*> candidates;
    for (const MountEntry& m : mounts.entries()) {
        const std::string& point = m.mountPoint;
        if (point.empty() || point[0] != '/') continue;
        if (isPseudoFileSystem(m.fsType) || isPackageImage(m.fsType)) continue;
        if (within(point, "/proc") || within(point, "/sys")) continue;
        if (isRamFileSystem(m.fsType) && (within(point, "/dev") || within(point, "/run"))) continue;
        // The mount point must resolve to this entry in the table; otherwise the entry is hidden
        // beneath another mount.
        if (mounts.atMountPoint(point) != &m) continue; // covered by a mount on top of it
        // Without an isFolder function, mount points are not checked.
        if (sources.isFolder && !sources.isFolder(point)) continue;
        candidates.push_back(&m);
    }
    // A stable sort keeps table order among entries with the same mount point, and the duplicate
    // rule below, "j < i", relies on that order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MountEntry* a, const MountEntry* b) { return a->mountPoint < b->mountPoint; });

    std::vector<LabelLink> labels;
    // With no label folder, every drive gets an empty label.
    if (!sources.byLabelFolder.empty()) labels = readLabelLinks(sources.byLabelFolder);

    std::vector<DriveInfo> drives;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const MountEntry& m = *candidates[i];
        bool duplicate = false;
        // For the same device and the same root, only the first entry in sorted order stays. A
        // root strictly inside another mount's root (a bind of a folder) is dropped unless it is a
        // btrfs subvolume: /dev/sda1 with root "/" at /mnt and root "/data" at /srv keeps only
        // /mnt.
        for (size_t j = 0; j < candidates.size() && !duplicate; ++j) {
            const MountEntry& o = *candidates[j];
            if (j == i || !sameDevice(m, o)) continue;
            if (o.root == m.root)
                duplicate = j < i;
            else if (strictlyBelow(m.root, o.root))
                duplicate = !isSubvolumeMount(m);
        }
        if (duplicate) continue;
        drives.push_back(
            {m.mountPoint, m.source, m.fsType, driveTypeOf(m, sources.sysfsRoot), labelFor(m, labels)});
    }
    return drives;
}

std::vector<DriveInfo> listDrives() {
    return trap({.routine = "listDrives", .module = kModule}, std::vector<DriveInfo>(), [&] {
        bool ok = false;
        MountTable mounts = MountTable::current(&ok);
        // When the current table cannot be read, the result is an empty list.
        if (!ok) return std::vector<DriveInfo>();
        return listDrives(mounts, systemDriveSources());
    });
}

std::string allDrivesText(bool lettersOnly) {
    (void)lettersOnly; // no drive letters here: both forms list the mount points
    return trap({.routine = "GetAllDriveString", .module = kModule}, std::string(), [&] {
        std::string text;
        for (const DriveInfo& d : listDrives()) {
            if (!text.empty()) text += ' ';
            text += d.mountPoint;
        }
        return text;
    });
}

std::string driveTypeTextOf(const std::string& path, int& type, const MountTable& mounts,
                            const std::string& sysfsRoot) {
    const MountEntry* m = mounts.holding(path);
    // A path that no mount holds gets kDriveTypeNoRoot.
    type = m ? driveTypeOf(*m, sysfsRoot) : kDriveTypeNoRoot;
    return driveTypeText(type);
}

std::string driveTypeTextOf(const std::string& path, int& type) {
    // type is set before trapWith so it holds a defined value when the table cannot be read.
    type = kDriveTypeUnknown;
    return trapWith(
        {.routine = "xGetDriveTypeString", .module = kModule}, std::string(),
        [&] { return std::vector<TextValue>{path}; },
        [&] {
            bool ok = false;
            MountTable mounts = MountTable::current(&ok);
            if (!ok) return driveTypeText(kDriveTypeUnknown);
            return driveTypeTextOf(path, type, mounts, kSystemSysfs);
        });
}

std::string driveLabelOf(const std::string& path, std::string& errorText, const MountTable& mounts,
                         const std::string& byLabelFolder) {
    errorText.clear();
    struct stat st {};
    // A path that cannot be stat'ed gives an empty label and the errno text.
    if (::stat(path.c_str(), &st) != 0) {
        errorText = systemErrorText(true, errno);
        return {};
    }
    // Links are resolved first, so the label belongs to the mount that really holds the target.
    std::string where = realPath(path);
    if (where.empty()) where = path;
    const MountEntry* m = mounts.holding(where);
    const std::string label = m ? volumeLabelOf(*m, byLabelFolder) : std::string();
    // A missing mount, a missing label and a blank label all give "(no label)".
    return isBlank(label) ? std::string("(no label)") : label;
}

std::string driveLabelOf(const std::string& path, std::string& errorText) {
    return trapWith(
        {.routine = "xGetDriveLabel", .module = kModule}, std::string(),
        [&] { return std::vector<TextValue>{path}; },
        [&] {
            errorText.clear();
            bool ok = false;
            MountTable mounts = MountTable::current(&ok);
            if (!ok) {
                errorText = systemErrorText(true, errno);
                return std::string();
            }
            return driveLabelOf(path, errorText, mounts, kSystemByLabel);
        });
}

std::string fileSystemOf(const std::string& path, const MountTable& mounts) {
    const MountEntry* m = mounts.holding(path);
    // "?" when no mount holds the path or its type is empty.
    return m && !m->fsType.empty() ? m->fsType : std::string("?");
}

std::string fileSystemOf(const std::string& path) {
    return trapWith(
        {.routine = "xGetDriveFileSystem", .module = kModule}, std::string("?"),
        [&] { return std::vector<TextValue>{path}; },
        [&] {
            bool ok = false;
            MountTable mounts = MountTable::current(&ok);
            return ok ? fileSystemOf(path, mounts) : std::string("?");
        });
}

std::optional<DriveSpace> driveSpace(const std::string& path) {
    return trap({.routine = "driveSpace", .module = kModule}, std::optional<DriveSpace>(),
                [&]() -> std::optional<DriveSpace> {
                    struct statvfs vfs {};
                    if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
                    // f_frsize is the block unit that statvfs counts in; f_bsize stands in when it
                    // is 0.
                    const unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
                    DriveSpace space;
                    space.total = clampedProduct(vfs.f_blocks, unit);
                    // f_bavail leaves out the blocks kept for the superuser, so it can be lower
                    // than total minus used.
                    space.freeForUser = clampedProduct(vfs.f_bavail, unit);
                    space.used =
                        clampedProduct(vfs.f_blocks >= vfs.f_bfree ? vfs.f_blocks - vfs.f_bfree : 0, unit);
                    // A product with 1 only caps the unit at INT64_MAX.
                    space.cluster = clampedProduct(unit, 1);
                    return space;
                });
}
