// The drive table's core: sizes, shares and block sizes of a row, the columns per unit, which row
// holds a folder, the added folders with their input rule and their saved list, and measuring off
// the caller's thread.
#include "lists/DriveTable.h"
#include "foundation/settings/Settings.h"
#include "grid/CellFormat.h"
#include "grid/SizeUnits.h"
#include "lists/DriveSpaceProbe.h"
#include "support/SettingsTestSupport.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A row measured on a file system without blocks kept for root, unless `used` says otherwise.
DriveRow measured(std::int64_t total, std::int64_t free, std::int64_t cluster = 4096,
                  std::int64_t used = -1) {
    DriveRow row;
    row.path = "/data";
    DriveSpace space;
    space.total = total;
    space.freeForUser = free;
    space.used = used < 0 ? total - free : used;
    space.cluster = cluster;
    row.setSpace(space);
    return row;
}

DriveRow row(std::string path, DriveRowKind kind = DriveRowKind::Drive) {
    DriveRow r;
    r.path = std::move(path);
    r.kind = kind;
    return r;
}

ListTable<DriveRow> table(std::initializer_list<DriveRow> rows) {
    ListTable<DriveRow> t;
    for (const DriveRow& r : rows)
        t.add(r);
    return t;
}

} // namespace

// Used is what df counts: every block that is not free, so blocks kept for root are neither used
// nor free. The used share is df's "Use%": used / (used + free for the user), rounded up; the free
// share is the rest.
TEST(DriveRow, UsedAndSharesAreThoseOfDf) {
    struct Case {
        std::int64_t total, free, used, usedShare, freeShare;
    };
    const Case cases[] = {
        // ext4 with 20 % of its blocks kept for root, 9 MB written: statvfs gave 14325 blocks of
        // 4096 bytes, 12121 free, 8518 free for users; df -B1 (coreutils) gave 58675200 in all,
        // 9027584 used, 34889728 available, "21%".
        {14325 * 4096LL, 8518 * 4096LL, 2204 * 4096LL, 21, 79},
        {1000, 100, 800, 89, 11}, // 100 bytes kept: 800 / 900
        {1000, 333, 667, 67, 33},
        {1000, 125, 875, 88, 12},
        {1000, 135, 865, 87, 13}, // 86.5 rounds up
        {1000, 0, 1000, 100, 0},
        {1000, 1000, 0, 0, 100},
        {3, 2, 1, 34, 66},
        {INT64_MAX, INT64_MAX / 2, INT64_MAX - INT64_MAX / 2, 50, 50},
    };
    for (const Case& c : cases) {
        const DriveRow r = measured(c.total, c.free, 4096, c.used);
        EXPECT_EQ(r.cell("Bsize"), CellValue(c.used)) << c.total << "/" << c.free;
        EXPECT_EQ(r.cell("Fsize"), CellValue(c.free)) << c.total << "/" << c.free;
        EXPECT_EQ(r.cell("BsizeP"), CellValue(c.usedShare)) << c.total << "/" << c.free;
        EXPECT_EQ(r.cell("FsizeP"), CellValue(c.freeShare)) << c.total << "/" << c.free;
    }
    // Everything kept for root: no share to give, as df shows "-".
    const DriveRow reserved = measured(1000, 0, 4096, 0);
    EXPECT_TRUE(reserved.cell("BsizeP").isEmpty());
    EXPECT_TRUE(reserved.cell("FsizeP").isEmpty());
}

// The twins are the exact quotients; the column's mask rounds them once, half away from zero, and
// a size too small for two decimals still shows as 0.00 (an empty cell means "not measured").
TEST(DriveRow, SizesAndTheirTwinsAreRoundedOnlyByTheMask) {
    const std::int64_t total = 10LL * 1073741824 + 128; // 10 GiB + 128 bytes, 384 free
    const DriveRow r = measured(total, 384);
    EXPECT_EQ(r.cell("Gsize"), CellValue(total));
    EXPECT_EQ(r.cell("FsizeK"), CellValue(0.375));
    EXPECT_EQ(r.cell("FsizeM"), CellValue(384.0 / 1048576));
    EXPECT_EQ(r.cell("GsizeG"), CellValue(static_cast<double>(total) / 1073741824));
    EXPECT_EQ(r.cell("BsizeK"), CellValue(10485759.75));
    EXPECT_TRUE(r.cell("GsizeP").isEmpty());
    EXPECT_TRUE(r.cell("Xsize").isEmpty());
    EXPECT_TRUE(r.cell("GsizeT").isEmpty());

    struct Shown {
        std::int64_t bytes;
        int unit;
        const char* text;
    };
    const Shown shown[] = {
        {1179648, 2, "1.13 MB"}, // 1.125 MiB
        {1000 * 128, 1, "125.00 KB"}, {4 * 1048576, 3, "0.00 GB"}, {1, 3, "0.00 GB"},
        {5368710, 3, "0.01 GB"}, // just above 0.005 GiB
        {1179648, 0, "1,179,648"},
    };
    for (const Shown& c : shown) {
        const DriveRow row = measured(c.bytes, c.bytes);
        const std::string key = driveSizeKeyOfUnit("Fsize", c.unit);
        EXPECT_EQ(CellFormat(driveSizeMask(c.unit, true)).format(row.cell(key)), c.text) << c.bytes << key;
    }
}

