// The drive table through its real bar: refresh, units and decimals, scanning the selected row and
// all rows, adding a folder through the input box (answered, refused, cancelled), the Delete key
// on a drive and on an added folder, the saved folders, the menu's own entry, and the rows that
// follow the tree (which drive holds a folder, which row a rescan measures again).
#include "lists/ui/DriveTableController.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/PaneBars.h"
#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/errors/ErrorReport.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/Settings.h"
#include "foundation/ui/DesktopServices.h"
#include "grid/ui/GridRoles.h"
#include "grid/ui/GridView.h"
#include "lists/DriveTable.h"
#include "lists/ui/DriveTableModel.h"
#include "options/Options.h"
#include "support/DialogAnswers.h"
#include "support/SilentSink.h"
#include "support/TempTree.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

using namespace std::chrono_literals;

namespace {

constexpr std::int64_t GiB = 1073741824;

// Sizes by path, shared with the probe's threads; "/mnt/dead" answers only when released.
struct FakeSpace {
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        std::map<std::string, DriveSpace> sizes;
        std::map<std::string, int> calls;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void set(const std::string& path, std::int64_t total, std::int64_t free, std::int64_t cluster = 4096) {
        std::lock_guard lock(state->mutex);
        DriveSpace& d = state->sizes[path];
        d.total = total;
        d.freeForUser = free;
        d.used = total - free; // no blocks kept for root
        d.cluster = cluster;
    }
    int calls(const std::string& path) const {
        std::lock_guard lock(state->mutex);
        return state->calls[path];
    }
    void release() const {
        std::lock_guard lock(state->mutex);
        state->open = true;
        state->released.notify_all();
    }
    DriveSpaceProbe::Query query() const {
        return [s = state](const std::string& path) -> std::optional<DriveSpace> {
            std::unique_lock lock(s->mutex);
            ++s->calls[path];
            if (path == "/mnt/dead") s->released.wait(lock, [&] { return s->open; });
            const auto found = s->sizes.find(path);
            if (found == s->sizes.end()) return std::nullopt;
            return found->second;
        };
    }
};

// Picks the menu entry with an identifier instead of showing the menu.
class PickingBackend final : public DesktopBackend {
public:
    int pick = 0;
    QStringList texts;
    int shown = 0;
    QAction* execMenu(QMenu& menu, const QPoint&) override {
        ++shown;
        texts.clear();
        for (QAction* a : menu.actions())
            texts << a->text();
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->data().toInt() == pick) return a;
        return nullptr;
    }
};

// Answers the next input box: the text and OK, or Cancel when answer is empty. The prompt it
// showed lands in *prompt.
void answerInputBox(std::optional<QString> answer, QString* prompt = nullptr) {
    QTimer::singleShot(0, [answer, prompt] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box) return answerInputBox(answer, prompt); // not open yet
        if (prompt) *prompt = box->labelText();
        if (!answer) return box->reject();
        box->setTextValue(*answer);
        box->accept();
    });
}

} // namespace

class DriveTableControllerTest : public QObject {
    Q_OBJECT

    SilentSink m_sink;
    std::unique_ptr<TempTree> m_data;
    Options m_options;
    std::unique_ptr<QWidget> m_window;
    GridView* m_view = nullptr;
    CommandBars* m_bar = nullptr;
    std::unique_ptr<DriveTableController> m_drives;
    FakeSpace m_space;
    std::vector<int> m_pictures; // pictures asked for, in order

    std::vector<DriveInfo> drives() const {
        return {{"/", "/dev/sda2", "ext4", kDriveTypeFixed, ""},
                {"/media/u", "/dev/sdb1", "vfat", kDriveTypeRemovable, "STICK"},
                {"/mnt/cd", "/dev/sr0", "iso9660", kDriveTypeOptical, ""},
                {"/mnt/dead", "nas:/x", "nfs4", kDriveTypeNetwork, ""}};
    }

    void press(int id) {
        CommandControl* c = m_bar->findControl(id);
        QVERIFY2(c, qPrintable(QString::number(id)));
        c->execute();
    }

