/*
 * Tests reading and writing the program's options in an ini file kept in a fresh program data
 * folder per test. The cases cover defaults when the file is missing, fallback per key for
 * malformed values, and the dialog's own read and write of its keys. They also check how the
 * window's record takes up the dialog's keys without losing its other values, the date format
 * fallback with its debug log line, and the conversion to scan options and the top list count.
 * Each test writes the file, calls the option functions and checks fields or raw keys.
 */
#include "options/Options.h"

#include "foundation/settings/Settings.h"
#include "scan/ScanOptions.h"
#include "support/TempTree.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Each test gets its own TempTree, so files written by one test never reach another; ini() names
// the settings file inside it.
class OptionsTest : public ::testing::Test {
protected:
    std::string ini() const { return m_data.path("Quolmar.ini"); }
    void writeIni(const std::string& text) {
        // Binary and trunc store the text byte for byte with its "\n" endings and replace earlier
        // content, which the exact comparison in DialogKeysRoundTripAsStored relies on. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // next read.
        std::ofstream(ini(), std::ios::binary | std::ios::trunc) << text;
    }
    std::string readIni() const { return m_data.read("Quolmar.ini"); }

    TempTree m_data{TempTree::ProgramDataFolder};
};

TEST_F(OptionsTest, NoSettingsFileGivesEveryDefault) {
    Options o;
    o.FileSizeFormatDrive = 0; // proves the load writes it
    // Changed away from its default so that comparing the whole array with a fresh record shows
    // the load rewrites every column, not just some.
    o.TopColumn[7] = 0;
    readOptions(o, OptionKeys::All, ini());
    // A default-built record, the reference for the arrays.
    const Options d;
    EXPECT_EQ(o.CreateListTOP, 0);
    EXPECT_EQ(o.FileSizeFormat, 0);
    EXPECT_EQ(o.FileSizeFormatDrive, 3);
    EXPECT_EQ(o.FileSizeFormatFiles, 2);
    EXPECT_EQ(o.DiskinfoVisible, 1);
    EXPECT_EQ(o.FilelistVisible, 1);
    EXPECT_EQ(o.TreeColumn[0], 1);
    EXPECT_EQ(o.SizeDecimalsFolders, 1);
    EXPECT_EQ(o.TopColumn, d.TopColumn);
    EXPECT_EQ(o.HardlinkColumn[9], 1);
    EXPECT_EQ(o.font(Pane::Tree).name, "Tahoma");
    EXPECT_EQ(o.font(Pane::Junctions).size, "9");
    EXPECT_EQ(o.DateFormat, "dd/MM/yyyy hh:nn:ss");
    EXPECT_EQ(o.TOPmaxcount, "100");
    EXPECT_EQ(o.OneInstance, 1);
    // An empty read is taken here as the file being absent.
    EXPECT_FALSE(m_data.read("Quolmar.ini").size()) << "loading must not create the file";
}

