/*
 * Tests ProfileWriteBatch, which holds the settings functions' edits to one file in memory until
 * commit() writes them as a single replacement. While a batch is alive, writeSetting,
 * removeSettingsSection and readSetting on its path work on the pending text, and the file stays
 * as it was. Dropping the batch without commit() discards the edits. A failed commit, or a failed
 * single write, keeps the old file and logs one line naming the file and the system's error.
 */
#include "foundation/files/FileRead.h"
#include "foundation/settings/Settings.h"
#include "support/ChildProcess.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Whatever readRegularFile left in text; its result is not checked, because callers compare the
// text with what they expect.
std::string onDisk(const std::string& path) {
    std::string text;
    readRegularFile(path, text);
    return text;
}

// Counts the folder's entries, to show that no temporary file remains beside the settings file.
int filesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(ProfileWriteBatch, WritersChangeTheFileOnlyAtTheCommit) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    ASSERT_TRUE(writeSetting("Form", "Left", "10", ini));
    ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
    const std::string before = onDisk(ini);
    {
        ProfileWriteBatch batch(ini);
        EXPECT_TRUE(writeSetting("Form", "Left", "20", ini));
        EXPECT_TRUE(writeSetting("Optionen", "BigIcons", "1", ini));
        // Removing a section that is not there still reports success inside the batch.
        EXPECT_TRUE(removeSettingsSection("ComboOrdner", ini));
        EXPECT_EQ(readSetting("Form", "Left", "", ini), "20") << "reads see the edits";
        EXPECT_EQ(onDisk(ini), before) << "the file is untouched meanwhile";
        EXPECT_TRUE(batch.commit());
    }
    // Both edits arrive in one write; the Optionen section is appended after a blank line.
    EXPECT_EQ(onDisk(ini), "[Form]\nLeft=20\n\n[Optionen]\nBigIcons=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
    EXPECT_EQ(filesIn(data.folder()), 1) << "no temporary file is left";
}

TEST(ProfileWriteBatch, WithoutACommitTheEditsAreDropped) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    {
        ProfileWriteBatch batch(ini); // no file yet
        EXPECT_TRUE(writeSetting("Form", "Left", "20", ini));
    }
    // Without a commit the file is never created, and a later read finds nothing of the dropped
    // edit.
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_EQ(readSetting("Form", "Left", "none", ini), "none");
    EXPECT_EQ(filesIn(data.folder()), 0);
}

TEST(ProfileWriteBatch, AFileThatCannotBeWrittenFailsTheCommit) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("none/Quolmar.ini"); // the folder does not exist
    ProfileWriteBatch batch(ini);
    // The edit succeeds because it only changes the pending text; the missing folder shows up at
    // commit().
    EXPECT_TRUE(writeSetting("Form", "Left", "20", ini));
    EXPECT_FALSE(batch.commit());
}

TEST(ProfileWriteBatch, AFullDiskKeepsTheOldFileAndLogsOneLineWhy) {
    TempTree data{TempTree::ProgramDataFolder}; // the log lies elsewhere than the full disk
    SmallTmpfs disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string ini = disk.path("Quolmar.ini");
    const std::string old = "[Form]\nLeft=10\n";
    ASSERT_TRUE(disk.writeText("Quolmar.ini", old));
    // The disk is filled after the old file is written, so the new file cannot be written and the
    // rename never happens.
    disk.fill();
    // Counts the lines in error.log, which lies on another disk, so each failure's log line can be
    // counted.
    const auto lines = [&] {
        const std::string log = data.read("error.log");
        return std::count(log.begin(), log.end(), '\n');
    };
    {
        ProfileWriteBatch batch(ini);
        EXPECT_TRUE(writeSetting("Form", "Left", "20", ini));
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_EQ(onDisk(ini), old);
    const std::string log = data.read("error.log");
    EXPECT_EQ(lines(), 1) << log;
    for (const std::string& part :
         {std::string("ERROR: ProfileWriteBatch: not saved, the old file is kept: "),
          std::string("#28 - No space left on device"), ini})
        EXPECT_NE(log.find(part), std::string::npos) << part << " in " << log;

    // A single write fails the same way; a refused edit writes nothing and says nothing.
    EXPECT_FALSE(writeSetting("Form", "Top", "5", ini));
    // A value with a line break is refused before any writing, so the log count below stays at
    // two.
    EXPECT_FALSE(writeSetting("Form", "Top", "line\nbreak", ini));
    EXPECT_EQ(lines(), 2) << data.read("error.log");
    EXPECT_EQ(onDisk(ini), old);

    // The log on the same full disk: the line goes to stderr.
    const ChildOutcome child = runInChild([&] {
        DataFolders f = dataFolders();
        f.dataPath = disk.root() + "/";
        setDataFolders(f);
        return writeSetting("Form", "Width", "300", ini) ? 1 : 0;
    });
    // Exit status 0 means writeSetting returned false in the child.
    EXPECT_EQ(child.exitStatus, 0);
    EXPECT_NE(child.stderrText.find("ERROR: ProfileSaveItem: not saved, the old file is kept: #28"),
              std::string::npos)
        << child.stderrText;
    EXPECT_EQ(std::count(child.stderrText.begin(), child.stderrText.end(), '\n'), 1) << child.stderrText;
    EXPECT_EQ(onDisk(ini), old);
}

} // namespace
