/*
 * Tests for listing drives and classifying them from mountinfo text, a fake sysfs tree and label
 * links. The DrivesSysfs fixture builds a small sysfs layout in a TempTree, with disks, partitions
 * and device-mapper slaves. Each test passes that root to listDrives, driveTypeOf, storageOf or
 * driveTypeTextOf together with a MountTable parsed from kMountinfo. The label tests build /dev
 * nodes, by-label links and a matching mount table under one resolved temp root. The network tests
 * check isNetworkFolder against both mounted and fstab-configured tables. The final live test
 * checks only loose bounds, because its results depend on the machine running it.
 */
#include "foundation/desktop/Drives.h"

#include "foundation/settings/Translation.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets only the file system, source and device number, which are all that driveTypeOf and
// storageOf are given here. Every other MountEntry field keeps its default.
MountEntry mountOf(const char* fsType, const char* source, unsigned major, unsigned minor) {
    MountEntry m;
    m.fsType = fsType;
    m.source = source;
    m.devMajor = major;
    m.devMinor = minor;
    return m;
}

// Every kind of mount the drive list meets on a desktop, a server and in a container.
const char* const kMountinfo =
    "22 28 0:21 / /proc rw - proc proc rw\n"
    "23 28 0:22 / /sys rw - sysfs sysfs rw\n"
    "24 28 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
    "26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "29 28 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
    "30 28 0:30 / /run rw - tmpfs tmpfs rw\n"
    "31 30 0:31 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "32 28 0:32 / /tmp rw - tmpfs tmpfs rw\n"
    "33 28 7:3 / /snap/core22/1234 ro - squashfs /dev/loop3 ro\n"
    "34 28 8:17 / /media/u/My\\040Stick rw shared:60 master:2 - vfat /dev/sdb1 rw\n"
    "35 28 0:40 / /mnt/nas rw - nfs4 nas:/export\\040share rw\n"
    "36 28 0:41 / /home/u/remote rw - fuse.sshfs u@host:/home rw\n"
    // a folder of "/" bound elsewhere, and the EFI volume mounted a second time
    "37 28 8:2 /srv/data /home/u/data rw - ext4 /dev/sda2 rw\n"
    "38 28 8:1 / /mnt/efi-again rw - vfat /dev/sda1 rw\n"
    // btrfs: two subvolumes and the top level share one device number; a bind inside a subvolume
    "39 28 0:50 /@home /home rw - btrfs /dev/sdc1 rw,subvolid=257,subvol=/@home\n"
    "40 28 0:50 / /mnt/pool rw - btrfs /dev/sdc1 rw,subvolid=5,subvol=/\n"
    "41 28 0:50 /@home/u/music /srv/music rw - btrfs /dev/sdc1 rw,subvolid=257,subvol=/@home\n"
    // two mounts stacked on one point: only the upper one is seen
    "42 28 8:49 / /mnt/stack rw - ext4 /dev/sdd1 rw\n"
    "43 42 0:61 / /mnt/stack rw - tmpfs tmpfs rw\n"
    "44 23 0:70 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "45 31 0:80 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    // a container's single-file bind
    "46 28 8:65 /containers/x/hosts /etc/hosts rw - ext4 /dev/sde1 rw\n";

// A sysfs tree in the shape of the kernel's: devices under devices/, links in class/block and
// dev/block, partitions as sub-folders of their disk.
class DrivesSysfs : public ::testing::Test {
protected:
    // sda is a fixed disk (removable 0, SCSI type 0), sdb is removable, and sr0 is removable with
    // SCSI type 5. dm-0, dm-1 and zram0 have no device/type file. Only whole disks get a
    // dev/block/<major:minor> link; partitions get only class/block links.
    void SetUp() override {
        disk("pci0/ata1/block/sda", "0", "0", {"sda1", "sda2"}, "8:0");
        disk("pci0/usb1/block/sdb", "1", "0", {"sdb1"}, "8:16");
        disk("pci0/ata2/block/sr0", "1", "5", {}, "11:0");
        disk("virtual/block/dm-0", "0", "", {}, "253:0");
        disk("virtual/block/dm-1", "0", "", {}, "253:1");
        disk("virtual/block/zram0", "0", "", {}, "252:0");
        // dm-0: an encrypted USB stick; dm-1: a volume on the fixed disk
        tree.symlink(dev("pci0/usb1/block/sdb/sdb1"), "devices/virtual/block/dm-0/slaves/sdb1");
        tree.symlink(dev("pci0/ata1/block/sda/sda2"), "devices/virtual/block/dm-1/slaves/sda2");
    }

