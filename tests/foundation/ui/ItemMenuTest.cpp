// The item menu: for every control and selection the program's own entries in their order, then
// the system entries; a chosen own entry comes back, a chosen system entry runs in the menu.
#include "foundation/ui/ItemMenu.h"
#include "foundation/desktop/ItemMenuEntries.h"
#include "foundation/ui/DesktopServices.h"
#include "support/RecordingDesktopBackend.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

namespace {

// Picks the entry with a given identifier instead of showing the menu; what the system entries
// would hand to the desktop is recorded.
class PickingBackend : public RecordingDesktopBackend {
public:
    // Compared with each entry's data value; 0 matches none of the entries the tests pick.
    int pick = 0; // 0: close the menu without a choice
    QStringList texts;

    // Every text is recorded first, separators included, so a test can tell whether a menu was
    // shown at all. Then it returns the first non-separator action whose data equals pick, or null
    // as for a dismissed menu.
    QAction* execMenu(QMenu& menu, const QPoint&) override {
        for (QAction* a : menu.actions())
            texts << a->text();
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->data().toInt() == pick) return a;
        return nullptr;
    }
};

// The menu as "id text" lines, "id -" for a separator.
QStringList layout(const ItemMenuRequest& request) {
    // Separators carry an identifier in their data too, so they show as "1001 -"; in the deeper
    // tree row, "1008 -" follows the rename entry of the same number.
    std::unique_ptr<QMenu> menu = buildItemMenu(request);
    QStringList out;
    for (QAction* a : menu->actions())
        out << QString::number(a->data().toInt()) + " " +
                   (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Paths with a space in their names; only their count matters for the layout.
std::vector<std::string> items(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("/data/file " + std::to_string(i) + ".txt");
    return out;
}

} // namespace

class ItemMenuTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a control name, selection count, tree level (-1 where no level applies) and
    // the expected layout. Own entries come first. The system part depends on the count: one item
    // gets Open and Open with; several lose Open with and take the plural copy entry; 16 items
    // lose Open as well.
    void ownEntriesInOrderThenSystemEntries_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("expected");

        const QStringList one = {"1 Öffnen", "2 Öffnen mit …", "3 Im Dateimanager zeigen", "4 Pfad kopieren"};
        const QStringList several = {"1 Öffnen", "3 Im Dateimanager zeigen", "4 Pfade kopieren"};
        const QStringList many = {"3 Im Dateimanager zeigen", "4 Pfade kopieren"};

        // At level 0 the tree offers removing the source; it lacks the rename and delete entries
        // that deeper rows get.
        QTest::newRow("tree root row")
            << "tvwPL" << 1 << 0
            << (QStringList{"999 Ordner neu einlesen", "1000 Quelle entfernen", "1001 -",
                            "1007 Alle Unterordner aufklappen", "1006 Alle Unterordner zuklappen", "1005 -"} +
                one);
        const QStringList deeper = {"999 Ordner neu einlesen",
                                    "1001 -",
                                    "1007 Alle Unterordner aufklappen",
                                    "1006 Alle Unterordner zuklappen",
                                    "1005 -",
                                    "1008 Ordner umbenennen",
                                    "1008 -",
                                    "1004 Ordner löschen",
                                    "1003 Ordner in den Papierkorb verschieben",
                                    "1002 -"};
        QTest::newRow("tree deeper row") << "tvwPL" << 1 << 3 << deeper + one;
        // With two rows, the own entries match the deeper single row; only the system part
        // switches to the plural.
        QTest::newRow("tree, several rows: the first decides") << "tvwPL" << 2 << 1 << deeper + several;
        QTest::newRow("tree without selected row") << "tvwPL" << 0 << -1 << QStringList{};
        const QStringList file = {"1006 Dateipfad öffnen",
                                  "1005 -",
                                  "1004 Datei umbenennen",
                                  "1003 -",
                                  "1001 Datei(en) löschen",
                                  "1000 Datei(en) in den Papierkorb verschieben",
                                  "1002 -"};
        const QStringList files = {"1001 Datei(en) löschen", "1000 Datei(en) in den Papierkorb verschieben",
                                   "1002 -"};
        // The three file lists share their entries; one item adds opening the path and renaming.
        for (const char* list : {"lvwFiles", "lvwTOP", "lvwHardlinks"}) {
            QTest::newRow(qPrintable(QString(list) + ", one item")) << list << 1 << -1 << file + one;
            QTest::newRow(qPrintable(QString(list) + ", several items"))
                << list << 2 << -1 << files + several;
        }
        QTest::newRow("file list, more items than Open takes") << "lvwFiles" << 16 << -1 << files + many;
        QTest::newRow("drive table") << "lvwDiskinfo" << 1 << -1
                                     << QStringList{"2000 Laufwerk einlesen", "2001 -"} + one;
        QTest::newRow("link list: system entries only") << "lvwJunctions" << 1 << -1 << one;
        // The upper-case name matches no control, so only system entries appear.
        QTest::newRow("names are compared exactly") << "LVWFILES" << 2 << -1 << several;
    }

    void ownEntriesInOrderThenSystemEntries() {
        QFETCH(QString, control);
        QFETCH(int, count);
        QFETCH(int, level);
        QFETCH(QStringList, expected);
        ItemMenuRequest request{control, items(count), level, "Quelle"};
        QCOMPARE(layout(request), expected);
    }

    void aChosenOwnEntryComesBackAndSystemEntriesRunInside() {
        PickingBackend backend;
        setDesktopBackend(&backend);
        const ItemMenuRequest request{"lvwFiles", {"/data/a b.txt", "/data/ü.txt"}, -1, ""};

        // A chosen own entry is returned as its identifier: 1001 and 1000 here.
        backend.pick = MenuDeleteFiles;
        QCOMPARE(popUpItemMenu(nullptr, request, QPoint(10, 10)), 1001);
        backend.pick = MenuTrashFiles;
        QCOMPARE(popUpItemMenu(nullptr, request, QPoint(10, 10)), 1000);

        backend.pick = 0; // Escape or a click elsewhere
        QCOMPARE(popUpItemMenu(nullptr, request, QPoint(10, 10)), 0);

        // System entries run inside popUpItemMenu and return 0; copying joins the paths with a
        // newline.
        backend.pick = kMenuCopyPath;
        QCOMPARE(popUpItemMenu(nullptr, request, QPoint(10, 10)), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/data/a b.txt\n/data/ü.txt"));

        backend.pick = kMenuShowInFileManager;
        QCOMPARE(popUpItemMenu(nullptr, request, QPoint(10, 10)), 0);
        // Both files reach the desktop in a single call, as percent-encoded file links.
        QCOMPARE(backend.shown, (QList<QStringList>{{"file:///data/a%20b.txt", "file:///data/%C3%BC.txt"}}));

        // A tree without a selected row has nothing to show: no menu at all.
        backend.texts.clear();
        QCOMPARE(popUpItemMenu(nullptr, ItemMenuRequest{"tvwPL", {}, -1, ""}, QPoint()), 0);
        // No text was recorded, so execMenu was never called.
        QVERIFY(backend.texts.isEmpty());
        setDesktopBackend(nullptr);
    }

    // Own identifiers start at kFirstOwnMenuId and system ones lie between 0 and it, so a caller
    // can tell them apart by the returned value.
    void ownIdentifiersStayAboveTheSystemOnes() {
        for (const char* control : {"tvwPL", "lvwFiles", "lvwDiskinfo"})
            for (const OwnMenuEntry& e : ownMenuEntries(control, 1, 1))
                QVERIFY(e.id >= kFirstOwnMenuId);
        std::unique_ptr<QMenu> menu = buildItemMenu({"lvwJunctions", items(1), -1, ""});
        for (QAction* a : menu->actions())
            QVERIFY(a->data().toInt() > 0 && a->data().toInt() < kFirstOwnMenuId);
    }
};

QTEST_MAIN(ItemMenuTest)
#include "ItemMenuTest.moc"