TEST(DriveRow, NoTotalLeavesEverySizeCellEmpty) {
    for (const DriveRow& r : {measured(0, 0, 4096), measured(0, 0, 0)}) {
        for (const char* base : {"Gsize", "Fsize", "Bsize"})
            for (const char* unit : {"", "K", "M", "G"})
                EXPECT_TRUE(r.cell(std::string(base) + unit).isEmpty()) << base << unit;
        EXPECT_TRUE(r.cell("FsizeP").isEmpty());
        EXPECT_TRUE(r.cell("BsizeP").isEmpty());
    }
    DriveRow failed = measured(1000, 10);
    failed.setSpace(std::nullopt);
    EXPECT_TRUE(failed.cell("Gsize").isEmpty());
    EXPECT_TRUE(failed.cell("cluster").isEmpty());
    EXPECT_EQ(failed.cell(""), CellValue("/data"));
}

TEST(DriveRow, ClusterTextsChooseTheirUnitBySize) {
    EXPECT_EQ(measured(1000, 1, 512).cell("cluster"), CellValue("512 Bytes"));
    EXPECT_EQ(measured(1000, 1, 1024).cell("cluster"), CellValue("1,024 Bytes"));
    EXPECT_EQ(measured(1000, 1, 4096).cell("cluster"), CellValue("4.00 KB"));
    EXPECT_EQ(measured(1000, 1, 1048576).cell("cluster"), CellValue("1,024.00 KB"));
    EXPECT_TRUE(measured(1000, 1, 0).cell("cluster").isEmpty());
}

TEST(DriveRow, FactsAndPictureByKindOfDrive) {
    DriveInfo usb{"/media/u/Stick", "/dev/sdb1", "vfat", kDriveTypeRemovable, "STICK"};
    const DriveRow r = driveRowOf(usb);
    EXPECT_EQ(r.cell(""), CellValue("/media/u/Stick"));
    EXPECT_EQ(r.cell("label"), CellValue("STICK"));
    EXPECT_EQ(r.cell("fs"), CellValue("vfat"));
    EXPECT_EQ(r.cell("type"), CellValue("Wechseldatenträger"));
    EXPECT_EQ(r.kind, DriveRowKind::Drive);
    EXPECT_EQ(driveRowOf({"/", "/dev/sda2", "ext4", kDriveTypeFixed, ""}).label, "(ohne Bezeichnung)");
    const std::pair<int, int> pictures[] = {{2, 6}, {3, 3}, {4, 5}, {5, 4}, {6, 7}, {0, 7}, {1, 7}};
    for (auto [type, picture] : pictures) {
        DriveRow d;
        d.driveType = type;
        EXPECT_EQ(d.picture(), picture) << type;
    }
}

TEST(DriveTable, ColumnsFollowTheUnitAndKeepTheirTitles) {
    ColumnSchema c = makeDriveTableColumns();
    ASSERT_EQ(c.count(), kDriveTablePositions);
    EXPECT_EQ(c.at(kDriveTotalPosition).key, "Gsize");
    EXPECT_EQ(c.at(kDriveTotalPosition).format, "*###,###,##0*;;;");
    EXPECT_EQ(c.at(kDriveFreeBarPosition).key, "FsizeP");
    EXPECT_EQ(c.at(kDriveUsedBarPosition).key, "BsizeP");
    EXPECT_EQ(c.at(kDriveClusterPosition).title, "Cluster");

    applyDriveSizeUnit(c, 3, true);
    for (auto [position, key] : {std::pair{kDriveTotalPosition, "GsizeG"},
                                 {kDriveFreePosition, "FsizeG"},
                                 {kDriveUsedPosition, "BsizeG"}}) {
        EXPECT_EQ(c.at(position).key, key);
        EXPECT_EQ(c.at(position).format, "*###,###,##0.00* GB;;;");
    }
    EXPECT_EQ(c.at(kDriveUsedPosition).title, "Belegt");
    applyDriveSizeUnit(c, 0, true); // Bytes never show decimals
    EXPECT_EQ(c.at(kDriveFreePosition).key, "Fsize");
    EXPECT_EQ(c.at(kDriveFreePosition).format, "*###,###,##0*;;;");
    applyDriveSizeUnit(c, 9, false); // an unknown unit keeps the keys
    EXPECT_EQ(c.at(kDriveFreePosition).key, "Fsize");
}

