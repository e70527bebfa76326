#include "support/SmallTmpfs.h"

#include "support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The mounts of a test program live in a mount namespace of its own, so that a test that ends early
// (a crash, a kill, a time-out) never leaves a tmpfs behind on the machine: the namespace goes with
// the process. Made before main, while the program still has one thread (the kernel refuses it
// later). Without it nothing is mounted.
const bool g_ownMountNamespace = [] {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

} // namespace

bool inOwnMountNamespace() {
    return g_ownMountNamespace;
}

SmallTmpfs::SmallTmpfs(std::size_t bytes, std::size_t inodes) {
    if (!g_ownMountNamespace) {
        m_why = "no mount namespace of the test's own (needs root)";
        return;
    }
    m_root = makeTemporaryFolder("tmpfs");
    if (m_root.empty()) {
        m_why = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
    if (::mount("tmpfs", m_root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        m_mounted = true;
    else
        m_why = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + ")";
}

SmallTmpfs::~SmallTmpfs() {
    if (m_previousDataFolders) setDataFolders(*m_previousDataFolders);
    if (m_mounted) ::umount2(m_root.c_str(), MNT_DETACH);
    if (!m_root.empty()) ::rmdir(m_root.c_str());
}

std::string SmallTmpfs::path(std::string_view name) const {
    return m_root + "/" + std::string(name);
}

bool SmallTmpfs::writeText(std::string_view name, std::string_view content) const {
    const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(fd) == 0 && ok;
}

std::string SmallTmpfs::read(std::string_view name) const {
    std::string text;
    const int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

std::vector<std::string> SmallTmpfs::names() const {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(m_root.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                found.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void SmallTmpfs::fill() const {
    const int fd = ::open(path(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Whole pages first, then single bytes for the last partial page.
    const std::string page(4096, 'f');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

bool SmallTmpfs::makeReadOnly() const {
    return m_mounted && ::mount(nullptr, m_root.c_str(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

bool SmallTmpfs::refuseWrites(int error) const {
    if (error != ENOSPC) return error == EROFS && makeReadOnly();
    fill();
    return true;
}

void SmallTmpfs::useAsDataFolder() {
    if (!m_previousDataFolders) m_previousDataFolders = dataFolders();
    DataFolders f;
    f.appPath = f.configPath = f.dataPath = m_root + "/";
    f.iniFile = path("Quolmar.ini");
    setDataFolders(f);
}
