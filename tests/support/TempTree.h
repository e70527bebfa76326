#pragma once
// A temporary folder for one test: made under $TMPDIR (or /tmp), removed with everything in it
// when the object goes (folders are made accessible first; symbolic links are never followed).
// Helpers take paths relative to the root and return the full path. When the folder cannot be made
// the constructor throws, which fails the test: there is no fall-back to a shared folder. The tests
// make their temporary folders with it; only the helpers that mount a file system make their mount
// folders themselves, through makeTemporaryFolder.
#include "foundation/settings/ProgramGlobals.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

// A new, empty folder "quolmar-NAME-XXXXXX" in the tests' temporary folder ($TMPDIR, else /tmp),
// for a helper that makes its own (a mount point, an image); "" with errno set when it cannot be
// made. The caller removes it.
std::string makeTemporaryFolder(std::string_view name);

class TempTree {
public:
    enum Use {
        // Also the program's data folder while the object lives: the settings file "Quolmar.ini",
        // the logs and the error reports go here; the data folders before come back at the end.
        ProgramDataFolder,
    };

    TempTree();
    explicit TempTree(Use use);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root folder, without a trailing "/".
    const std::string& root() const { return m_root; }
    // root + "/" + relative ("" gives the root).
    std::string path(std::string_view relative) const;
    // The root with "/" at the end, as the program names folders.
    std::string folder() const { return m_root + "/"; }

    // A file of `size` bytes of `fill`; missing parent folders are made.
    std::string writeFile(std::string_view relative, std::int64_t size = 0, char fill = 'x');
    // A file with this content; missing parent folders are made.
    std::string writeText(std::string_view relative, std::string_view content);
    // A folder and its missing parents.
    std::string makeFolder(std::string_view relative);
    // A symbolic link at `relative` whose text is `target`, exactly as given.
    std::string symlink(std::string_view target, std::string_view relative);
    // A hard link at `relative` to the existing entry `existingRelative`.
    std::string hardlink(std::string_view existingRelative, std::string_view relative);
    // A chain of `levels` nested folders: `relative` and below it "d", "d/d", ...; the deepest holds
    // a file "leaf" of `leafSize` bytes. Made through descriptors, so no depth is too deep. Returns
    // the full path of the top folder.
    std::string makeChain(std::string_view relative, int levels, std::int64_t leafSize = 1);
    // chmod of the entry (never through a symbolic link).
    void chmod(std::string_view relative, mode_t mode);

    // The content of a file, "" when it cannot be read.
    std::string read(std::string_view relative) const;
    // Whether an entry (also a dangling link) exists.
    bool exists(std::string_view relative) const;
    // The names in a folder of the tree ("" the root).
    std::set<std::string> entries(std::string_view relative = "") const;

private:
    void makeParents(const std::string& full);

    std::string m_root;
    std::optional<DataFolders> m_previousDataFolders; // set while this is the program's data folder
};

// True when the tests run with root rights, where permission checks do not apply.
bool runningAsRoot();
