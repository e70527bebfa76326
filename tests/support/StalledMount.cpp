/*
 * Starts a FUSE file system in a forked python3 child and polls until it is mounted at m_root,
 * while a control folder beside the mount point carries everything else. The constructor writes
 * spec.json there before forking, and any failure leaves m_mounted false with a reason in m_why.
 * readsWaited() and release() only read or create files in that folder. The destructor releases
 * every read, stops the child, unmounts and removes the folder, in that order.
 */
#include "support/StalledMount.h"

#include "support/SmallTmpfs.h"
#include "support/SourceFolder.h"
#include "support/TempTree.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr long kFuseMagic = 0x65735546;
// An absolute path, because execl does not search PATH.
constexpr const char* kPython = "/usr/bin/python3";

// Three bytes become four digits, and a digit is written only while i + k <= size, so two bytes
// give three digits and "=", and one byte gives two digits and "==".
std::string base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        for (std::size_t k = 0; k < 4; ++k)
            out += i + k <= bytes.size() ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Puts a backslash only before '"' and '\\', so a"b becomes "a\"b".
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool isFuseMount(const std::string& path) {
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
}

} // namespace

StalledMount::StalledMount(const std::vector<std::pair<std::string, std::string>>& files,
                           const std::vector<std::string>& stalled) {
    if (!inOwnMountNamespace()) {
        m_why = "no mount namespace of the test's own (needs root)";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = "no /dev/fuse here";
        return;
    }
    // Debian's python, which the package's fusepy belongs to, whatever else the PATH offers.
    if (std::system(std::string(kPython).append(" -c 'import fusepy' 2>/dev/null").c_str()) != 0) {
        m_why = "python3 with fusepy (python3-fusepy) is not installed";
        return;
    }
    m_folder = makeTemporaryFolder("stalled");
    if (m_folder.empty()) {
        m_why = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    m_root = m_folder + "/share";
    m_control = m_folder + "/control";
    ::mkdir(m_root.c_str(), 0755);
    ::mkdir(m_control.c_str(), 0755);
    // The block closes the stream, so spec.json is complete before the child can read it.
    const std::string spec = m_control + "/spec.json";
    {
        std::ofstream out(spec);
        out << "{\"files\": {";
        for (std::size_t i = 0; i < files.size(); ++i)
            out << (i ? ", " : "") << jsonString(files[i].first) << ": \"" << base64(files[i].second) << "\"";
        out << "}, \"stalled\": [";
        for (std::size_t i = 0; i < stalled.size(); ++i)
            out << (i ? ", " : "") << jsonString(stalled[i]);
        out << "]}";
    }
    const std::string script = sourcePath("tests/support/stalled-mount.py");
    m_child = ::fork();
    // If exec fails, _exit(127) ends the child without running the copied parent's static
    // destructors, and the poll below then sees it exit.
    if (m_child == 0) {
        ::execl(kPython, kPython, script.c_str(), m_root.c_str(), spec.c_str(), m_control.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (m_child < 0) {
        m_why = std::string("fork: ") + std::strerror(errno);
        return;
    }
    // Until the file system is there, or its process ended.
    for (int tries = 0; tries < 1000 && !m_mounted; ++tries) {
        int status = 0;
        if (::waitpid(m_child, &status, WNOHANG) == m_child) {
            m_child = -1;
            m_why = "the FUSE file system could not be mounted";
            return;
        }
        m_mounted = isFuseMount(m_root);
        if (!m_mounted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!m_mounted) m_why = "the FUSE file system did not come up";
}

StalledMount::~StalledMount() {
    if (!m_control.empty()) release();
    // The file system unmounts itself as it ends; one that could not is taken off here.
    if (m_child > 0) {
        ::kill(m_child, SIGTERM);
        ::waitpid(m_child, nullptr, 0);
    }
    // MNT_DETACH takes the mount off even while it is busy, so remove_all below does not walk into
    // it.
    if (m_mounted && isFuseMount(m_root)) ::umount2(m_root.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}

// A missing "waiting" file reads as 0.
int StalledMount::readsWaited() const {
    std::ifstream in(m_control + "/waiting");
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

// The temporary stream is closed at once, so the empty file's existence is the whole signal.
void StalledMount::release(const std::string& name) {
    std::ofstream(m_control + (name.empty() ? "/release" : "/release-" + name));
}