    // Returns an absolute path in the temp tree, so the symlinks below point at real folders
    // rather than relative targets.
    std::string dev(const std::string& rel) const { return tree.path("devices/" + rel); }

    // Writes the disk's removable flag and, if given, its SCSI type. It links the disk under
    // class/block by name and under dev/block by number. Each partition becomes a sub-folder with
    // a partition file and its own class/block link.
    void disk(const std::string& rel, const char* removable, const char* scsiType,
              std::initializer_list<const char*> partitions, const std::string& number) {
        // Takes the last path component, so "pci0/ata1/block/sda" gives "sda".
        const std::string name = rel.substr(rel.rfind('/') + 1);
        tree.writeText("devices/" + rel + "/removable", std::string(removable) + "\n");
        // An empty scsiType leaves device/type absent, as for the virtual block devices.
        if (*scsiType) tree.writeText("devices/" + rel + "/device/type", std::string(scsiType) + "\n");
        tree.symlink(dev(rel), "class/block/" + name);
        tree.symlink(dev(rel), "dev/block/" + number);
        int n = 0;
        for (const char* p : partitions) {
            // Partitions are numbered from 1 in list order, so sda1 gets "1" and sda2 gets "2".
            tree.writeText("devices/" + rel + "/" + p + "/partition", std::to_string(++n) + "\n");
            tree.symlink(dev(rel + "/" + p), std::string("class/block/") + p);
        }
    }

    TempTree tree;
};

// Keeps list order so that the comparison below also checks ordering.
std::vector<std::string> mountPoints(const std::vector<DriveInfo>& drives) {
    std::vector<std::string> points;
    for (const auto& d : drives)
        points.push_back(d.mountPoint);
    return points;
}

// The expected list is in byte order of mount point. It drops proc, sysfs, devtmpfs, cgroup2,
// squashfs, /run and /run/user/1000. It also drops the second mount of 8:1, the binds of a
// sub-folder (/home/u/data, /srv/music) and the single-file bind. /home and /mnt/pool both stay,
// although they share 0:50, because their roots differ.
TEST_F(DrivesSysfs, ListKeepsDataVolumesInOrder) {
    DriveSources sources;
    sources.sysfsRoot = tree.root();
    // The folder is never created, so every listed drive is expected to have an empty label.
    sources.byLabelFolder = tree.path("no-labels");
    // Only /etc/hosts is reported as not a folder, which is what keeps that bind mount out of the
    // list.
    sources.isFolder = [](const std::string& point) { return point != "/etc/hosts"; };
    const auto drives = listDrives(MountTable::parse(kMountinfo), sources);

    EXPECT_EQ(mountPoints(drives), (std::vector<std::string>{"/", "/boot/efi", "/home", "/home/u/remote",
                                                             "/media/u/My Stick", "/mnt/nas", "/mnt/pool",
                                                             "/mnt/stack", "/run/user/1000/gvfs", "/tmp"}));

    // A missing mount point yields a default DriveInfo, so a failed lookup shows up as a failed
    // comparison instead of an out-of-range access.
    auto find = [&](const std::string& point) {
        for (const auto& d : drives)
            if (d.mountPoint == point) return d;
        return DriveInfo{};
    };
    EXPECT_EQ(find("/"), (DriveInfo{"/", "/dev/sda2", "ext4", kDriveTypeFixed, ""}));
    EXPECT_EQ(find("/media/u/My Stick"),
              (DriveInfo{"/media/u/My Stick", "/dev/sdb1", "vfat", kDriveTypeRemovable, ""}));
    // The source field's "\040" is expected back as a space, just as the mount point's is.
    EXPECT_EQ(find("/mnt/nas"), (DriveInfo{"/mnt/nas", "nas:/export share", "nfs4", kDriveTypeNetwork, ""}));
    // Mount 43 has mount 42 as its parent and the same point, so tmpfs hides the ext4 below.
    EXPECT_EQ(find("/mnt/stack").fsType, "tmpfs") << "the mount on top is the one seen";
    EXPECT_EQ(find("/mnt/stack").driveType, kDriveTypeRamDisk);
    // It is listed as a network drive even though its parent tmpfs /run/user/1000 is not listed at
    // all.
    EXPECT_EQ(find("/run/user/1000/gvfs").driveType, kDriveTypeNetwork);
    EXPECT_EQ(find("/home").driveType, kDriveTypeFixed);
}