TEST_F(OptionsTest, MissingAndMalformedValuesTakeTheirKeysDefaultOnly) {
    // Each malformed key falls back alone; the keys after it are still read.
    writeIni("[Optionen]\n"
             "CreateListTOP=1\n"
             "CreateListHardlink=x\n"
             "CreateListJunction= 1 \n"
             "FileSizeFormat=300\n"
             "FileSizeFormatDrive=\n"
             "FileSizeFormatFiles=-1\n"
             "FileSizeFormatTop=1.5\n"
             "FileSizeFormatHardlinks=5\n"
             "FilelistVisible=0x1\n"
             "ToplistVisible=+1\n"
             "ColFileVisible=0\n"
             "ColFolderVisible=0.4\n"
             "ColPercentVisible=0.6\n"
             "FileColumn2=2.5\n"
             "FileColumn3=0\n"
             "HardlinkColumn9=0\n"
             "HardlinkColumn8=zz\n"
             "fontname=DejaVu Sans\n"
             "Symboltext=1\n"
             "TOPmaxcount=250\n"
             "Instanz=0.4\n"
             "Kontextmenu=no\n"
             "DateFormat=yyyy-mm-dd\n");
    // Only the bad key falls back: e.g. " 1 " is trimmed to 1, "0.4" rounds to 0 and "2.5" to 2,
    // while "300", "-1" or "" give the key's default. "5" for FileSizeFormatHardlinks is kept
    // although "300" for FileSizeFormat is not, so accepted ranges differ by key. "Symboltext"
    // still reaches SymbolText.
    Options o;
    readOptions(o, OptionKeys::All, ini());
    // Each case carries its own label so a failure names the key, and the loop goes on to check
    // the rest.
    struct Case {
        const char* key;
        int got, want;
    };
    const Case cases[] = {
        {"CreateListTOP", o.CreateListTOP, 1},
        {"CreateListHardlink x", o.CreateListHardlink, 0},
        {"CreateListJunction blanks", o.CreateListJunction, 1},
        {"FileSizeFormat 300", o.FileSizeFormat, 0},
        {"FileSizeFormatDrive empty", o.FileSizeFormatDrive, 3},
        {"FileSizeFormatFiles -1", o.FileSizeFormatFiles, 2},
        {"FileSizeFormatTop 1.5", o.FileSizeFormatTop, 2},
        {"FileSizeFormatHardlinks 5 (kept as it is)", o.FileSizeFormatHardlinks, 5},
        {"FilelistVisible 0x1", o.FilelistVisible, 1},
        {"ToplistVisible +1", o.ToplistVisible, 1},
        {"ColFileVisible", o.TreeColumn[1], 0},
        {"ColFolderVisible 0.4", o.TreeColumn[2], 0},
        {"ColPercentVisible 0.6", o.TreeColumn[0], 1},
        {"FileColumn2 2.5", o.FileColumn[2], 2},
        {"FileColumn3", o.FileColumn[3], 0},
        {"HardlinkColumn9", o.HardlinkColumn[9], 0},
        {"HardlinkColumn8 zz", o.HardlinkColumn[8], 1},
        {"SymbolText read by any case", o.SymbolText, 1},
        {"Instanz 0.4: several windows", o.OneInstance, 0},
        {"Kontextmenu no", o.FolderMenuEntry, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.key;
    EXPECT_EQ(o.font(Pane::Tree).name, "DejaVu Sans");
    EXPECT_EQ(o.TOPmaxcount, "250");
    EXPECT_EQ(o.DateFormat, "yyyy-mm-dd");
}

TEST_F(OptionsTest, WhatTheDialogStoresReachesTheRecordAndOutlivesTheClose) {
    writeIni("[Optionen]\nDateFormat=dd.MM.yyyy\nKontextmenu=0\nInstanz=1\nCreateListTOP=1\n");
    Options record; // the window's, read at start
    readOptions(record, OptionKeys::All, ini());
    // Changed in memory only, never written, so the check after the reload shows that an
    // OfTheDialog load leaves keys outside the dialog alone.
    record.FileSizeFormat = 2; // a bar mark the user switched since

    Options dialog;
    readOptionsDialogKeys(dialog, ini());
    dialog.DateFormat = "yyyy-mm-dd";
    dialog.FolderMenuEntry = 1;
    dialog.OneInstance = 0;
    ASSERT_TRUE(writeOptionsDialogKeys(dialog, ini()));

    // Models the window taking up the dialog's saved values: only the dialog's keys are read into
    // the existing record.
    readOptions(record, OptionKeys::OfTheDialog, ini());
    EXPECT_EQ(record.DateFormat, "yyyy-mm-dd");
    EXPECT_EQ(record.FolderMenuEntry, 1);
    EXPECT_EQ(record.OneInstance, 0);
    EXPECT_EQ(record.FileSizeFormat, 2); // the rest of the record stays as the window has it

    // The window's full write on close must not undo what the dialog stored; the next start sees
    // both the dialog's values and FileSizeFormat.
    ASSERT_TRUE(writeOptions(record, ini())); // the close
    Options next;                             // the next start
    readOptions(next, OptionKeys::All, ini());
    EXPECT_EQ(next.DateFormat, "yyyy-mm-dd");
    EXPECT_EQ(next.FolderMenuEntry, 1);
    EXPECT_EQ(next.OneInstance, 0);
    EXPECT_EQ(next.FileSizeFormat, 2);
    EXPECT_EQ(next.CreateListTOP, 1);
}

// A stored format whose date part shows nothing is replaced by the default at every program load,
// All or OfTheDialog, and leaves a debug line naming DateFormat. The dialog still reads the stored
// text unchanged so the user sees it.
TEST_F(OptionsTest, ADateFormatThatShowsNothingGivesWayToTheDefault) {
    struct Case {
        const char* stored;
        const char* used;
    };
    const Case cases[] = {
        {"dd.MM.yyyy", "dd.MM.yyyy"},  {"yyyy-mm-dd hh:nn", "yyyy-mm-dd hh:nn"},
        {"", "dd/MM/yyyy hh:nn:ss"},   {";dd.MM.yyyy", "dd/MM/yyyy hh:nn:ss"}, // the date section is empty
        {"**", "dd/MM/yyyy hh:nn:ss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Cleared per case so the log check sees only this case's lines.
        std::remove((m_data.path("debug.log")).c_str());
        writeIni(std::string("[Optionen]\nDateFormat=") + c.stored + "\n");
        for (OptionKeys keys : {OptionKeys::All, OptionKeys::OfTheDialog}) {
            Options o;
            readOptions(o, keys, ini());
            EXPECT_EQ(o.DateFormat, c.used);
        }
        // True exactly when the used format differs from the stored one; e.g. "**" becomes the
        // default, so a DateFormat line is expected.
        const bool fellBack = std::string(c.stored) != c.used;
        EXPECT_EQ(m_data.read("debug.log").find("DateFormat") != std::string::npos, fellBack);
        // The options dialog shows and keeps what is stored.
        Options dialog;
        readOptionsDialogKeys(dialog, ini());
        EXPECT_EQ(dialog.DateFormat, c.stored);
    }
}

TEST_F(OptionsTest, DialogKeysRoundTripAsStored) {
    // Kontextmenu=2 is kept as read, while Instanz=x has no number and gives the default 1.
    writeIni("[Optionen]\nKontextmenu=2\nInstanz=x\nCreateListTOP=1\n");
    Options o;
    readOptionsDialogKeys(o, ini());
    EXPECT_EQ(o.FolderMenuEntry, 2);
    EXPECT_EQ(o.OneInstance, 1); // no number: the default
    EXPECT_EQ(o.DateFormat, "dd/MM/yyyy hh:nn:ss");
    o.FolderMenuEntry = 1;
    o.OneInstance = 0;
    o.DateFormat = "";
    ASSERT_TRUE(writeOptionsDialogKeys(o, ini()));
    // Existing keys are rewritten in place, the missing DateFormat is appended at the end of the
    // section even when empty, and the unrelated CreateListTOP line stays where it was.
    EXPECT_EQ(readIni(), "[Optionen]\nKontextmenu=1\nInstanz=0\nCreateListTOP=1\nDateFormat=\n");
}

TEST_F(OptionsTest, SaveAndLoadRoundTripWithoutTouchingOtherKeys) {
    writeIni("[Optionen]\nDateFormat=keep me\nKontextmenu=1\nCustom=stays\n");
    Options o;
    o.CreateListHardlink = 1;
    o.FileSizeFormat = 3;
    o.HardlinkColumn[8] = 0;
    o.HardlinkColumn[9] = 0;
    o.font(Pane::FileList).name = "Noto Sans";
    o.ComboText = "/home/u/my folder";
    o.TOPmaxcount = "42";
    o.HardlinksTile = 1;
    o.DateFormat = "not written";
    o.OneInstance = 0;
    ASSERT_TRUE(writeOptions(o, ini()));

    EXPECT_EQ(readSetting("Optionen", "DateFormat", "", ini()), "keep me");
    EXPECT_EQ(readSetting("Optionen", "Custom", "", ini()), "stays");
    // The record held OneInstance 0, yet Instanz stays absent: writeOptions does not write it,
    // just as it keeps DateFormat and the unknown Custom key.
    EXPECT_EQ(readSetting("Optionen", "Instanz", "absent", ini()), "absent");
    EXPECT_EQ(readSetting("Optionen", "HardlinkColumn9", "", ini()), "0");
    EXPECT_EQ(readSetting("Optionen", "FileSizeFormat", "", ini()), "3");

    Options back;
    readOptions(back, OptionKeys::All, ini());
    EXPECT_EQ(back.CreateListHardlink, 1);
    EXPECT_EQ(back.FileSizeFormat, 3);
    EXPECT_EQ(back.HardlinkColumn[8], 0);
    // Not changed in the record, so its default 1 comes back beside the changed column 8.
    EXPECT_EQ(back.HardlinkColumn[7], 1);
    EXPECT_EQ(back.font(Pane::FileList).name, "Noto Sans");
    EXPECT_EQ(back.ComboText, "/home/u/my folder");
    EXPECT_EQ(back.TOPmaxcount, "42");
    EXPECT_EQ(back.HardlinksTile, 1);
    EXPECT_EQ(back.FolderMenuEntry, 1);
    EXPECT_EQ(back.DateFormat, "keep me");
}

TEST_F(OptionsTest, EveryMalformedNumberLeavesOneDebugLine) {
    // One malformed number per key: "x", an empty value, a comma decimal "0,5" and 256 each log
    // their key. "1.0" is read as 1 without a line. The log spells SymbolText as the field does,
    // whatever the case in the file.
    writeIni("[Optionen]\nCreateListTOP=x\nBigIcons=1.0\nSymboltext=\nInstanz=0,5\nFileColumn6=256\n");
    Options o;
    readOptions(o, OptionKeys::All, ini());
    EXPECT_EQ(o.BigIcons, 1);
    const std::string log = m_data.read("debug.log");
    for (const char* key : {"CreateListTOP", "SymbolText", "Instanz", "FileColumn6"})
        EXPECT_NE(log.find(key), std::string::npos) << key << " in: " << log;
    EXPECT_EQ(log.find("BigIcons"), std::string::npos) << log;
}

TEST_F(OptionsTest, ScanOptionsFollowTheFlagsAndTheCount) {
    Options o;
    o.CreateListTOP = 1;
    o.AddHardlinksOnlyOnce = 1;
    o.EnterJunctions = 1;
    o.FolderShowPercentBar = 1;
    ScanOptions s = toScanOptions(o);
    EXPECT_TRUE(s.createListTop);
    EXPECT_FALSE(s.createListHardlink);
    EXPECT_FALSE(s.createListJunction);
    EXPECT_TRUE(s.addHardlinksOnlyOnce);
    EXPECT_FALSE(s.leaveOutJunctions);
    EXPECT_TRUE(s.enterJunctions);
    EXPECT_FALSE(s.folderColorFade);
    EXPECT_TRUE(s.folderShowPercentBar);
    EXPECT_EQ(s.topCount, 100);
    // An untouched TOPmaxcount of "100" gives a count of 100; commandLineMode stays off when
    // converting from options.
    EXPECT_FALSE(s.commandLineMode);

    // A flag is on only when it is 1: every other value is off.
    Options two;
    // Pointers to members set all eight flags to 2, showing the conversion tests for exactly 1
    // rather than any nonzero value.
    for (std::uint8_t Options::*flag :
         {&Options::CreateListTOP, &Options::CreateListHardlink, &Options::CreateListJunction,
          &Options::AddHardlinksOnlyOnce, &Options::LeaveOutJunctions, &Options::EnterJunctions,
          &Options::FolderColorFade, &Options::FolderShowPercentBar})
        two.*flag = 2;
    const ScanOptions off = toScanOptions(two);
    EXPECT_FALSE(off.createListTop || off.createListHardlink || off.createListJunction ||
                 off.addHardlinksOnlyOnce || off.leaveOutJunctions || off.enterJunctions ||
                 off.folderColorFade || off.folderShowPercentBar);

    // Blanks are trimmed, negatives give 0, halves round to even ("2.5" to 2, "7.5" to 8), text or
    // trailing junk gives 100, and a count past the int range gives 2147483647.
    const std::pair<const char*, int> counts[] = {
        {"100", 100}, {" 7 ", 7},   {"0", 0},  {"-3", 0},    {"7.5", 8},
        {"2.5", 2},   {"abc", 100}, {"", 100}, {"12x", 100}, {"99999999999", 2147483647}};
    for (auto [text, want] : counts) {
        o.TOPmaxcount = text;
        EXPECT_EQ(topListCount(o), want) << text;
    }
}

TEST_F(OptionsTest, TheCountBoxKeepsANumberFromFiveUp) {
    // The box raises any number below 5 to 5 and replaces text that is no number with "100".
    const std::pair<const char*, const char*> texts[] = {
        {"3", "5"}, {"0", "5"}, {"-3", "5"}, {"5", "5"}, {"250", "250"}, {"abc", "100"}, {"", "100"}};
    for (auto [typed, kept] : texts)
        EXPECT_EQ(topCountBoxText(typed), kept) << typed;
}

} // namespace
