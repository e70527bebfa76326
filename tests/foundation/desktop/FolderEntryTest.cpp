// The folder entry for the file manager: written where the desktop looks, valid by the desktop
// entry rules, starting exactly the program's path with the folder, kept current and removed.
#include "foundation/desktop/FolderEntry.h"

#include "foundation/desktop/DesktopEntry.h"
#include "foundation/desktop/ExecFieldCodes.h"
#include "foundation/files/FileRead.h"
#include "support/TempTree.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace {

// An environment of a few variables; every other one is unset.
struct FakeEnv {
    std::map<std::string, std::string> vars;
    EnvLookup lookup() const {
        return [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
};

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool validates(const std::string& file, std::string* output) {
    const std::string log = file + ".validate";
    const std::string command =
        "desktop-file-validate " + shellQuoted(file) + " >" + shellQuoted(log) + " 2>&1";
    const int status = std::system(command.c_str());
    std::string text;
    readRegularFile(log, text);
    std::remove(log.c_str());
    if (output) *output = text;
    return status == 0 && text.empty(); // warnings count as failures too
}

TEST(FolderEntry, WrittenValidStartsTheProgramWithTheFolderAndRemoved) {
    ASSERT_EQ(std::system("command -v desktop-file-validate >/dev/null 2>&1"), 0)
        << "desktop-file-validate (package desktop-file-utils) is needed";
    TempTree data{TempTree::ProgramDataFolder}; // the debug log goes here
    TempTree tree;
    FakeEnv env;
    env.vars["XDG_DATA_HOME"] = tree.path("data");
    env.vars["PATH"] = tree.makeFolder("bin");
    tree.writeText("bin/update-desktop-database", "#!/bin/sh\n");
    tree.chmod("bin/update-desktop-database", 0755);
    std::vector<std::vector<std::string>> runs;
    FolderEntrySetup setup;
    setup.env = env.lookup();
    setup.run = [&](const std::vector<std::string>& command) { runs.push_back(command); };

    const std::string entryFile = tree.path("data/applications/quolmar-folder.desktop");
    ASSERT_EQ(folderEntryPath(setup.env), entryFile);
    // Program paths with what the Exec rules must quote; the folder is passed as one argument.
    const char* const programs[] = {
        "/usr/bin/quolmar",
        "/opt/My Apps/quolmar",
        "/tmp/100% sure/quolmar %f",
        "/home/u/$(touch pwned)/`id`/quolmar",
        "/srv/back\\slash \"quoted\"/quolmar",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        runs.clear();
        setup.programPath = program;
        ASSERT_TRUE(setFolderMenuEntry(1, setup));
        std::string complaints;
        EXPECT_TRUE(validates(entryFile, &complaints))
            << complaints << tree.read("data/applications/quolmar-folder.desktop");

        DesktopEntry e;
        ASSERT_TRUE(DesktopEntry::load(entryFile, e));
        EXPECT_EQ(e.string("Type"), "Application");
        EXPECT_EQ(e.strings("MimeType"), std::vector<std::string>{"inode/directory"});
        EXPECT_TRUE(e.boolean("NoDisplay"));
        EXPECT_EQ(e.string("Name"), "Quolmar");
        EXPECT_FALSE(e.string("Comment").empty());
        std::vector<std::string> args;
        ASSERT_TRUE(splitExecLine(e.string("Exec"), args));
        EXPECT_EQ(expandExecLine(args, {"/home/u/My Folder"}),
                  (std::vector<std::vector<std::string>>{{program, "/home/u/My Folder"}}));
        EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{
                            {"update-desktop-database", tree.path("data/applications")}}));
    }

    // The same entry again changes nothing, so the cache is left alone.
    runs.clear();
    EXPECT_TRUE(setFolderMenuEntry(1, setup));
    EXPECT_TRUE(runs.empty());

    // Every other mode removes it; nothing to remove is no failure and no cache update.
    for (int mode : {0, 2, -1}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(setFolderMenuEntry(1, setup));
        runs.clear();
        EXPECT_TRUE(setFolderMenuEntry(mode, setup));
        EXPECT_FALSE(tree.exists("data/applications/quolmar-folder.desktop"));
        EXPECT_EQ(runs.size(), 1u);
        runs.clear();
        EXPECT_TRUE(setFolderMenuEntry(mode, setup));
        EXPECT_TRUE(runs.empty());
    }
}

TEST(FolderEntry, TheDesktopFindsItForFolders) {
    if (std::system("command -v update-desktop-database >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "update-desktop-database (package desktop-file-utils) is not installed";
    TempTree data{TempTree::ProgramDataFolder};
    TempTree tree;
    FakeEnv env;
    env.vars["XDG_DATA_HOME"] = tree.path("share");
    env.vars["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    FolderEntrySetup setup;
    setup.env = env.lookup();
    setup.programPath = "/opt/quolmar/quolmar";
    ASSERT_TRUE(setFolderMenuEntry(1, setup)); // the real cache updater runs
    const std::string cache = tree.read("share/applications/mimeinfo.cache");
    EXPECT_NE(cache.find("inode/directory=quolmar-folder.desktop;"), std::string::npos) << cache;
    ASSERT_TRUE(setFolderMenuEntry(0, setup));
    EXPECT_EQ(tree.read("share/applications/mimeinfo.cache").find("quolmar-folder"), std::string::npos);
}

TEST(FolderEntry, FailuresAreLoggedNotThrown) {
    TempTree data{TempTree::ProgramDataFolder};
    TempTree tree;
    tree.writeFile("blocked", 1); // a file where the data folder would be
    FakeEnv env;
    env.vars["XDG_DATA_HOME"] = tree.path("blocked");
    FolderEntrySetup setup;
    setup.env = env.lookup();
    setup.programPath = "/usr/bin/quolmar";
    setup.run = [](const std::vector<std::string>&) { FAIL() << "nothing changed, nothing to refresh"; };
    EXPECT_FALSE(setFolderMenuEntry(1, setup));
    EXPECT_NE(data.read("debug.log").find("SetKontextmenu"), std::string::npos);
}

} // namespace
