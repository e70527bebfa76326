#pragma once
// A tmpfs of a few kilobytes on a fresh temporary folder, for tests that need a full disk: fill()
// takes every free byte, so the next write of a new file fails with ENOSPC. Mounting needs root
// (CAP_SYS_ADMIN) and happens in a mount namespace of the test program's own; without it mounted()
// is false and the test skips. The file system is unmounted and the folder removed when the object
// goes.
#include "foundation/settings/ProgramGlobals.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether the test program runs in a mount namespace of its own (made before main; needs root).
bool inOwnMountNamespace();

class SmallTmpfs {
public:
    // bytes: the size; inodes: how many files and folders it holds at most (0: tmpfs's default).
    explicit SmallTmpfs(std::size_t bytes = 64 * 1024, std::size_t inodes = 0);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    // Why it is not mounted, for the skip message.
    const std::string& why() const { return m_why; }
    // The mount point, without a trailing "/".
    const std::string& root() const { return m_root; }
    std::string path(std::string_view name) const;

    // A file with this content; false when it does not fit.
    bool writeText(std::string_view name, std::string_view content) const;
    // The content of a file, "" when it cannot be read.
    std::string read(std::string_view name) const;
    // The names in the root folder, sorted.
    std::vector<std::string> names() const;
    // Fills the rest of the space with the file ".filler"; afterwards no new block can be had.
    void fill() const;
    // Mounts it again read-only: afterwards every write fails with EROFS. False when refused.
    bool makeReadOnly() const;
    // Makes every write fail from now on with error: ENOSPC (filled) or EROFS (read-only). False
    // when that could not be done.
    bool refuseWrites(int error) const;
    // Makes it the program's data folder (settings file, logs, reports) until the object goes, as
    // TempTree's ProgramDataFolder does.
    void useAsDataFolder();

private:
    std::string m_root;
    std::string m_why;
    bool m_mounted = false;
    std::optional<DataFolders> m_previousDataFolders; // set while this is the data folder
};
