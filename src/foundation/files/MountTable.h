#pragma once
// The mounts this process sees, as /proc/self/mountinfo lists them. Kept general: the drive table
// filters what it shows, this table holds every mount.
#include <string>
#include <string_view>
#include <vector>

struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    std::string root;         // the folder of the mounted file system that appears here ("/" mostly)
    std::string mountPoint;   // where it appears, as seen from our root; unescaped, no "/" at the end
    std::string options;      // per-mount options ("rw,relatime")
    std::string fsType;       // "ext4", "nfs4", "fuse.sshfs", ...
    std::string source;       // "/dev/sda1", "server:/export", "tmpfs"; unescaped
    std::string superOptions; // per-superblock options
};

class MountTable {
public:
    MountTable() = default;
    explicit MountTable(std::vector<MountEntry> entries) : m_entries(std::move(entries)) {}

    // Parses mountinfo text; lines that do not have the mountinfo shape are skipped.
    static MountTable parse(std::string_view text);
    // Reads /proc/self/mountinfo. ok (when given) tells whether it could be read; errno is kept.
    static MountTable current(bool* ok = nullptr);
    // Parses file-system table text (the format of /etc/fstab): source, mount point and type of
    // each entry, mounted or not. Comments, blank lines and entries whose mount point is not an
    // absolute path (swap) are skipped; the entries get the ids 1, 2, ... in order, parent 0, and
    // no root.
    static MountTable parseFstab(std::string_view text);
    // Reads /etc/fstab; empty when it cannot be read.
    static MountTable configured();

    const std::vector<MountEntry>& entries() const { return m_entries; }

    // The mount that holds an absolute path: the longest mount point that is a prefix of the path
    // compared per component ("/home" holds "/home/a" but not "/homework"); of mounts stacked on one
    // point the topmost (of mounts that name each other as parents, the last listed). nullptr for a
    // relative path or when nothing matches. A "/" at the end of the path is ignored.
    const MountEntry* holding(std::string_view path) const;
    // The topmost mount at exactly this point (a "/" at its end is ignored); or nullptr.
    const MountEntry* atMountPoint(std::string_view mountPoint) const;
    const MountEntry* byId(int mountId) const;

private:
    const MountEntry* topmostAt(std::string_view mountPoint) const;

    std::vector<MountEntry> m_entries;
};

// Undoes the octal escapes of mountinfo fields ("\040" blank, "\011" tab, "\012" line break,
// "\134" backslash); any other backslash stays as it is.
std::string unescapeMountField(std::string_view field);

// True for kernel and helper file systems that hold no user data (proc, sysfs, cgroup, ...).
// RAM disks (tmpfs, ramfs) are not pseudo: users keep files there.
bool isPseudoFileSystem(std::string_view fsType);
