// The tests' maker of temporary folders: it never falls back to a shared folder, and as the
// program's data folder it holds the settings and logs only while it lives.
#include "support/TempTree.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

// A folder that cannot be made fails the test that asks for it: nothing is made elsewhere, and
// the program's data folders stay where they were.
TEST(TempTree, AFolderThatCannotBeMadeFailsInsteadOfTakingASharedOne) {
    TempTree outer;
    outer.writeText("neighbour", "stays");
    const DataFolders before = dataFolders();
    for (const std::string& base : {outer.path("missing"), outer.path("neighbour")}) {
        SCOPED_TRACE(base);
        ScopedEnvironment tmp("TMPDIR", base);
        EXPECT_THROW(TempTree(), std::runtime_error);
        EXPECT_THROW(TempTree(TempTree::ProgramDataFolder), std::runtime_error);
        EXPECT_EQ(dataFolders().dataPath, before.dataPath);
        EXPECT_EQ(dataFolders().iniFile, before.iniFile);
    }
    EXPECT_EQ(outer.entries(), std::set<std::string>{"neighbour"});
    EXPECT_EQ(outer.read("neighbour"), "stays");
}

TEST(TempTree, AsTheDataFolderItHoldsSettingsAndLogsWhileItLives) {
    TempTree outer;
    outer.writeText("neighbour", "stays");
    const DataFolders before = dataFolders();
    std::string made;
    {
        ScopedEnvironment tmp("TMPDIR", outer.root());
        TempTree data(TempTree::ProgramDataFolder);
        made = data.root();
        EXPECT_EQ(made.rfind(outer.folder(), 0), 0u) << made;
        EXPECT_EQ(dataFolders().dataPath, data.folder());
        EXPECT_EQ(dataFolders().configPath, data.folder());
        EXPECT_EQ(dataFolders().iniFile, data.path("Quolmar.ini"));
        data.writeText("sub/error.log", "x");
    }
    EXPECT_EQ(dataFolders().dataPath, before.dataPath);
    EXPECT_EQ(dataFolders().iniFile, before.iniFile);
    // Only its own folder went.
    EXPECT_EQ(outer.entries(), std::set<std::string>{"neighbour"});
}

} // namespace