TEST_F(DrivesSysfs, DriveTypeFromFileSystemAndDevice) {
    struct {
        const char* fsType;
        const char* source;
        unsigned major, minor;
        int type;
    } cases[] = {
        {"ext4", "/dev/sda2", 8, 2, kDriveTypeFixed},
        {"vfat", "/dev/sdb1", 8, 17, kDriveTypeRemovable},  // partition: its disk is removable
        {"exfat", "/dev/sdb", 8, 16, kDriveTypeRemovable},  // the whole disk
        {"btrfs", "/dev/sdb1", 0, 45, kDriveTypeRemovable}, // anonymous device number: found by source
        {"iso9660", "/dev/sr0", 11, 0, kDriveTypeOptical},
        {"udf", "/dev/sr9", 11, 9, kDriveTypeOptical},                   // by file system alone
        {"ext2", "/dev/sr0", 11, 0, kDriveTypeOptical},                  // by the device's type
        {"ext4", "/dev/mapper/luks-stick", 253, 0, kDriveTypeRemovable}, // found by number, built on sdb1
        {"ext4", "/dev/mapper/vg-root", 253, 1, kDriveTypeFixed},
        {"ext4", "/dev/zram0", 252, 0, kDriveTypeRamDisk},
        {"nfs", "nas:/x", 0, 40, kDriveTypeNetwork},
        {"nfs4", "nas:/x", 0, 40, kDriveTypeNetwork},
        {"cifs", "//nas/share", 0, 41, kDriveTypeNetwork},
        {"smb3", "//nas/share", 0, 41, kDriveTypeNetwork},
        {"fuse.sshfs", "u@host:/", 0, 42, kDriveTypeNetwork},
        {"fuse.gvfsd-fuse", "gvfsd-fuse", 0, 43, kDriveTypeNetwork},
        {"9p", "hostshare", 0, 44, kDriveTypeNetwork},
        {"ceph", "10.0.0.1:/", 0, 44, kDriveTypeNetwork},
        {"tmpfs", "tmpfs", 0, 30, kDriveTypeRamDisk},
        {"ramfs", "ramfs", 0, 31, kDriveTypeRamDisk},
        {"overlay", "overlay", 0, 46, kDriveTypeFixed},
        {"fuse.other", "/dev/fuse", 0, 47, kDriveTypeFixed},
        {"ext4", "/dev/nvme9n1p1", 259, 9, kDriveTypeFixed}, // unknown to sysfs
    };
    // SCOPED_TRACE names the file system and source of any failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fsType) + " " + c.source);
        EXPECT_EQ(driveTypeOf(mountOf(c.fsType, c.source, c.major, c.minor), tree.root()), c.type);
    }

    // With no sysfs tree, the removable stick cannot be recognised and falls back to fixed.
    EXPECT_EQ(driveTypeOf(mountOf("vfat", "/dev/sdb1", 8, 17), tree.path("no-sysfs")), kDriveTypeFixed)
        << "no sysfs: fixed";
}

