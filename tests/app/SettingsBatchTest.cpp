/*
 * Tests `SettingsBatch`, which sends a run of settings writes to a copy of the ini file. `commit`
 * puts the copy in place of the file; without a commit the file stays as it was and the copy is
 * removed. When no copy can be made, `path()` is the file itself and the writes go there directly.
 */
#include "app/SettingsBatch.h"

#include "foundation/Settings.h"
#include "foundation/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Counts the folder's entries, which shows whether a leftover copy remains.
int filesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(SettingsBatch, WritersChangeTheFileOnlyAtTheCommit) {
    TempDataFolder data;
    const std::string ini = data.path() + "Quolmar.ini";
    ASSERT_TRUE(ProfileSaveItem("Form", "Left", "10", ini));
    ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
    {
        SettingsBatch batch(ini);
        ASSERT_TRUE(batch.onCopy());
        EXPECT_NE(batch.path(), ini);
        EXPECT_TRUE(ProfileSaveItem("Form", "Left", "20", batch.path()));
        EXPECT_TRUE(ProfileSaveItem("Optionen", "BigIcons", "1", batch.path()));
        EXPECT_EQ(ProfileGetItem("Form", "Left", "", ini), "10") << "the file is untouched meanwhile";
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(ProfileGetItem("Form", "Left", "", ini), "20");
    EXPECT_EQ(ProfileGetItem("Optionen", "BigIcons", "", ini), "1");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
    // Only the ini file remains, so the copy was moved into place or removed.
    EXPECT_EQ(filesIn(data.path()), 1) << "no copy is left";
}

TEST(SettingsBatch, WithoutACommitTheFileStaysAndTheCopyGoes) {
    TempDataFolder data;
    const std::string ini = data.path() + "Quolmar.ini";
    {
        SettingsBatch batch(ini); // no file yet
        EXPECT_TRUE(ProfileSaveItem("Form", "Left", "20", batch.path()));
    }
    // Even writes made to the copy leave no ini file behind when the batch ends uncommitted.
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_EQ(filesIn(data.path()), 0);
}

TEST(SettingsBatch, AFolderThatTakesNoCopyIsWrittenDirectly) {
    TempDataFolder data;
    const std::string ini = data.path() + "none/Quolmar.ini"; // the folder does not exist
    SettingsBatch batch(ini);
    // The missing folder rules out a copy; `path()` falls back to the file itself and `commit`
    // still succeeds.
    EXPECT_FALSE(batch.onCopy());
    EXPECT_EQ(batch.path(), ini);
    EXPECT_TRUE(batch.commit());
}

} // namespace
