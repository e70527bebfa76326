#pragma once
// A folder on a file system whose reads of some files never answer until the test lets them, as
// on a network share that stopped answering: a small FUSE file system (tests/support/stalled-mount.py,
// run by Debian's python3 with fusepy) mounted in the test program's own mount namespace. Listing the
// folder and looking at its entries answer at once. Mounting needs root, /dev/fuse and the
// packages; without them mounted() is false and why() says what is missing. When the object goes,
// every read is let go, the file system is unmounted and its process ends.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class StalledMount {
public:
    // files: names and contents; stalled: the names whose reads wait.
    StalledMount(const std::vector<std::pair<std::string, std::string>>& files,
                 const std::vector<std::string>& stalled);
    ~StalledMount();
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    // The mount point, without a trailing "/".
    const std::string& root() const { return m_root; }
    std::string path(const std::string& name) const { return m_root + "/" + name; }

    // How many reads of stalled files have started waiting so far.
    int readsWaited() const;
    // Lets the reads of one stalled file answer, now and from now on; "" every file.
    void release(const std::string& name = "");

private:
    std::string m_folder; // holds the mount point and the control files
    std::string m_root;
    std::string m_control;
    std::string m_why;
    pid_t m_child = -1;
    bool m_mounted = false;
};