// What a reader is told of the storage behind a mount: network and RAM by the file system, the
// disk's own flags (a partition's on its disk; device mapper devices tell theirs themselves).
TEST_F(DrivesSysfs, StorageFactsFromFileSystemAndDisk) {
    // sda is rotational with a queue depth of 32. sdb reports rotational 0, so its facts stay all
    // default.
    tree.writeText("devices/pci0/ata1/block/sda/queue/rotational", "1\n");
    tree.writeText("devices/pci0/ata1/block/sda/device/queue_depth", "32\n");
    tree.writeText("devices/pci0/usb1/block/sdb/queue/rotational", "0\n");
    tree.writeText("devices/virtual/block/dm-1/queue/rotational", "1\n"); // tells no depth
    struct {
        const char* fsType;
        const char* source;
        unsigned major, minor;
        StorageFacts facts;
    } cases[] = {
        {"ext4", "/dev/sda2", 8, 2, {.rotational = true, .queueDepth = 32}}, // the partition's disk
        {"ext4", "/dev/sda", 8, 0, {.rotational = true, .queueDepth = 32}},
        {"vfat", "/dev/sdb1", 8, 17, {}},
        {"ext4", "/dev/mapper/vg-root", 253, 1, {.rotational = true}},
        {"ext4", "/dev/zram0", 252, 0, {.memory = true}},
        {"tmpfs", "tmpfs", 0, 30, {.memory = true}},
        {"nfs4", "nas:/x", 0, 40, {.network = true}},
        {"fuse.sshfs", "u@host:/", 0, 42, {.network = true}},
        {"overlay", "overlay", 0, 46, {}},      // no block device: nothing is told
        {"ext4", "/dev/nvme9n1p1", 259, 9, {}}, // unknown to sysfs
    };
    // StorageFacts is compared whole, so a flag that is set but not expected also fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fsType) + " " + c.source);
        EXPECT_EQ(storageOf(mountOf(c.fsType, c.source, c.major, c.minor), tree.root()), c.facts);
    }
}

TEST_F(DrivesSysfs, TypeTextAndFileSystemOfAPath) {
    unloadCatalogue(); // German texts
    const MountTable mounts = MountTable::parse(kMountinfo);
    struct {
        const char* path;
        int type;
        const char* text;
        const char* fileSystem;
    } cases[] = {
        {"/", kDriveTypeFixed, "Lokaler Datenträger", "ext4"},
        {"/etc/passwd", kDriveTypeFixed, "Lokaler Datenträger", "ext4"},
        {"/media/u/My Stick/photos", kDriveTypeRemovable, "Wechseldatenträger", "vfat"},
        {"/mnt/nas/sub/", kDriveTypeNetwork, "Netzlaufwerk", "nfs4"},
        {"/home/u/remote/x", kDriveTypeNetwork, "Netzlaufwerk", "fuse.sshfs"},
        {"/tmp/x", kDriveTypeRamDisk, "RAM-Disk", "tmpfs"},
        {"relative/x", kDriveTypeNoRoot, "?", "?"},
        {"", kDriveTypeNoRoot, "?", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts from -1 so the test sees that the output parameter is written even for relative
        // or empty paths.
        int type = -1;
        EXPECT_EQ(driveTypeTextOf(c.path, type, mounts, tree.root()), c.text);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(fileSystemOf(c.path, mounts), c.fileSystem);
    }

    // Only 2 through 6 have texts; 0, 1, 7 and -1 all give "?".
    const std::pair<int, const char*> texts[] = {
        {0, "?"},
        {1, "?"},
        {2, "Wechseldatenträger"},
        {3, "Lokaler Datenträger"},
        {4, "Netzlaufwerk"},
        {5, "CD/DVD"},
        {6, "RAM-Disk"},
        {7, "?"},
        {-1, "?"},
    };
    for (auto [type, text] : texts)
        EXPECT_EQ(driveTypeText(type), text) << type;
}

// Each \xHH sequence is decoded as one byte, so a multi-byte UTF-8 character comes from several
// sequences. A sequence cut short, a non-hex one or a lone backslash is kept literally.
TEST(DrivesLabel, LinkNamesAreUnescaped) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"My\\x20Disk", "My Disk"},
        {"a\\x2fb", "a/b"},
        {"Gr\\xc3\\xb6\\xc3\\x9fe", "Gr\xc3\xb6\xc3\x9f"
                                    "e"},
        {"\\x41\\x42", "AB"},
        {"end\\x2", "end\\x2"}, // cut short
        {"\\xZZ", "\\xZZ"},     // not hex
        {"back\\slash", "back\\slash"},
    };
    for (auto [name, label] : cases)
        EXPECT_EQ(unescapeDiskLabel(name), label) << name;
}

// Mountinfo escapes for a path placed into a fixture line.
std::string escapeField(const std::string& path) {
    // Applies the octal escapes mountinfo uses for space and backslash, so a temp root containing
    // them still parses back to the same path.
    std::string out;
    for (char c : path) {
        if (c == ' ')
            out += "\\040";
        else if (c == '\\')
            out += "\\134";
        else
            out += c;
    }
    return out;
}

