/*
 * Exercises FolderHistory, the entries of a folder box. Mount points added with addDrive come
 * first. Typed and queued folders are matched by an exact key that ends in a slash. save and load
 * carry the folder entries through the ComboOrdner section of an ini file under a temporary
 * program data folder. load takes an existence predicate and a start text, and logs to debug.log
 * the saved values it cannot show.
 */
#include "app/FolderHistory.h"

#include "foundation/settings/Settings.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// An existence predicate that accepts every path, so load keeps all saved folders.
const auto kAllExist = [](const std::string&) { return true; };

std::vector<std::string> texts(const FolderHistory& h) {
    std::vector<std::string> t;
    for (const FolderBoxEntry& e : h.entries())
        t.push_back(e.text);
    return t;
}

// The box as the first activation builds it: two mount points, then the saved history.
FolderHistory boxWithDrives() {
    FolderHistory h;
    h.addDrive("/", "/", 3);
    h.addDrive("/media/usb", "USB [STICK]", 2);
    return h;
}

TEST(FolderHistory, OrderAndExactKeysSurviveRepeatedSaveAndLoad) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    FolderHistory h = boxWithDrives();
    // Each path gains a trailing slash. "/srv/a b " keeps its trailing blank, and the two letter
    // cases of Foto stay separate entries.
    for (const char* p : {"/srv/b", "/home/u/Foto", "/home/u/foto", "/srv/a b "})
        h.addSearchPath(p);
    const std::vector<std::string> expected = {
        "/", "USB [STICK]", "/srv/b/", "/home/u/Foto/", "/home/u/foto/", "/srv/a b /"};
    ASSERT_EQ(texts(h), expected);

    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(h.save(ini));
        // The box is rebuilt with only its mount points before each load, so the expected list
        // shows that load adds the saved folders back exactly once and in their old order.
        h = boxWithDrives();
        h.load(ini, "", kAllExist);
        EXPECT_EQ(texts(h), expected) << "cycle " << cycle;
    }
    EXPECT_EQ(h.at(3).key, "/home/u/Foto/");
    EXPECT_EQ(h.at(4).key, "/home/u/foto/");
}

TEST(FolderHistory, SavesTheNewestTenFolderEntriesNewestFirst) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    // A stale O11 written beforehand must be gone after the save.
    ASSERT_TRUE(writeSetting("ComboOrdner", "O11", "/stale", ini));
    FolderHistory h = boxWithDrives();
    for (int i = 1; i <= 12; ++i)
        h.addSearchPath("/f" + std::to_string(i));
    h.add({.key = "blank", .text = "   ", .tag = "   "});
    // The blank entry and the one holding a newline are skipped and do not count toward the ten.
    // So the saved values run from /f12 down to /f3, newest first.
    h.add({.key = "/x\ny/", .text = "/x\ny/", .tag = "/x\ny/"}); // the file cannot hold it

    std::vector<std::string> expected;
    for (int i = 12; i >= 3; --i)
        expected.push_back("/f" + std::to_string(i) + "/");
    EXPECT_EQ(h.valuesToSave(), expected);

    ASSERT_TRUE(h.save(ini));
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(readSetting("ComboOrdner", "O" + std::to_string(n), "", ini), expected[n]) << n;
    EXPECT_EQ(readSetting("ComboOrdner", "O10", "none", ini), "none");
    EXPECT_EQ(readSetting("ComboOrdner", "O11", "none", ini), "none") << "the section is written anew";
}

TEST(FolderHistory, LoadSkipsWhatCannotBeShownAndStopsAtAGap) {
    TempTree data{TempTree::ProgramDataFolder};
    const std::string ini = data.path("Quolmar.ini");
    // There is no O7, so O8 lies past a gap and is never read. O1 is relative, O2 is empty, O3
    // fails the predicate, and O4 is a mount point already in the box.
    const std::pair<const char*, const char*> saved[] = {
        {"O0", "/keep/one"},  {"O1", "relative/path"}, {"O2", ""},          {"O3", "/gone"},
        {"O4", "/media/usb"}, {"O5", "/keep/one/"},    {"O6", "/Keep/One"}, {"O8", "/after/gap"},
    };
    for (const auto& [key, value] : saved)
        ASSERT_TRUE(writeSetting("ComboOrdner", key, value, ini));
    const std::set<std::string> existing = {"/keep/one", "/media/usb", "/keep/one/", "/Keep/One",
                                            "/after/gap"};

    FolderHistory h = boxWithDrives();
    // "/Keep/One" is the start text, which load compares with the saved values to choose the
    // selection.
    h.load(ini, "/Keep/One", [&](const std::string& p) { return existing.contains(p); });
    // The mount point is in the box already, and the older spelling of /keep/one gives way to the
    // newer; O7 is missing. The newest (O0) comes last.
    EXPECT_EQ(texts(h), (std::vector<std::string>{"/", "USB [STICK]", "/Keep/One/", "/keep/one/"}));
    EXPECT_EQ(h.selected(), 2) << "ComboText names the saved value exactly";
    EXPECT_EQ(h.at(2).image, kFolderPicture);
    EXPECT_EQ(h.at(2).selectedImage, kFolderPicture);

    const std::string log = data.read("debug.log");
    EXPECT_NE(log.find("ComboOrdner, O1, relative/path"), std::string::npos) << log;
    EXPECT_NE(log.find("ComboOrdner, O2"), std::string::npos) << log;
    // Only the unusable values O1 and O2 are logged; a folder that no longer exists, such as
    // /gone, is skipped silently.
    EXPECT_EQ(log.find("O3"), std::string::npos) << "a folder that is gone is no fault";
}