TEST(DriveTable, TheLongestMountPointHoldingAFolderByWholeComponents) {
    const ListTable<DriveRow> t = table({row("/"), row("/media/u"), row("/media/usb"), row("/home"),
                                         row("/mnt/share/", DriveRowKind::NetworkFolder)});
    const std::pair<const char*, long> cases[] = {
        {"/media/usb", 2},   {"/media/usb/a/b", 2}, {"/media/u", 1},  {"/media/u/", 1}, {"/media/u/x", 1},
        {"/media/us", 0},    {"/media", 0},         {"/homework", 0}, {"/home/u/x", 3}, {"/", 0},
        {"/mnt/share/x", 0}, {"relative/x", -1},    {"", -1},
    };
    for (auto [folder, expected] : cases)
        EXPECT_EQ(driveRowHolding(t, folder), expected) << folder;
    EXPECT_EQ(driveRowHolding(table({row("/home")}), "/opt"), -1);
}

TEST(DriveTable, TheRowThatIsTheScannedFolderItself) {
    const ListTable<DriveRow> t =
        table({row("/"), row("/media/u"), row("/mnt/share/", DriveRowKind::NetworkFolder),
               row("relative", DriveRowKind::ForeignEntry)});
    const std::pair<const char*, long> cases[] = {
        {"/", 0},          {"/media/u", 1}, {"/media/u/", 1}, {"/media/u/Data", -1},
        {"/mnt/share", 2}, {"/mnt", -1},    {"relative", -1}, {"/home", -1},
    };
    for (auto [folder, expected] : cases)
        EXPECT_EQ(rowOfFolder(t, folder), expected) << folder;
}

namespace {

MountFacts nasMounts() {
    MountFacts facts;
    facts.mounted =
        MountTable::parse("28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                          "35 28 0:40 / /mnt/nas rw - nfs4 nas:/export rw\n"
                          "36 28 0:41 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n");
    facts.configured = MountTable::parseFstab("//srv/share /mnt/down cifs noauto 0 0\n");
    return facts;
}

} // namespace

// The add command takes a folder on a network mount; a local folder adds nothing, as an empty
// answer does.
TEST(DriveTable, AddedFoldersMustLieOnANetworkMount) {
    const MountFacts facts = nasMounts();
    const std::pair<const char*, std::optional<std::string>> answers[] = {
        {"", std::nullopt},
        {"/", std::nullopt},
        {"mnt/nas", std::nullopt},
        {"C:\\", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"/home", std::nullopt},
        {"/mnt", std::nullopt},
        {"/mnt/nasty", std::nullopt},
        {"/mnt/nas", "/mnt/nas"},
        {"/mnt/nas/a b/", "/mnt/nas/a b/"},
        {"/mnt/down/x", "/mnt/down/x"},
        {"/run/user/1000/gvfs/sftp:host=h", "/run/user/1000/gvfs/sftp:host=h"},
    };
    for (const auto& [answer, folder] : answers)
        EXPECT_EQ(folderFromAnswer(answer, facts), folder) << answer;
}

TEST(DriveTable, AnAddedFolderTakesTheFactsOfItsMountByText) {
    const MountFacts mounts = nasMounts();
    DriveSources sources;
    sources.sysfsRoot = "/nonexistent";
    sources.byLabelFolder = "/nonexistent";
    const DriveRow nas = folderRowOf("/mnt/nas/films", mounts, sources);
    EXPECT_EQ(nas.path, "/mnt/nas/films/");
    EXPECT_EQ(nas.kind, DriveRowKind::NetworkFolder);
    EXPECT_EQ(nas.driveType, kDriveTypeNetwork);
    EXPECT_EQ(nas.fileSystem, "nfs4");
    EXPECT_EQ(nas.label, "(ohne Bezeichnung)");
    EXPECT_EQ(nas.picture(), 5);
    EXPECT_EQ(folderRowOf("/mnt/nas/films/", mounts, sources).path, "/mnt/nas/films/");

    // A saved folder that no network mount holds now (a share mounted by hand or by the desktop,
    // not in the file-system table, is not mounted at start): still a network folder, its share
    // down, none of the facts of the disk below its mount point.
    const DriveRow unmounted = folderRowOf("/srv/data", mounts, sources);
    EXPECT_EQ(unmounted.path, "/srv/data/");
    EXPECT_EQ(unmounted.kind, DriveRowKind::NetworkFolder);
    EXPECT_TRUE(unmounted.shareDown);
    EXPECT_EQ(unmounted.fileSystem, "");
    EXPECT_EQ(unmounted.driveType, kDriveTypeNetwork);
    EXPECT_EQ(unmounted.label, "");
    // A share that is configured but not mounted: its own facts, not those of the folder below.
    const DriveRow down = folderRowOf("/mnt/down/x", mounts, sources);
    EXPECT_EQ(down.kind, DriveRowKind::NetworkFolder);
    EXPECT_TRUE(down.shareDown);
    EXPECT_EQ(down.fileSystem, "cifs");
    EXPECT_EQ(down.driveType, kDriveTypeNetwork);
    EXPECT_EQ(down.label, "");
    EXPECT_FALSE(nas.shareDown);

    const DriveRow foreign = folderRowOf("D:\\Data\\", mounts, sources);
    EXPECT_EQ(foreign.path, "D:\\Data\\");
    EXPECT_EQ(foreign.kind, DriveRowKind::ForeignEntry);
    EXPECT_EQ(foreign.cell("type"), CellValue("?"));
    EXPECT_EQ(foreign.picture(), 7);
}

