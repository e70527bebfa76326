/*
 * Tests ProfileWriteBatch. While a batch for a file exists, saves and section deletes for that
 * file are kept in memory and reads already see them, but the file on disk is unchanged. commit()
 * writes the whole result at once, keeps the file's permissions and leaves no temporary file
 * behind. Destroying the batch without committing drops the edits. A commit into a folder that
 * does not exist fails, even though each save inside the batch reported success.
 */
#include "foundation/FileRead.h"
#include "foundation/Settings.h"
#include "foundation/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string onDisk(const std::string& path) {
    std::string text;
    readRegularFile(path, text);
    return text;
}

// Counts the folder's entries to detect a temporary file left over from the commit.
int filesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(ProfileWriteBatch, WritersChangeTheFileOnlyAtTheCommit) {
    TempDataFolder data;
    const std::string ini = data.path() + "Quolmar.ini";
    ASSERT_TRUE(ProfileSaveItem("Form", "Left", "10", ini));
    // A mode other than the default is set, so the test can tell that commit keeps it.
    ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
    const std::string before = onDisk(ini);
    {
        ProfileWriteBatch batch(ini);
        EXPECT_TRUE(ProfileSaveItem("Form", "Left", "20", ini));
        EXPECT_TRUE(ProfileSaveItem("Optionen", "BigIcons", "1", ini));
        EXPECT_TRUE(ProfileDeleteSection("ComboOrdner", ini));
        EXPECT_EQ(ProfileGetItem("Form", "Left", "", ini), "20") << "reads see the edits";
        EXPECT_EQ(onDisk(ini), before) << "the file is untouched meanwhile";
        EXPECT_TRUE(batch.commit());
    }
    // Deleting ComboOrdner, which never existed, leaves no trace in the file.
    EXPECT_EQ(onDisk(ini), "[Form]\nLeft=20\n\n[Optionen]\nBigIcons=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
    EXPECT_EQ(filesIn(data.path()), 1) << "no temporary file is left";
}

TEST(ProfileWriteBatch, WithoutACommitTheEditsAreDropped) {
    TempDataFolder data;
    const std::string ini = data.path() + "Quolmar.ini";
    {
        ProfileWriteBatch batch(ini); // no file yet
        EXPECT_TRUE(ProfileSaveItem("Form", "Left", "20", ini));
    }
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_EQ(ProfileGetItem("Form", "Left", "none", ini), "none");
    EXPECT_EQ(filesIn(data.path()), 0);
}

TEST(ProfileWriteBatch, AFileThatCannotBeWrittenFailsTheCommit) {
    TempDataFolder data;
    const std::string ini = data.path() + "none/Quolmar.ini"; // the folder does not exist
    ProfileWriteBatch batch(ini);
    EXPECT_TRUE(ProfileSaveItem("Form", "Left", "20", ini));
    // The saves succeed inside the batch; the failure to write shows up only at commit.
    EXPECT_FALSE(batch.commit());
}

} // namespace
