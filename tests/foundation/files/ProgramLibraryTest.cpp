#include "foundation/files/ProgramLibrary.h"

#include "support/ChildProcess.h"
#include "support/TempTree.h"

#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real library of the build: the stand-in window library (19 KB; its segments end past byte
// 12,000, its section header table at the end of the file).
std::string fixtureBytes() {
    std::ifstream in(WINDOW_ENTRY_FIXTURE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// nogroup: a group the tests' user does not own as its private group.
constexpr gid_t kOtherGroup = 65534;
constexpr uid_t kOtherUser = 65534;

struct Case {
    const char* what;
    bool needsRoot; // gives entries to another user
    // Prepares the tree and returns the path to load.
    std::function<std::string(TempTree&, const std::string& library)> make;
    const char* refusal; // a piece of the refusal; nullptr: the library may be loaded
};

std::string put(TempTree& t, const std::string& relative, const std::string& bytes, mode_t mode = 0755) {
    const std::string path = t.writeText(relative, bytes);
    t.chmod(relative, mode);
    return path;
}

TEST(ProgramLibrary, RefusesWhatAnotherUserCouldHaveWrittenAndWhatIsNotWhole) {
    const std::string library = fixtureBytes();
    ASSERT_GT(library.size(), 17000u);
    const Case cases[] = {
        {"a whole library of ours", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l); }, nullptr},
        {"in a folder that everybody may write but with the sticky bit, as /tmp", false,
         [](TempTree& t, const std::string& l) {
             t.makeFolder("shared");
             t.chmod("shared", 01777);
             return put(t, "shared/lib.so", l);
         },
         nullptr},
        {"reached through links of ours", false,
         [](TempTree& t, const std::string& l) {
             put(t, "real/lib.so", l);
             t.symlink("real", "folder-link");
             return t.symlink("folder-link/lib.so", "lib.so");
         },
         nullptr},
        {"written by everybody", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l, 0757); },
         "can be written by every user"},
        {"in a folder everybody may write", false,
         [](TempTree& t, const std::string& l) {
             put(t, "open/lib.so", l);
             t.chmod("open", 0777);
             return t.path("open/lib.so");
         },
         "/open can be written by every user"},
        {"through a link that leads into a folder everybody may write", false,
         [](TempTree& t, const std::string& l) {
             put(t, "open/lib.so", l);
             t.chmod("open", 0777);
             return t.symlink(t.path("open/lib.so"), "lib.so");
         },
         "/open can be written by every user"},
        {"written by a group that is not the owner's own", true,
         [](TempTree& t, const std::string& l) {
             const std::string path = put(t, "lib.so", l, 0775);
             EXPECT_EQ(::chown(path.c_str(), ::geteuid(), kOtherGroup), 0);
             return path;
         },
         "can be written by the group 65534"},
        {"owned by another user", true,
         [](TempTree& t, const std::string& l) {
             const std::string path = put(t, "lib.so", l);
             EXPECT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
             return path;
         },
         "belongs to user 65534"},
        {"in a folder of another user", true,
         [](TempTree& t, const std::string& l) {
             const std::string path = put(t, "theirs/lib.so", l);
             EXPECT_EQ(::chown(t.path("theirs").c_str(), kOtherUser, kOtherGroup), 0);
             return path;
         },
         "/theirs belongs to user 65534"},
        {"through a link of another user", true,
         [](TempTree& t, const std::string& l) {
             put(t, "real.so", l);
             const std::string link = t.symlink("real.so", "lib.so");
             EXPECT_EQ(::lchown(link.c_str(), kOtherUser, kOtherGroup), 0);
             return link;
         },
         "/lib.so belongs to user 65534"},
        {"cut off inside its segments", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l.substr(0, 8000)); },
         "not a whole library: a segment reaches past the end of the file (8000 bytes)"},
        {"cut off inside its section headers", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l.substr(0, l.size() - 1)); },
         "not a whole library: its section headers reach past the end"},
        {"missing", false, [](TempTree& t, const std::string&) { return t.path("lib.so"); },
         "No such file or directory"},
        {"a folder", false, [](TempTree& t, const std::string&) { return t.makeFolder("lib.so"); },
         "is a folder, not a library"},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !runningAsRoot()) continue;
        TempTree t;
        const std::string path = c.make(t, library);
        const std::string refusal = libraryRefusal(path);
        if (!c.refusal) {
            EXPECT_EQ(refusal, "") << c.what;
            continue;
        }
        EXPECT_TRUE(refusal.starts_with(path + ": ")) << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
        EXPECT_EQ(refusal.find('\n'), std::string::npos) << c.what;
    }
}

// Writing by the owner's own group is writing by the owner (the rule Debian's sshd keeps too): root's
// group "root" has no other member on a usual system.
TEST(ProgramLibrary, TheOwnersOwnGroupMayWrite) {
    const group* rootGroup = ::getgrgid(0);
    if (!runningAsRoot() || !rootGroup || std::string(rootGroup->gr_name) != "root" || rootGroup->gr_mem[0])
        GTEST_SKIP() << "needs root and a group root without members";
    TempTree t;
    const std::string path = put(t, "lib.so", fixtureBytes(), 0775);
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    EXPECT_EQ(libraryRefusal(path), "");
}

// A cut-off library ends the process inside the loader (SIGBUS) when it is mapped; refused, it
// never is. A whole one is opened, and its entry found.
TEST(ProgramLibrary, OpensOnlyAfterTheChecks) {
    TempTree t;
    const std::string library = fixtureBytes();
    const std::string cut = put(t, "cut.so", library.substr(0, 8000));
    const ChildOutcome out = runInChild([&] {
        const ProgramLibrary opened = openProgramLibrary(cut);
        return opened.handle ? 1 : opened.error.find("not a whole library") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(out.signal, 0);
    EXPECT_EQ(out.exitStatus, 0);

    const ProgramLibrary whole = openProgramLibrary(put(t, "whole.so", library));
    ASSERT_NE(whole.handle, nullptr) << whole.error;
    EXPECT_EQ(whole.error, "");
    EXPECT_NE(::dlsym(whole.handle, "quolmarRunWindow"), nullptr);
}

} // namespace