TEST(DriveTable, SavedFoldersLoadUpToTheFirstGapAndSaveRenumbered) {
    TempTree dir;
    const std::string ini = dir.path("Quolmar.ini");
    ASSERT_TRUE(writeSetting(kDriveFoldersSection, "F0", "/mnt/b/", ini));
    ASSERT_TRUE(writeSetting(kDriveFoldersSection, "F2", "/mnt/c/", ini));
    EXPECT_EQ(loadDriveFolders(ini), std::vector<std::string>{"/mnt/b/"});

    ASSERT_TRUE(writeSetting(kDriveFoldersSection, "F1", "", ini));
    EXPECT_EQ(loadDriveFolders(ini), (std::vector<std::string>{"/mnt/b/", "", "/mnt/c/"}));
    EXPECT_TRUE(loadDriveFolders(dir.path("missing.ini")).empty());

    // The table's order, shares down or not, foreign entries and drives left out, numbered without
    // gaps.
    DriveRow down = row("/mnt/down/", DriveRowKind::NetworkFolder);
    down.shareDown = true;
    const ListTable<DriveRow> t = table({row("/"), row("/mnt/b/", DriveRowKind::NetworkFolder),
                                         row("D:\\Data\\", DriveRowKind::ForeignEntry), down,
                                         row("/mnt/a/", DriveRowKind::NetworkFolder)});
    ASSERT_TRUE(writeSetting(kDriveFoldersSection, "F5", "/old/", ini));
    EXPECT_TRUE(saveDriveFolders(t, ini));
    EXPECT_EQ(loadDriveFolders(ini), (std::vector<std::string>{"/mnt/b/", "/mnt/down/", "/mnt/a/"}));
    EXPECT_EQ(readSetting(kDriveFoldersSection, "F5", "<none>", ini), "<none>");

    EXPECT_TRUE(saveDriveFolders(table({row("/")}), ini));
    EXPECT_TRUE(loadDriveFolders(ini).empty());
}

namespace {

// A measurement that holds "/dead" until released and answers every other path at once.
struct HeldQuery {
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        std::atomic<int> calls{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    DriveSpaceProbe::Query query() const {
        return [s = state](const std::string& path) -> std::optional<DriveSpace> {
            ++s->calls;
            if (path == "/fails") return std::nullopt;
            if (path == "/dead") {
                std::unique_lock lock(s->mutex);
                s->released.wait(lock, [&] { return s->open; });
            }
            DriveSpace d;
            d.total = static_cast<std::int64_t>(path.size());
            return d;
        };
    }
    void release() const {
        std::lock_guard lock(state->mutex);
        state->open = true;
        state->released.notify_all();
    }
};

} // namespace

TEST(DriveSpaceProbe, AnUnansweredPathLeavesItsRowEmptyAndIsNotAskedAgain) {
    HeldQuery held;
    DriveSpaceProbe probe(held.query());
    using namespace std::chrono_literals;

    auto answers = probe.measure({"/a", "/dead", "/fails", "/a"}, 100ms);
    ASSERT_EQ(answers.size(), 4u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->total, 2);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(answers[2]);
    ASSERT_TRUE(answers[3]);
    EXPECT_EQ(answers[3]->total, 2);
    EXPECT_EQ(held.state->calls.load(), 3); // "/a" asked once
    EXPECT_TRUE(probe.waitingFor("/dead"));

    // Still unanswered: no second thread, no waiting (a long timeout would show as a hang).
    answers = probe.measure({"/dead", "/bb"}, 24h);
    EXPECT_FALSE(answers[0]);
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(answers[1]->total, 3);
    EXPECT_EQ(held.state->calls.load(), 4);

    held.release();
    while (probe.waitingFor("/dead"))
        std::this_thread::yield();
    answers = probe.measure({"/dead"}, 24h);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->total, 5);
}
