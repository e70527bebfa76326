// The README's two commands, run.sh and test.sh, from another folder and from a checkout whose path
// holds blanks: the program starts in the caller's folder with its arguments untouched after only
// what it needs was built, and the tests run from the checkout's whole build. The set-up script, the program
// and ctest are stand-ins that write down where they ran and what they were given.
#include "support/ChildProcess.h"
#include "support/SourceFolder.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A stand-in that appends its name, its working folder, the targets it was asked to build (when
// any) and its arguments, one a line, to `log`.
std::string recorder(const std::string& log) {
    return "#!/bin/sh\n{ echo \"$(basename \"$0\") in $(pwd)\"; "
           "[ -n \"$QUOLMAR_TARGETS\" ] && echo \"targets=$QUOLMAR_TARGETS\"; "
           "for a in \"$@\"; do echo \"arg=$a\"; done; } >> '" +
           log + "'\n";
}

// A copy of the checkout's script in a fake checkout whose set-up script and program record.
struct FakeCheckout {
    TempTree tree;
    std::string checkout = tree.path("check out");
    std::string caller = tree.makeFolder("caller folder");
    std::string log = tree.path("calls.log");

    FakeCheckout() {
        for (const std::string script : {"run.sh", "test.sh"}) {
            std::ifstream source(sourcePath(script));
            tree.writeText("check out/" + script, std::string(std::istreambuf_iterator<char>(source), {}));
            tree.chmod("check out/" + script, 0755);
        }
        for (const char* stub : {"check out/scripts/setup.sh", "check out/build/quolmar", "bin/ctest"}) {
            tree.writeText(stub, recorder(log));
            tree.chmod(stub, 0755);
        }
    }

    // Runs the script from the caller's folder with bin/ first on the PATH.
    int run(const std::string& script, const std::vector<std::string>& args) {
        const std::string path = tree.path("bin") + ":" + std::getenv("PATH");
        const std::string program = checkout + "/" + script;
        return runInChild([&] {
                   if (::chdir(caller.c_str()) != 0) return 90;
                   ::setenv("PATH", path.c_str(), 1);
                   std::vector<char*> argv{const_cast<char*>(program.c_str())};
                   for (const std::string& a : args)
                       argv.push_back(const_cast<char*>(a.c_str()));
                   argv.push_back(nullptr);
                   ::execv(program.c_str(), argv.data());
                   return 91;
               })
            .exitStatus;
    }
};

TEST(LaunchScripts, RunStartsTheProgramInTheCallersFolder) {
    FakeCheckout f;
    ASSERT_EQ(f.run("run.sh", {"-s1", "here.csv", ".", "two words"}), 0);
    // The checkout's build is set up; the program runs where the caller is.
    const std::string log = f.tree.read("calls.log");
    EXPECT_NE(log.find("setup.sh in "), std::string::npos) << log;
    // Only what runs is built: the program (with its window, modules and splitter) and the catalogues.
    EXPECT_NE(log.find("\ntargets=quolmar quolmar_lang\n"), std::string::npos) << log;
    EXPECT_NE(
        log.find("\narg=build\nquolmar in " + f.caller + "\narg=-s1\narg=here.csv\narg=.\narg=two words\n"),
        std::string::npos)
        << log;
}

TEST(LaunchScripts, TestRunsTheChecksOfTheCheckoutsBuildFromAnyFolder) {
    FakeCheckout f;
    ASSERT_EQ(f.run("test.sh", {}), 0);
    const std::string log = f.tree.read("calls.log");
    EXPECT_NE(log.find("\narg=build\nctest in "), std::string::npos) << log;
    EXPECT_EQ(log.find("targets="), std::string::npos) << "test.sh builds everything: " << log;
    EXPECT_NE(log.find("\narg=--test-dir\narg=" + f.checkout + "/build\n"), std::string::npos) << log;
}

} // namespace
