/*
 * Makes a file system of the chosen kind in a sparse image file inside a fresh temporary folder
 * and loop-mounts it there for tests. The constructor works step by step and stops at the first
 * failure, leaving the reason in m_why. Only a full success sets m_mounted. The destructor undoes
 * each step that was taken: it detaches the mount, then removes the mount point, the image and the
 * folder. path, writeText and read all resolve names under the mount point.
 */
#include "support/DiskImage.h"

#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The smallest image each kind accepts, sparse: it costs only what is written.
off_t imageBytes(const std::string& kind) {
    if (kind == "xfs") return 320 << 20;
    if (kind == "btrfs") return 128 << 20;
    return 32 << 20;
}

// Runs a program found on PATH with its output thrown away; "" when it exited 0, else why not.
std::string run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // posix_spawnp needs argv to end in a null pointer; the entries point into args, which lives
    // until the child is spawned.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return args[0] + ": " + std::strerror(err);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // status is the raw wait status, not the exit code: a program that exits with 1 shows as 256.
    return args[0] + " failed (status " + std::to_string(status) + ")";
}

} // namespace

DiskImage::DiskImage(std::string kind, std::vector<std::string> mkfsOptions) {
    if (!inOwnMountNamespace()) {
        m_why = "no mount namespace of the test's own (needs root)";
        return;
    }
    m_folder = makeTemporaryFolder(kind);
    if (m_folder.empty()) {
        m_why = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    m_mountPoint = m_folder + "/mnt";
    const std::string image = m_folder + "/image";
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // ftruncate on the new, empty file gives it its full size without writing blocks, so the image
    // stays sparse.
    const bool sized = fd >= 0 && ::ftruncate(fd, imageBytes(kind)) == 0;
    if (fd >= 0) ::close(fd);
    if (!sized || ::mkdir(m_mountPoint.c_str(), 0755) != 0) {
        m_why = std::string("image: ") + std::strerror(errno);
        return;
    }
    // ext4's mkfs forces with -F, the others with -f; for "xfs" this yields mkfs.xfs -f -q, then
    // the options, then the image.
    std::vector<std::string> mkfs{"mkfs." + kind, kind == "ext4" ? "-F" : "-f", "-q"};
    mkfs.insert(mkfs.end(), mkfsOptions.begin(), mkfsOptions.end());
    mkfs.push_back(image);
    m_why = run(mkfs);
    // Mounts only when mkfs succeeded, so m_why keeps the first failure.
    if (m_why.empty()) m_why = run({"mount", "-o", "loop", image, m_mountPoint});
    m_mounted = m_why.empty();
    if (!m_mounted) m_why = "cannot make and mount " + kind + " here: " + m_why;
}

DiskImage::~DiskImage() {
    // A detached unmount does not fail on files that are still open, so the rmdir calls below can
    // follow at once.
    if (m_mounted) ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    if (m_folder.empty()) return;
    ::rmdir(m_mountPoint.c_str());
    ::unlink((m_folder + "/image").c_str());
    ::rmdir(m_folder.c_str());
}

std::string DiskImage::path(std::string_view name) const {
    return m_mountPoint + "/" + std::string(name);
}

bool DiskImage::writeText(std::string_view name, std::string_view content) const {
    const std::filesystem::path file = path(name);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    // False when the folders could not be made or the stream failed on open, write or close.
    return !ec && out.good();
}

std::string DiskImage::read(std::string_view name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
