/*
 * Tests the free settings functions readSetting, writeSetting and removeSettingsSection on a named
 * file. The tests show that reading never creates the file, values with line breaks and missing
 * folders make a write fail, and a failed read does not block a later write. Each call also sees
 * what another program did to the file in between, whether it rewrote the file in place or
 * replaced it.
 */
#include "foundation/settings/Settings.h"

#include "foundation/settings/ProgramGlobals.h"
#include "support/SettingsTestSupport.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

using settings_test::readFile;
using settings_test::writeFile;

namespace {

TEST(Settings, ReadWriteAndDeleteThroughTheFile) {
    TempTree data{TempTree::ProgramDataFolder}; // the failed write below logs a line
    TempTree dir;
    const std::string ini = dir.path("Quolmar.ini");
    EXPECT_EQ(readSetting("Optionen", "SymbolText", "0", ini), "0");
    EXPECT_EQ(readSetting("Optionen", "SymbolText", "", ini), "");
    // Two reads of a missing file must not leave one behind.
    EXPECT_FALSE(std::filesystem::exists(ini)) << "reading must not create the file";

    ASSERT_TRUE(writeSetting("Optionen", "SymbolText", "1", ini));
    ASSERT_TRUE(writeSetting("ComboOrdner", "O0", "/home/u", ini));
    ASSERT_TRUE(writeSetting("ComboOrdner", "O1", "", ini));
    EXPECT_EQ(readSetting("optionen", "Symboltext", "0", ini), "1");
    // A key stored with an empty value reads back as empty, not as the default.
    EXPECT_EQ(readSetting("ComboOrdner", "O1", "default", ini), "");

    ASSERT_TRUE(removeSettingsSection("ComboOrdner", ini));
    EXPECT_EQ(readSetting("ComboOrdner", "O0", "!(nix].-.", ini), "!(nix].-.");
    // Removing the section leaves only Optionen, with no blank line left where ComboOrdner stood.
    EXPECT_EQ(readFile(ini), "[Optionen]\nSymbolText=1\n");

    EXPECT_FALSE(writeSetting("Optionen", "A", "line\nbreak", ini));
    EXPECT_FALSE(writeSetting("Optionen", "A", "1", dir.path("no/such/folder.ini")));
}

TEST(Settings, WritesAgainOnceAFailedReadSucceeds) {
    TempTree dir;
    const std::string ini = dir.path("Quolmar.ini");
    // A directory at the path makes the read fail, so the read gives the default and the write is
    // refused.
    std::filesystem::create_directory(ini); // there, but no file to read
    EXPECT_EQ(readSetting("Optionen", "A", "d", ini), "d");
    EXPECT_FALSE(writeSetting("Optionen", "A", "1", ini));
    std::filesystem::remove(ini);
    writeFile(ini, "[Optionen]\nB=2\n");
    // Once a real file is there the write succeeds and keeps the existing B=2.
    EXPECT_TRUE(writeSetting("Optionen", "A", "1", ini));
    EXPECT_EQ(readFile(ini), "[Optionen]\nB=2\nA=1\n");
}

TEST(Settings, SeesChangesMadeBetweenCalls) {
    TempTree dir;
    const std::string ini = dir.path("Quolmar.ini");
    ASSERT_TRUE(writeSetting("Optionen", "A", "1", ini));
    EXPECT_EQ(readSetting("Optionen", "A", "", ini), "1");

    // Another program rewrites the file in place: same inode, same size.
    int fd = ::open(ini.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const std::string edited = "[Optionen]\nA=2\n";
    ASSERT_EQ(::write(fd, edited.data(), edited.size()), static_cast<ssize_t>(edited.size()));
    ::close(fd);
    EXPECT_EQ(readSetting("Optionen", "A", "", ini), "2");

    // ... or replaces it; our next write keeps that program's keys.
    writeFile(dir.path("new.ini"), "[Form]\nLeft=7\n");
    // The rename gives the path a new file; the next write starts from it and keeps its Form
    // section.
    ASSERT_EQ(::rename((dir.path("new.ini")).c_str(), ini.c_str()), 0);
    ASSERT_TRUE(writeSetting("Optionen", "B", "3", ini));
    EXPECT_EQ(readFile(ini), "[Form]\nLeft=7\n\n[Optionen]\nB=3\n");

    std::filesystem::remove(ini);
    // Once the file is deleted, a read falls back to the default.
    EXPECT_EQ(readSetting("Form", "Left", "gone", ini), "gone");
}

} // namespace