TEST(FolderHistory, TypedAndQueuedFoldersMatchByExactKey) {
    FolderHistory h = boxWithDrives();
    EXPECT_EQ(h.addSearchPath(""), -1);
    EXPECT_EQ(h.size(), 2);

    EXPECT_EQ(h.addSearchPath("/home/u"), 2);
    EXPECT_EQ(h.at(2), (FolderBoxEntry{"/home/u/", "/home/u/", 8, 8, "/home/u/"}));
    EXPECT_EQ(h.addSearchPath("/home/u/"), 2) << "the same folder with its slash";
    EXPECT_EQ(h.addSearchPath("/Home/u"), 3) << "another letter case is another folder";
    EXPECT_EQ(h.addSearchPath("/media/usb"), 1) << "a mount point is found by its key";

    // A new queued folder gets kQueuedFolderPicture only as its selected image. A folder already
    // in the box keeps its pictures and is just selected.
    EXPECT_EQ(h.addQueuedFolder("/data"), 4);
    EXPECT_EQ(h.at(4).selectedImage, kQueuedFolderPicture);
    EXPECT_EQ(h.at(4).image, kFolderPicture);
    EXPECT_EQ(h.addQueuedFolder("/home/u"), 2);
    EXPECT_EQ(h.at(2).selectedImage, kFolderPicture) << "an existing entry is only selected";
    EXPECT_EQ(h.selected(), 2);
    EXPECT_EQ(h.size(), 5);
}

TEST(FolderHistory, DeleteKeyRemovesOnlyFolderEntries) {
    FolderHistory h = boxWithDrives();
    for (const char* p : {"/a", "/b", "/c"})
        h.addSearchPath(p);

    h.select(1);
    // deleteSelected refuses a mount point, and also refuses when nothing is selected (-1).
    EXPECT_FALSE(h.deleteSelected()) << "mount points stay";
    h.select(-1);
    EXPECT_FALSE(h.deleteSelected());

    h.select(3); // "/b/": the next one takes its place
    EXPECT_TRUE(h.deleteSelected());
    EXPECT_EQ(h.at(h.selected()).text, "/c/");
    EXPECT_TRUE(h.deleteSelected()); // the last one: the one before it
    EXPECT_EQ(h.at(h.selected()).text, "/a/");
    EXPECT_EQ(texts(h), (std::vector<std::string>{"/", "USB [STICK]", "/a/"}));
}

TEST(FolderHistory, MountPointsAndTheStartSelection) {
    FolderHistory h;
    // drivePicture maps each drive type to a picture index. Types 0 and 1 have none (-1), and
    // addDrive then rejects the mount point, as /proc shows below.
    const struct { int type, picture; } drives[] = {{2, 6}, {3, 3}, {4, 5}, {5, 4}, {6, 7}, {0, -1}, {1, -1}};
    for (const auto& d : drives)
        EXPECT_EQ(FolderHistory::drivePicture(d.type), d.picture) << d.type;

    // addDrive returns indexes in the order of the calls, not sorted: "/home" stays at 0, before
    // "/".
    EXPECT_EQ(h.addDrive("/home", "/home", 3), 0);
    EXPECT_EQ(h.addDrive("/", "/", 3), 1);
    EXPECT_EQ(h.addDrive("/proc", "/proc", 0), -1);
    EXPECT_EQ(h.at(0).key, "/home/");
    EXPECT_EQ(h.at(0).tag, "/home/");

    // With an empty text, selectStartEntry selects the root "/" even though it is not the first
    // entry.
    h.selectStartEntry("");
    EXPECT_EQ(h.selected(), 1) << "no saved text: the root";
    h.selectStartEntry("/home");
    EXPECT_EQ(h.selected(), 0);
}

} // namespace
