#pragma once
// A real file system of a given kind (ext4, xfs, btrfs) made in an image file and mounted through a
// loop device on a fresh temporary folder, in the test program's own mount namespace (as
// SmallTmpfs mounts its tmpfs), so that a test sees how that file system hands out inode numbers
// and times. It needs root, loop devices and the kind's mkfs; without them mounted() is false and
// the test skips. Unmounted and removed when the object goes; a test that dies takes the mount
// with its namespace, and the loop device frees itself.
#include <string>
#include <string_view>
#include <vector>

class DiskImage {
public:
    // kind: what mkfs.KIND makes; mkfsOptions go to it before the image's name.
    explicit DiskImage(std::string kind, std::vector<std::string> mkfsOptions = {});
    ~DiskImage();
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }         // why it is not mounted, for the skip message
    const std::string& root() const { return m_mountPoint; } // without a trailing "/"
    std::string path(std::string_view name) const;

    // A file with this content, its folders made as needed; false when it cannot be written.
    bool writeText(std::string_view name, std::string_view content) const;
    // The content of a file, "" when it cannot be read.
    std::string read(std::string_view name) const;

private:
    std::string m_folder; // holds the image and the mount point
    std::string m_mountPoint;
    std::string m_why;
    bool m_mounted = false;
};
