/*
 * Makes and removes per-test temporary folders. Each helper maps its relative path through path()
 * onto m_root and throws std::runtime_error with the errno text when a system call fails. The Use
 * constructor also makes the tree the program's data folder and keeps the folders from before. The
 * destructor restores those folders, then deletes the tree entry by entry through descriptors.
 */
#include "support/TempTree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads errno only here, so it must be called right after the failing call.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("TempTree: " + what + " " + path + ": " + std::strerror(errno));
}

// Removes the entry `name` of the folder dirfd with all it holds, through descriptors so that no
// depth is too deep. Folders get owner rwx first; symbolic links are removed, never followed.
void removeAllAt(int dirfd, const char* name) {
    struct stat st;
    // An entry that is already gone is skipped, and since links are not followed, a link to a
    // folder is unlinked while its target stays.
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    // A folder chmod'ed to 0 or 0500 could not be listed or emptied without the 0700 below.
    if (S_ISDIR(st.st_mode)) {
        ::fchmodat(dirfd, name, 0700, 0);
        int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // On success closedir also closes fd; otherwise fd is closed here.
            if (DIR* dir = ::fdopendir(fd)) {
                while (const dirent* de = ::readdir(dir))
                    if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
                        removeAllAt(::dirfd(dir), de->d_name);
                ::closedir(dir);
            } else {
                ::close(fd);
            }
        }
        ::unlinkat(dirfd, name, AT_REMOVEDIR);
    } else {
        ::unlinkat(dirfd, name, 0);
    }
}

} // namespace

bool runningAsRoot() {
    return ::geteuid() == 0;
}

std::string makeTemporaryFolder(std::string_view name) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR means /tmp, and trailing slashes go while a lone "/" stays, so
    // "/var/tmp//" gives "/var/tmp/quolmar-tree-XXXXXX".
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string pattern = base + "/quolmar-" + std::string(name) + "-XXXXXX";
    // mkdtemp fills the X's in pattern's own buffer, so pattern is the new folder's name.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

TempTree::TempTree() : m_root(makeTemporaryFolder("tree")) {
    if (m_root.empty()) fail("mkdtemp", "quolmar-tree-XXXXXX");
}

// The folder exists before the data folders change, so a failing mkdtemp throws with them
// untouched.
TempTree::TempTree(Use) : TempTree() {
    m_previousDataFolders = dataFolders();
    DataFolders f;
    f.appPath = f.configPath = f.dataPath = folder();
    f.iniFile = path("Quolmar.ini");
    setDataFolders(f);
}

TempTree::~TempTree() {
    // The data folders are restored first, so the program never points at the removed folder.
    if (m_previousDataFolders) setDataFolders(*m_previousDataFolders);
    removeAllAt(AT_FDCWD, m_root.c_str());
}

std::string TempTree::path(std::string_view relative) const {
    if (relative.empty()) return m_root;
    return m_root + "/" + std::string(relative);
}

void TempTree::makeParents(const std::string& full) {
    std::error_code ec;
    fs::create_directories(fs::path(full).parent_path(), ec);
    if (ec) throw std::runtime_error("TempTree: cannot make parents of " + full + ": " + ec.message());
}

std::string TempTree::writeFile(std::string_view relative, std::int64_t size, char fill) {
    return writeText(relative, std::string(static_cast<size_t>(size), fill));
}

std::string TempTree::writeText(std::string_view relative, std::string_view content) {
    std::string full = path(relative);
    makeParents(full);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Checked once after write, which also catches a file that could not be opened.
    if (!out) fail("write", full);
    return full;
}

std::string TempTree::makeFolder(std::string_view relative) {
    std::string full = path(relative);
    std::error_code ec;
    // An existing folder is no error.
    fs::create_directories(full, ec);
    if (ec) throw std::runtime_error("TempTree: cannot make " + full + ": " + ec.message());
    return full;
}

std::string TempTree::makeChain(std::string_view relative, int levels, std::int64_t leafSize) {
    const std::string top = makeFolder(relative);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("open", top);
    // Each level's descriptor is closed once the next is open. With levels 3, leaf goes in
    // top/d/d, and with 1 or less it goes in top itself. An existing "d" makes mkdirat fail, so a
    // second chain at the same place throws.
    for (int i = 1; i < levels; ++i) {
        if (::mkdirat(fd, "d", 0700) != 0) fail("mkdirat", top + " (level " + std::to_string(i) + ")");
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (next < 0) fail("openat", top + " (level " + std::to_string(i) + ")");
        fd = next;
    }
    const int file = ::openat(fd, "leaf", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ::close(fd);
    if (file < 0) fail("leaf", top);
    const std::string bytes(static_cast<size_t>(leafSize), 'x');
    // One write only, and a short write counts as failure.
    const bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(file);
    if (!written) fail("write", top);
    return top;
}

std::string TempTree::symlink(std::string_view target, std::string_view relative) {
    std::string full = path(relative);
    makeParents(full);
    if (::symlink(std::string(target).c_str(), full.c_str()) != 0) fail("symlink", full);
    return full;
}

std::string TempTree::hardlink(std::string_view existingRelative, std::string_view relative) {
    std::string full = path(relative);
    makeParents(full);
    if (::link(path(existingRelative).c_str(), full.c_str()) != 0) fail("link", full);
    return full;
}

void TempTree::chmod(std::string_view relative, mode_t mode) {
    std::string full = path(relative);
    if (::fchmodat(AT_FDCWD, full.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) fail("chmod", full);
}

std::string TempTree::read(std::string_view relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    // A file that cannot be read leaves the stream failed, giving an empty range and "".
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempTree::exists(std::string_view relative) const {
    struct stat st;
    return ::lstat(path(relative).c_str(), &st) == 0;
}

std::set<std::string> TempTree::entries(std::string_view relative) const {
    std::set<std::string> names;
    // directory_iterator skips "." and "..", and throws std::filesystem::filesystem_error when the
    // folder cannot be opened.
    for (const auto& e : fs::directory_iterator(path(relative)))
        names.insert(e.path().filename().string());
    return names;
}
