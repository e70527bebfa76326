/*
 * Checks the mount table parser on lines in the kernel's mountinfo format and in fstab format:
 * fields split on single blanks, octal escapes such as \040 decoded, and lines that do not fit
 * skipped. The parsed entries answer three lookups. holding finds the mount that contains a path
 * by whole path components, taking the later of stacked mounts; atMountPoint finds the mount at
 * exactly a path; byId finds one by its mount id. Further tests read the running system's table
 * and sort file-system types into pseudo and not.
 */
#include "foundation/files/MountTable.h"

#include <gtest/gtest.h>

namespace {

// Of these eight lines the prose one is skipped, which leaves seven entries indexed 0 to 6, so
// index 6 is mount 44. Mount 40 carries two optional fields before the "-" separator and 41
// carries none. Mount 43 sits on top of 42 at /home. The last mount point ends in a backslash and
// one digit, which is not a complete three-digit escape.
const char* const kMountinfo =
    "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:5 - proc proc rw\n"
    "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "40 1 8:17 / /media/u/My\\040Disk rw,nosuid shared:60 master:2 - vfat /dev/sdb1 rw,uid=1000\n"
    "41 1 0:50 /sub /srv/back\\134slash\\011tab rw - nfs4 server:/export\\040share rw,vers=4.2\n"
    "this line is not mountinfo\n"
    "42 1 0:51 / /home rw - ext4 /dev/sda2 rw\n"
    "43 42 0:52 / /home rw - tmpfs tmpfs rw\n"
    "44 1 0:53 / /mnt/odd\\0 rw - tmpfs tmpfs rw\n";

TEST(MountTable, ParsesFieldsAndEscapes) {
    MountTable t = MountTable::parse(kMountinfo);
    ASSERT_EQ(t.entries().size(), 7u);
    const MountEntry& usb = t.entries()[2];
    EXPECT_EQ(usb.mountId, 40);
    EXPECT_EQ(usb.parentId, 1);
    EXPECT_EQ(usb.devMajor, 8u);
    EXPECT_EQ(usb.devMinor, 17u);
    EXPECT_EQ(usb.root, "/");
    EXPECT_EQ(usb.mountPoint, "/media/u/My Disk");
    EXPECT_EQ(usb.options, "rw,nosuid");
    EXPECT_EQ(usb.fsType, "vfat");
    EXPECT_EQ(usb.source, "/dev/sdb1");
    EXPECT_EQ(usb.superOptions, "rw,uid=1000");

    const MountEntry& nfs = t.entries()[3];
    EXPECT_EQ(nfs.root, "/sub");
    // \134 decodes to a backslash and \011 to a tab, so the expected string holds both characters
    // literally.
    EXPECT_EQ(nfs.mountPoint, "/srv/back\\slash\ttab");
    EXPECT_EQ(nfs.source, "server:/export share");
    EXPECT_EQ(t.entries()[6].mountPoint, "/mnt/odd\\0") << "an incomplete escape stays as it is";
}

// The two blanks after "tmpfs" in the first line mark an empty source field. Collapsing runs of
// blanks would instead take "rw" as the source and leave the super options empty.
TEST(MountTable, FieldsAreSplitOnSingleBlanksAsTheKernelWritesThem) {
    // The kernel's lines for `mount -t tmpfs "" /m/e` and `mount -t tmpfs "my src" "/m/with space"`
    // (made in a private mount namespace). findmnt reads them as: source empty (null in its JSON
    // output), type tmpfs, file-system options "rw"; and source "my src" at "/m/with space".
    const MountTable t =
        MountTable::parse("67 47 0:41 / /m/e rw,relatime - tmpfs  rw\n"
                          "68 47 0:42 / /m/with\\040space rw,relatime - tmpfs my\\040src rw\n");
    ASSERT_EQ(t.entries().size(), 2u);
    struct Expected {
        const char* mountPoint;
        const char* source;
    };
    const Expected expected[] = {{"/m/e", ""}, {"/m/with space", "my src"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const MountEntry& e = t.entries()[i];
        EXPECT_EQ(e.mountPoint, expected[i].mountPoint);
        EXPECT_EQ(e.fsType, "tmpfs");
        EXPECT_EQ(e.source, expected[i].source);
        EXPECT_EQ(e.superOptions, "rw");
        EXPECT_EQ(e.options, "rw,relatime");
    }
}

// The comment lines, the indented comment and the blank line are skipped, and only four entries
// result. The swap line and the line that names no type are not among them, so index 3 is the
// tmpfs line.
TEST(MountTable, FileSystemTableEntries) {
    const MountTable t = MountTable::parseFstab("# <file system> <mount point> <type> <options>\n"
                                                "UUID=1234\t/\text4\terrors=remount-ro 0 1\n"
                                                "\n"
                                                "   # indented comment\n"
                                                "/dev/sda3 none swap sw 0 0\n"
                                                "nas:/export /mnt/nas/ nfs4 noauto,user 0 0\n"
                                                "//srv/a\\040b /mnt/my\\040share cifs credentials=x 0 0\n"
                                                "/dev/sdb1 /media/usb\r\n"
                                                "tmpfs /tmp tmpfs\r\n");
    ASSERT_EQ(t.entries().size(), 4u);
    EXPECT_EQ(t.entries()[0].mountPoint, "/");
    EXPECT_EQ(t.entries()[0].fsType, "ext4");
    EXPECT_EQ(t.entries()[1].mountPoint, "/mnt/nas"); // without its "/" at the end
    EXPECT_EQ(t.entries()[1].source, "nas:/export");
    EXPECT_EQ(t.entries()[2].mountPoint, "/mnt/my share");
    EXPECT_EQ(t.entries()[2].source, "//srv/a b");
    EXPECT_EQ(t.entries()[3].fsType, "tmpfs") << "a carriage return ends a field";
    // "/mnt/nasty" starts with the characters of "/mnt/nas" but does not match its whole
    // component, so it falls to the root entry.
    EXPECT_EQ(t.holding("/mnt/nas/films")->fsType, "nfs4");
    EXPECT_EQ(t.holding("/mnt/nasty")->fsType, "ext4");
}

TEST(MountTable, WhichMountHoldsAPath) {
    MountTable t = MountTable::parse(kMountinfo);
    struct {
        const char* path;
        int id; // 0: none
    } cases[] = {
        {"/", 1},
        {"/etc/passwd", 1},
        {"/proc", 22},
        {"/proc/self", 22},
        {"/processes", 1},
        {"/media/u/My Disk/photos/a.jpg", 40},
        {"/media/u/My Disk/", 40},
        {"/media/u/My Diskette", 1},
        {"/home/u", 43}, // the mount on top of the stack
        {"relative/path", 0},
        {"", 0},
    };
    // The root mount answers every absolute path that no deeper mount holds, so "/processes" gets
    // 1 rather than /proc's 22. Paths that are not absolute get no mount at all.
    for (auto c : cases) {
        SCOPED_TRACE(c.path);
        const MountEntry* m = t.holding(c.path);
        EXPECT_EQ(m ? m->mountId : 0, c.id);
    }
    ASSERT_NE(t.atMountPoint("/home/"), nullptr);
    EXPECT_EQ(t.atMountPoint("/home/")->mountId, 43);
    EXPECT_EQ(t.atMountPoint("/media"), nullptr);
    ASSERT_NE(t.byId(41), nullptr);
    EXPECT_EQ(t.byId(41)->fsType, "nfs4");
    EXPECT_EQ(t.byId(99), nullptr);
}

TEST(MountTable, OddMountPointsAndParentsAreStillFound) {
    struct Case {
        const char* what;
        const char* mountinfo;
        const char* path; // holding() and, with its trailing "/" dropped, atMountPoint()
        int id;
    };
    const Case cases[] = {
        {"a mount point written with a trailing slash",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "30 1 8:2 / /mnt/data/ rw - ext4 /dev/sdb1 rw\n",
         "/mnt/data", 30},
        {"the same, for a path below it",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "30 1 8:2 / /mnt/data// rw - ext4 /dev/sdb1 rw\n",
         "/mnt/data/photos/a.jpg", 30},
        {"two mounts naming each other as parent: the later one",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "40 41 0:40 / /mnt/x rw - tmpfs tmpfs rw\n"
         "41 40 0:41 / /mnt/x rw - tmpfs tmpfs rw\n",
         "/mnt/x/file", 41},
        {"a mount naming itself as parent",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "50 50 0:50 / /mnt/y rw - tmpfs tmpfs rw\n",
         "/mnt/y", 50},
    };
    // In the last two cases the parent ids form loops, and the lookups must still return the
    // expected entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MountTable t = MountTable::parse(c.mountinfo);
        const MountEntry* held = t.holding(c.path);
        EXPECT_EQ(held ? held->mountId : 0, c.id);
        // Only paths that are themselves the mount point go to atMountPoint. "/mnt/data" has no
        // '/' from index 5 on, while "/mnt/x/file" has one at index 6.
        if (std::string_view(c.path).find('/', 5) == std::string_view::npos) {
            const MountEntry* at = t.atMountPoint(c.path);
            EXPECT_EQ(at ? at->mountId : 0, c.id);
        }
    }
}

// Reads the running system's table, so it assumes only that reading succeeds and that some mount
// sits at "/".
TEST(MountTable, LiveTableHasTheRoot) {
    bool ok = false;
    MountTable t = MountTable::current(&ok);
    ASSERT_TRUE(ok);
    const MountEntry* root = t.holding("/");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mountPoint, "/");
}

TEST(MountTable, PseudoFileSystems) {
    for (const char* type : {"proc", "sysfs", "cgroup2", "devpts", "tracefs", "devtmpfs"})
        EXPECT_TRUE(isPseudoFileSystem(type)) << type;
    // tmpfs and overlay are expected among the non-pseudo types, alongside disk and network file
    // systems.
    for (const char* type :
         {"ext4", "btrfs", "xfs", "vfat", "nfs4", "cifs", "fuse.sshfs", "tmpfs", "overlay"})
        EXPECT_FALSE(isPseudoFileSystem(type)) << type;
}

} // namespace
