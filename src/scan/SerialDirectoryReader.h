#pragma once
// The one-thread reader: each folder is opened relative to its parent's descriptor, its names are
// read with getdents64 into a reused arena and sorted by bytes, and each entry is described with
// statx when the walk asks for it. Buffers belong to the depth they serve and are reused, so
// reading allocates nothing per entry once the buffers have grown.
//
// Descriptors: one per open level, at most kMaxOpenFolders; deeper walks close the shallowest
// ones and open them again by path when the walk comes back to them (a root opened from a
// descriptor: by the path below that folder, from it).
#include "foundation/files/UniqueFd.h"
#include "scan/DirectoryListing.h"
#include "scan/DirectoryReader.h"

#include <cstdint>
#include <memory>
#include <vector>

class SerialDirectoryReader final : public DirectoryReader {
public:
    static constexpr std::size_t kMaxOpenFolders = 64;

    SerialDirectoryReader();
    ~SerialDirectoryReader() override;
    SerialDirectoryReader(const SerialDirectoryReader&) = delete;
    SerialDirectoryReader& operator=(const SerialDirectoryReader&) = delete;

    void openRoot(const std::string& path) override;
    void openRootAt(int folderFd, const std::string& path) override;
    void openChild(std::size_t index, const ListedEntry& entry, const std::string& path) override;
    void close() override;

    std::size_t entryCount() const override;
    const ListedEntry* entry(std::size_t index) override;
    int error() const override;
    HardlinkKey folderKey() override;

    // Open folders (the depth of the walk) and open descriptors; for tests.
    std::size_t depth() const { return m_depth; }
    std::size_t openDescriptors() const { return m_openCount; }

private:
    struct Level {
        int fd = -1;                      // -1: closed to save descriptors, or the open failed
        bool opened = false;              // false: the open failed
        int error = 0;                    // first failure
        std::size_t pathLength = 0;       // the folder is m_path cut to this length
        std::vector<char> names;          // NUL-terminated names, in listing order
        std::vector<std::uint32_t> order; // offsets into names, sorted by name bytes
        ListedEntry current;              // the entry last described
    };

    Level& push(const std::string& path);
    // An opened folder's descriptor: kept and listed; fd < 0: the level keeps err (EIO for none).
    void adopt(Level& level, int fd, int err);
    void list(Level& level);
    int descriptorOf(Level& level); // opens a closed level again by path; -1 when that fails
    void openRootLevel(const std::string& path, int pathFd);
    void limitOpenDescriptors();

    std::vector<std::unique_ptr<Level>> m_levels; // kept for reuse; the first m_depth are open
    std::size_t m_depth = 0;
    std::size_t m_openCount = 0;
    std::size_t m_closedBelow = 0; // every level below this index has no descriptor
    DirentBuffer m_direntBuffer;
    std::string m_path;    // the innermost folder, "/" at the end; each level's path is a prefix of it
    UniqueFd m_rootFolder; // a root opened from a descriptor: that folder (O_PATH); else none
};
