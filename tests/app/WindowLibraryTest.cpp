#include "app/WindowLibrary.h"

#include "support/ChildProcess.h"
#include "support/TempTree.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// What the loader finds in the program's folder, and what it must do with it.
struct Case {
    const char* what;
    std::function<void(TempTree&)> make; // prepares the folder
    int status;
    const char* says;
};

// The stand-in window library's first bytes (all when size is 0), as the library in t, with mode.
void copyFixture(TempTree& t, std::size_t size, mode_t mode) {
    std::ifstream in(WINDOW_ENTRY_FIXTURE, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (size > 0) bytes.resize(size);
    t.writeText(kWindowLibraryName, bytes);
    t.chmod(kWindowLibraryName, mode);
}

TEST(WindowLibrary, LoadsTheEntryOrSaysInOneLineWhyNot) {
    // A real library without the entry point: the loaded maths library under the window's name.
    Dl_info maths{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &maths), 0);
    const std::string mathsPath = maths.dli_fname;
    const Case cases[] = {
        {"missing", [](TempTree&) {}, 1, "No such file"},
        {"not a library", [](TempTree& t) { t.writeText(kWindowLibraryName, "not a library\n"); }, 1,
         kWindowLibraryName},
        {"no entry point", [&](TempTree& t) { t.symlink(mathsPath, kWindowLibraryName); }, 1,
         kWindowEntryName},
        {"the entry runs", [](TempTree& t) { t.symlink(WINDOW_ENTRY_FIXTURE, kWindowLibraryName); }, 42,
         "window entry: 2 /some/folder"},
        {"a copy runs", [](TempTree& t) { copyFixture(t, 0, 0755); }, 42, "window entry: 2 /some/folder"},
        // Mapped, a cut-off library would end the program with SIGBUS inside the loader.
        {"cut off", [](TempTree& t) { copyFixture(t, 8000, 0755); }, 1, "not a whole library"},
        {"written by every user", [](TempTree& t) { copyFixture(t, 0, 0757); }, 1,
         "can be written by every user"},
    };
    for (const Case& c : cases) {
        TempTree folder;
        c.make(folder);
        const ChildOutcome out = runInChild([&] {
            const char* argv[] = {"quolmar", "/some/folder", nullptr};
            return runWindowLibrary(folder.root() + "/", 2, const_cast<char**>(argv));
        });
        EXPECT_EQ(out.exitStatus, c.status) << c.what;
        EXPECT_NE(out.stderrText.find(c.says), std::string::npos) << c.what << ": " << out.stderrText;
        EXPECT_EQ(std::count(out.stderrText.begin(), out.stderrText.end(), '\n'), 1)
            << c.what << ": " << out.stderrText;
    }
}

} // namespace