TEST(DrivesLabel, LabelOfTheVolumeHoldingAPath) {
    TempTree tree;
    // Resolves the temp root so mount points and link targets match paths that have already been
    // resolved. realpath allocates with malloc, hence the std::free.
    char* resolved = ::realpath(tree.root().c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string r = resolved;
    std::free(resolved);

    tree.writeFile("dev/sdb1");
    tree.writeFile("dev/dm-0");
    tree.symlink("../dm-0", "dev/mapper/cryptdata");
    tree.symlink(r + "/dev/sdb1", "by-label/My\\x20Stick");          // absolute link
    tree.symlink("../dev/dm-0", "by-label/CRYPT\\x2fDATA");          // relative, reached through a link
    tree.symlink("../dev/sdc1", "by-label/Gr\\xc3\\xb6\\xc3\\x9fe"); // device node absent
    for (const char* f : {"mnt/stick/folder", "mnt/crypt", "mnt/plain", "mnt/ram", "mnt/umlaut"})
        tree.makeFolder(f);
    // A path through a symlink is expected to reach the stick's mount and its label.
    tree.symlink(r + "/mnt/stick", "link-to-stick");

    const std::string e = escapeField(r);
    // /dev/sdc9 has no label link and tmpfs has no device at all. /dev/sdc1's node is absent, yet
    // a by-label link still names it.
    const MountTable mounts = MountTable::parse("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                                "2 1 8:17 / " +
                                                e + "/mnt/stick rw - vfat " + e +
                                                "/dev/sdb1 rw\n"
                                                "3 1 253:0 / " +
                                                e + "/mnt/crypt rw - ext4 " + e +
                                                "/dev/mapper/cryptdata rw\n"
                                                "4 1 8:41 / " +
                                                e + "/mnt/plain rw - ext4 " + e +
                                                "/dev/sdc9 rw\n"
                                                "5 1 0:30 / " +
                                                e +
                                                "/mnt/ram rw - tmpfs tmpfs rw\n"
                                                "6 1 8:33 / " +
                                                e + "/mnt/umlaut rw - ext4 " + e + "/dev/sdc1 rw\n");
    const std::string byLabel = r + "/by-label";

    struct {
        std::string path;
        const char* label;
        const char* error;
    } cases[] = {
        {r + "/mnt/stick/folder", "My Stick", ""},
        {r + "/link-to-stick", "My Stick", ""},
        {r + "/mnt/crypt", "CRYPT/DATA", ""},
        {r + "/mnt/umlaut",
         "Gr\xc3\xb6\xc3\x9f"
         "e",
         ""},
        {r + "/mnt/plain", "(no label)", ""},
        {r + "/mnt/ram", "(no label)", ""},
        {r + "/mnt/missing", "", "#2 - No such file or directory"},
        {"", "", "#2 - No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Prefilled so the test shows that success clears the text and failure replaces it.
        std::string errorText = "left from before";
        EXPECT_EQ(driveLabelOf(c.path, errorText, mounts, byLabel), c.label);
        EXPECT_EQ(errorText, c.error);
    }

    // The drive list takes its labels from the same links.
    DriveSources sources;
    // This sysfs root does not exist; only labels matter for this part.
    sources.sysfsRoot = r + "/no-sysfs";
    sources.byLabelFolder = byLabel;
    const auto drives = listDrives(mounts, sources);
    // In byte order the six mounts are /, crypt, plain, ram, stick and umlaut, which puts crypt at
    // index 1 and ram at index 3.
    ASSERT_EQ(drives.size(), 6u);
    EXPECT_EQ(drives[1].mountPoint, r + "/mnt/crypt");
    EXPECT_EQ(drives[1].label, "CRYPT/DATA");
    EXPECT_EQ(drives[3].mountPoint, r + "/mnt/ram");
    EXPECT_EQ(drives[3].label, "") << "no label is an empty label in the list";
}

// The network file systems are one list; a folder is a network folder by the mount that holds it,
// or by a configured network mount that is not mounted now.
TEST(Drives, NetworkFoldersByTheirMount) {
    for (const char* type :
         {"nfs", "nfs4", "cifs", "smb3", "9p", "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.gvfsd-fuse"})
        EXPECT_TRUE(isNetworkFsType(type)) << type;
    // Bare "fuse", other fuse subtypes, autofs and the empty string are not treated as network.
    for (const char* type :
         {"ext4", "btrfs", "tmpfs", "vfat", "overlay", "fuse", "fuse.portal", "autofs", ""})
        EXPECT_FALSE(isNetworkFsType(type)) << type;

    // mounted is what is mounted now, and configured is what fstab lists.
    MountFacts facts;
    facts.mounted = MountTable::parse("28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                      "35 28 0:40 / /mnt/nas rw - nfs4 nas:/export rw\n"
                                      "36 28 0:41 / /home/u/remote rw - fuse.sshfs u@host:/home rw\n"
                                      "37 28 0:42 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                                      "38 28 8:17 / /mnt/down/usb rw - vfat /dev/sdb1 rw\n"
                                      "39 28 0:43 / /home rw - ext4 /dev/sda3 rw\n");
    facts.configured = MountTable::parseFstab("/dev/sda2 / ext4 defaults 0 1\n"
                                              "nas:/export /mnt/nas nfs4 defaults 0 0\n"
                                              "//srv/share /mnt/down cifs noauto 0 0\n"
                                              "/dev/sda3 /home ext4 defaults 0 2\n"
                                              "//srv/home /home/u/smb cifs noauto 0 0\n");
    // "/mnt/nasty" shows that a mount point matches only at a path-component boundary.
    // "/mnt/down/usb/x" shows that a deeper local mount wins over the configured share above it.
    const std::pair<const char*, bool> cases[] = {
        {"/mnt/nas", true},
        {"/mnt/nas/films/", true},
        {"/mnt/nasty", false},
        {"/home/u/remote/x", true},
        {"/run/user/1000/gvfs/smb-share:server=s,share=d", true},
        {"/run/user/1000", false},
        {"/mnt/down/x", true},      // configured, not mounted now
        {"/mnt/down/usb/x", false}, // a local mount below the configured share
        {"/home/u/smb", true},
        {"/home/u", false},
        {"/", false},
        {"/srv", false},
        {"mnt/nas", false},
        {"", false},
    };
    for (auto [path, network] : cases)
        EXPECT_EQ(isNetworkFolder(path, facts), network) << path;
    // The configured table alone is enough for an unmounted share.
    EXPECT_TRUE(isNetworkFolder("/mnt/down/x", {MountTable(), facts.configured}));
    // Without fstab, /mnt/down lies only under the local root and is not network.
    EXPECT_FALSE(isNetworkFolder("/mnt/down/x", {facts.mounted, MountTable()}));
}

// Runs against the real machine, so it checks only ranges and consistency.
TEST(DrivesLive, RootOfThisMachine) {
    int type = -1;
    const std::string text = driveTypeTextOf("/", type);
    EXPECT_GE(type, kDriveTypeRemovable);
    EXPECT_LE(type, kDriveTypeRamDisk);
    EXPECT_NE(text, "?");

    const std::string fileSystem = fileSystemOf("/");
    EXPECT_FALSE(fileSystem.empty());
    EXPECT_NE(fileSystem, "?");

    std::string errorText = "x";
    EXPECT_FALSE(driveLabelOf("/", errorText).empty());
    EXPECT_EQ(errorText, "");
    EXPECT_EQ(driveLabelOf("/no/such/folder", errorText), "");
    EXPECT_EQ(errorText, "#2 - No such file or directory");

    const auto space = driveSpace("/");
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->total, 0);
    EXPECT_GT(space->used, 0);
    EXPECT_LE(space->freeForUser, space->total);
    EXPECT_LE(space->used, space->total);
    EXPECT_GT(space->cluster, 0);
    // Total space is expected to be a whole number of clusters.
    EXPECT_EQ(space->total % space->cluster, 0);
    EXPECT_FALSE(driveSpace("/no/such/folder").has_value());

    const auto drives = listDrives();
    ASSERT_FALSE(drives.empty());
    // The root mount is expected to come first in the real drive list.
    EXPECT_EQ(drives.front().mountPoint, "/");
    std::string joined;
    for (const auto& d : drives)
        joined += (joined.empty() ? "" : " ") + d.mountPoint;
    // allDrivesText is expected to give the space-joined mount points in list order for either
    // argument value.
    EXPECT_EQ(allDrivesText(false), joined);
    EXPECT_EQ(allDrivesText(true), joined);
}

} // namespace