    QString cell(int row, int position) const {
        const QAbstractItemModel* m = m_view->model();
        return m->data(m->index(row, GridView::columnOfPosition(position))).toString();
    }

    QStringList rowTexts() const {
        QStringList texts;
        for (const DriveRow& r : m_drives->table().rows())
            texts << QString::fromStdString(r.path);
        return texts;
    }

    std::set<int> marks() const {
        std::set<int> on;
        for (int id = 201; id <= 205; ++id)
            if (m_bar->findControl(id)->isChecked()) on.insert(id);
        return on;
    }

    void selectRow(int row) { m_view->selectOnly(m_view->model()->index(row, 0)); }

    QPoint rowCenter(int row) const { return m_view->visualRect(m_view->model()->index(row, 0)).center(); }

private slots:
    void initTestCase() { setErrorSink(&m_sink); }
    void cleanupTestCase() { setErrorSink(nullptr); }

    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        m_options = Options{};
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 400);
        m_bar = new CommandBars(QStringLiteral("cbrDrives"), m_window.get());
        buildDriveBar(*m_bar, m_options.FileSizeFormatDrive);
        m_view = new GridView(m_window.get());
        m_view->setGeometry(0, 60, 900, 300);
        m_pictures.clear();
        m_drives = std::make_unique<DriveTableController>(*m_view, m_options, settingsFilePath(),
                                                          [this](int picture) {
                                                              m_pictures.push_back(picture);
                                                              return QIcon();
                                                          });
        m_drives->bindBar(*m_bar);
        m_drives->setDriveLister([this] { return drives(); });
        m_drives->setMountFacts([] {
            MountFacts facts;
            facts.mounted = MountTable::parse("28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                              "35 28 0:40 / /srv/nas rw - nfs4 nas:/export rw\n"
                                              "36 28 8:17 / /media/u rw - vfat /dev/sdb1 rw\n"
                                              "37 28 0:44 / /mnt/share rw - cifs //srv/share rw\n");
            facts.configured = MountTable::parseFstab("//srv/down /mnt/down cifs noauto 0 0\n");
            return facts;
        });
        m_drives->setSpaceQuery(m_space.query(), 300ms);
        m_drives->applySizeFormat();
        m_space.set("/", 1000 * GiB, 333 * GiB);
        m_space.set("/media/u", 1000 * GiB, 125 * GiB, 512);
        m_space.set("/mnt/share/", 2 * GiB, GiB, 1024);
        m_space.set("/srv/nas/films/", 10 * GiB, 5 * GiB);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_space.release(); // the hanging question of this test comes back
        m_space = FakeSpace();
        m_drives.reset();
        m_window.reset();
        m_data.reset();
    }

    // Refresh lists the drives, then the saved folders up to the first gap, each measured; a file
    // system that fails or does not answer keeps its row without sizes, bars or block size.
    void refreshFillsTheTable() {
        QVERIFY(writeSetting(kDriveFoldersSection, "F0", "/mnt/share", settingsFilePath()));
        QVERIFY(writeSetting(kDriveFoldersSection, "F1", "D:\\Data\\", settingsFilePath()));
        QVERIFY(writeSetting(kDriveFoldersSection, "F3", "/mnt/after-gap", settingsFilePath()));
        QSignalSpy height(m_drives.get(), &DriveTableController::tableHeightWanted);
        press(200);
        QCOMPARE(rowTexts(),
                 (QStringList{"/", "/media/u", "/mnt/cd", "/mnt/dead", "/mnt/share/", "D:\\Data\\"}));
        QCOMPARE(m_view->model()->rowCount(), 6);
        QVERIFY(height.count() > 0);

        // Gigabytes with decimals by default.
        QCOMPARE(cell(0, kDriveTotalPosition), QStringLiteral("1,000.00 GB"));
        QCOMPARE(cell(0, kDriveFreePosition), QStringLiteral("333.00 GB"));
        QCOMPARE(cell(0, kDriveUsedPosition), QStringLiteral("667.00 GB"));
        QCOMPARE(cell(0, kDriveLabelPosition), QStringLiteral("(ohne Bezeichnung)"));
        QCOMPARE(cell(0, kDriveFileSystemPosition), QStringLiteral("ext4"));
        QCOMPARE(cell(0, kDriveTypePosition), QStringLiteral("Lokaler Datenträger"));
        QCOMPARE(cell(0, kDriveClusterPosition), QStringLiteral("4.00 KB"));
        QCOMPARE(cell(1, kDriveLabelPosition), QStringLiteral("STICK"));
        QCOMPARE(cell(1, kDriveClusterPosition), QStringLiteral("512 Bytes"));
        QCOMPARE(cell(4, kDriveTotalPosition), QStringLiteral("2.00 GB"));
        QCOMPARE(cell(4, kDriveClusterPosition), QStringLiteral("1,024 Bytes"));

        // The shares are bars of the table's size, without text of their own.
        const QAbstractItemModel* m = m_view->model();
        for (int position : {kDriveFreeBarPosition, kDriveUsedBarPosition}) {
            const QModelIndex i = m->index(1, GridView::columnOfPosition(position));
            QCOMPARE(m->data(i).toString(), QString());
            const QPixmap bar = m->data(i, CellPictureRole).value<QPixmap>();
            QCOMPARE(bar.size(), DriveTableModel::barSize());
        }
        QCOMPARE(m_drives->table().at(1).cell("FsizeP"), CellValue(12));
        QCOMPARE(m_drives->table().at(1).cell("BsizeP"), CellValue(88));
        QVERIFY(m_view->columnWidth(GridView::columnOfPosition(kDriveUsedBarPosition)) >=
                DriveTableModel::barSize().width());

        // Failed (the optical drive), never answering, foreign: no sizes, no bars, no block size.
        for (int row : {2, 3, 5}) {
            for (int position :
                 {kDriveTotalPosition, kDriveFreePosition, kDriveUsedPosition, kDriveClusterPosition})
                QCOMPARE(cell(row, position), QString());
            QVERIFY(
                !m->data(m->index(row, GridView::columnOfPosition(kDriveFreeBarPosition)), CellPictureRole)
                     .isValid());
        }
        QCOMPARE(cell(2, kDriveTypePosition), QStringLiteral("CD/DVD"));
        QCOMPARE(cell(5, kDriveTypePosition), QStringLiteral("?"));
        QCOMPARE(m_space.calls("D:\\Data\\"), 0);

        // Row pictures by kind of drive, asked once a row when the columns were fitted (the added
        // folder's is that of the mount holding it on this machine).
        QCOMPARE(m_pictures.size(), std::size_t(6));
        m_pictures.erase(m_pictures.begin() + 4);
        QCOMPARE(m_pictures, (std::vector<int>{3, 6, 4, 5, 7}));

        // A second refresh: the dead mount is not asked again while its first question hangs.
        press(200);
        QCOMPARE(m_drives->table().size(), std::size_t(6));
        QCOMPARE(m_space.calls("/mnt/dead"), 1);
        QCOMPARE(m_space.calls("/"), 2);
    }

    void unitsAndDecimalsFromTheBar() {
        press(200);
        QCOMPARE(marks(), (std::set<int>{204, 205}));
        const QString totalTitle = m_view->model()->headerData(1, Qt::Horizontal).toString();

        press(201);
        QCOMPARE(int(m_options.FileSizeFormatDrive), 0);
        QCOMPARE(marks(), (std::set<int>{201, 205}));
        QCOMPARE(cell(0, kDriveTotalPosition), QStringLiteral("1,073,741,824,000")); // Bytes: no decimals
        press(203);
        QCOMPARE(cell(0, kDriveFreePosition), QStringLiteral("340,992.00 MB"));
        press(205);
        QCOMPARE(int(m_options.SizeDecimalsDrive), 0);
        QCOMPARE(marks(), (std::set<int>{203}));
        QCOMPARE(cell(0, kDriveFreePosition), QStringLiteral("340,992 MB"));
        press(202);
        QCOMPARE(cell(1, kDriveUsedPosition), QStringLiteral("917,504,000 KB"));
        press(205);
        QCOMPARE(marks(), (std::set<int>{202, 205}));
        QCOMPARE(cell(1, kDriveUsedPosition), QStringLiteral("917,504,000.00 KB"));
        QCOMPARE(m_view->model()->headerData(1, Qt::Horizontal).toString(), totalTitle);
        QCOMPARE(totalTitle, QStringLiteral("Gesamt"));
    }

    // The bar's font is the controller's own: the dialog's choice goes to the table, whose height
    // and widths follow.
    void fontFromTheBar() {
        press(200);
        QSignalSpy height(m_drives.get(), &DriveTableController::tableHeightWanted);
        QFont chosen = m_view->font();
        chosen.setPointSize(chosen.pointSize() + 5);
        {
            const FontDialogAnswer answer(chosen);
            press(cmdId(DrivesCommand::Font));
        }
        QCOMPARE(m_view->font().pointSize(), chosen.pointSize());
        QCOMPARE(height.count(), 1);
    }

    void scanTheSelectedRowOrAll() {
        press(200);
        QSignalSpy scans(m_drives.get(), &DriveTableController::scanWanted);
        press(206); // nothing selected
        QCOMPARE(scans.count(), 0);
        selectRow(1);
        press(206);
        QCOMPARE(scans.count(), 1);
        QCOMPARE(scans.last().at(0).value<std::vector<std::string>>(), std::vector<std::string>{"/media/u"});
        QVERIFY(writeSetting(kDriveFoldersSection, "F0", "relative\\entry", settingsFilePath()));
        press(200);
        press(207);
        QCOMPARE(scans.last().at(0).value<std::vector<std::string>>(),
                 (std::vector<std::string>{"/", "/media/u", "/mnt/cd", "/mnt/dead"}));
    }

    void addAFolderThroughTheInputBox() {
        press(200);
        QString prompt;
        answerInputBox(QStringLiteral("/srv/nas/films"), &prompt);
        press(208);
        QCOMPARE(prompt, QStringLiteral("Pfad eines Ordners auf einer eingehängten Netzwerkfreigabe:"));
        QCOMPARE(rowTexts().last(), QStringLiteral("/srv/nas/films/"));
        QCOMPARE(m_drives->table().at(4).kind, DriveRowKind::NetworkFolder);
        QCOMPARE(cell(4, kDriveTotalPosition), QStringLiteral("10.00 GB"));
        QCOMPARE(m_view->model()->rowCount(), 5);

        // Cancelled, the default answer, relative, empty, and local folders: nothing is added.
        for (const std::optional<QString>& refused :
             {std::optional<QString>(), std::optional<QString>(QStringLiteral("/")),
              std::optional<QString>(QStringLiteral("srv/relative")), std::optional<QString>(QString()),
              std::optional<QString>(QStringLiteral("/home")), std::optional<QString>(QStringLiteral("/srv")),
              std::optional<QString>(QStringLiteral("/media/u/Data")),
              std::optional<QString>(QStringLiteral("/srv/nasty"))}) {
            answerInputBox(refused);
            press(208);
            QCOMPARE(m_drives->table().size(), std::size_t(5));
        }

        // The same folder again is a row of its own; the close saves both.
        answerInputBox(QStringLiteral("/srv/nas/films/"));
        press(208);
        QCOMPARE(m_drives->table().size(), std::size_t(6));
        QVERIFY(m_drives->saveFolders());
        QCOMPARE(loadDriveFolders(settingsFilePath()),
                 (std::vector<std::string>{"/srv/nas/films/", "/srv/nas/films/"}));
    }

    // A saved folder with an empty value asks for the folder while the table is filled.
    void anEmptySavedValueAsksForItsFolder() {
        QVERIFY(writeSetting(kDriveFoldersSection, "F0", "", settingsFilePath()));
        answerInputBox(QStringLiteral("/srv/nas/films"));
        press(200);
        QCOMPARE(rowTexts().last(), QStringLiteral("/srv/nas/films/"));
        QCOMPARE(cell(4, kDriveTotalPosition), QStringLiteral("10.00 GB"));
    }

    // Delete removes an added folder at once and never a drive; the saved list changes at close,
    // and a refresh before brings the removed folder back.
    void deleteKeyRemovesOnlyAddedFolders() {
        QVERIFY(writeSetting(kDriveFoldersSection, "F0", "/mnt/share/", settingsFilePath()));
        QVERIFY(writeSetting(kDriveFoldersSection, "F1", "D:\\Data\\", settingsFilePath()));
        press(200);
        m_view->setFocus();
        selectRow(0);
        QTest::keyClick(m_view, Qt::Key_Delete);
        selectRow(5); // the foreign entry is no added folder either
        QTest::keyClick(m_view, Qt::Key_Delete);
        QCOMPARE(m_drives->table().size(), std::size_t(6));

        QSignalSpy height(m_drives.get(), &DriveTableController::tableHeightWanted);
        selectRow(4);
        QTest::keyClick(m_view, Qt::Key_Delete);
        QCOMPARE(rowTexts(), (QStringList{"/", "/media/u", "/mnt/cd", "/mnt/dead", "D:\\Data\\"}));
        QCOMPARE(height.count(), 1);
        QCOMPARE(loadDriveFolders(settingsFilePath()).size(), std::size_t(2)); // untouched until the close

        press(200);
        QCOMPARE(rowTexts().at(4), QStringLiteral("/mnt/share/"));
        selectRow(4);
        QTest::keyClick(m_view, Qt::Key_Delete);
        QVERIFY(m_drives->saveFolders());
        QVERIFY(loadDriveFolders(settingsFilePath()).empty()); // the foreign entry is not written back
    }

    // A saved folder whose share is not mounted at start, configured in the file-system table
    // (/mnt/down) or not (/media/u/Data, as a share mounted by hand or by the desktop): shown as a
    // network folder without sizes (the folder at its place is not the share, and the disk below
    // is another file system), and written back at close; only the Delete key drops one.
    void aSavedFolderWhoseShareIsNotMountedIsKept() {
        QVERIFY(writeSetting(kDriveFoldersSection, "F0", "/media/u/Data", settingsFilePath()));
        QVERIFY(writeSetting(kDriveFoldersSection, "F1", "/mnt/down", settingsFilePath()));
        QVERIFY(writeSetting(kDriveFoldersSection, "F2", "/mnt/share/films", settingsFilePath()));
        m_space.set("/media/u/Data/", 4 * GiB, GiB);
        m_space.set("/mnt/share/films/", 2 * GiB, GiB);
        press(200);
        QCOMPARE(rowTexts().mid(4), (QStringList{"/media/u/Data/", "/mnt/down/", "/mnt/share/films/"}));
        for (int row : {4, 5}) {
            QCOMPARE(m_drives->table().at(row).kind, DriveRowKind::NetworkFolder);
            QCOMPARE(cell(row, kDriveTypePosition), QStringLiteral("Netzlaufwerk"));
            for (int position : {kDriveTotalPosition, kDriveFreePosition, kDriveUsedPosition,
                                 kDriveLabelPosition, kDriveClusterPosition})
                QCOMPARE(cell(row, position), QString());
        }
        QCOMPARE(cell(4, kDriveFileSystemPosition), QString());
        QCOMPARE(cell(5, kDriveFileSystemPosition), QStringLiteral("cifs"));
        QCOMPARE(m_space.calls("/media/u/Data/"), 0);
        QCOMPARE(m_space.calls("/mnt/down/"), 0);
        QCOMPARE(cell(6, kDriveTotalPosition), QStringLiteral("2.00 GB")); // its share is mounted

        QVERIFY(m_drives->saveFolders());
        QCOMPARE(loadDriveFolders(settingsFilePath()),
                 (std::vector<std::string>{"/media/u/Data/", "/mnt/down/", "/mnt/share/films/"}));
        m_view->setFocus();
        selectRow(4);
        QTest::keyClick(m_view, Qt::Key_Delete);
        QCOMPARE(rowTexts().mid(4), (QStringList{"/mnt/down/", "/mnt/share/films/"}));
        QVERIFY(m_drives->saveFolders());
        QCOMPARE(loadDriveFolders(settingsFilePath()),
                 (std::vector<std::string>{"/mnt/down/", "/mnt/share/films/"}));
    }

    void aCloseBeforeTheTableWasFilledKeepsTheSavedFolders() {
        QVERIFY(writeSetting(kDriveFoldersSection, "F0", "/mnt/share/", settingsFilePath()));
        QVERIFY(m_drives->saveFolders());
        QCOMPARE(loadDriveFolders(settingsFilePath()), std::vector<std::string>{"/mnt/share/"});
    }

    void menuOfARowScansItsDrive() {
        press(200);
        PickingBackend backend;
        setDesktopBackend(&backend);
        QSignalSpy scans(m_drives.get(), &DriveTableController::scanWanted);

        backend.pick = MenuScanDrive;
        QTest::mouseClick(m_view->viewport(), Qt::RightButton, {}, rowCenter(1));
        QCOMPARE(backend.shown, 1);
        QCOMPARE(backend.texts.value(0), QStringLiteral("Laufwerk einlesen"));
        QVERIFY(backend.texts.size() > 2); // the system entries below the separator
        QCOMPARE(m_view->selectedRowsInOrder().value(0).row(), 1);
        QCOMPARE(scans.count(), 1);
        QCOMPARE(scans.last().at(0).value<std::vector<std::string>>(), std::vector<std::string>{"/media/u"});

        // Closed without a choice; below the rows; while busy: nothing is scanned.
        backend.pick = 0;
        QTest::mouseClick(m_view->viewport(), Qt::RightButton, {}, rowCenter(0));
        QTest::mouseClick(m_view->viewport(), Qt::RightButton, {},
                          QPoint(5, m_view->viewport()->height() - 2));
        QCOMPARE(backend.shown, 2);
        m_drives->setBusyTest([] { return true; });
        QTest::mouseClick(m_view->viewport(), Qt::RightButton, {}, rowCenter(2));
        QCOMPARE(backend.shown, 2);
        QCOMPARE(scans.count(), 1);
        setDesktopBackend(nullptr);
    }

    void rowsFollowTheTree() {
        QVERIFY(writeSetting(kDriveFoldersSection, "F0", "/mnt/share/films", settingsFilePath()));
        press(200);
        const std::pair<const char*, int> picks[] = {
            {"/media/u/Data/x", 1}, {"/media/usb", 0}, {"/home/u", 0}, {"/media/u", 1}};
        for (auto [folder, row] : picks) {
            m_drives->selectDriveOf(folder);
            QCOMPARE(m_view->selectedRowsInOrder().value(0).row(), row);
        }

        // A rescan below a drive's mount point does not measure it again; one of the point itself,
        // or of an added folder itself, does.
        m_space.set("/media/u", 1000 * GiB, 500 * GiB, 512);
        m_space.set("/mnt/share/films/", 4 * GiB, GiB);
        m_drives->remeasureRowOf("/media/u/Other");
        QCOMPARE(m_space.calls("/media/u"), 1);
        m_drives->remeasureRowOf("/media/u");
        QCOMPARE(m_space.calls("/media/u"), 2);
        QCOMPARE(cell(1, kDriveFreePosition), QStringLiteral("500.00 GB"));
        m_drives->remeasureRowOf("/mnt/share/films");
        QCOMPARE(cell(4, kDriveTotalPosition), QStringLiteral("4.00 GB"));
        QCOMPARE(m_space.calls("/media/u"), 2);
    }
};

QTEST_MAIN(DriveTableControllerTest)
#include "DriveTableControllerTest.moc"
