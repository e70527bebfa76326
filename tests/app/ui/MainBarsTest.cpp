// The seven bar sets of the main window as the user meets them at start: the commands of each bar
// by id and in order, their drop-downs, headings and texts, the marks that the options decide, the
// busy state, icon size and captions, and the layout file.
#include "app/ui/MainBars.h"
#include "app/ui/IconTable.h"
#include "commandbars/AddControl.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/errors/ErrorReport.h"
#include "foundation/report/Reporting.h"
#include "lists/Panes.h"
#include "support/TempTree.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace {

using M = MainCommand;
using T = TreeCommand;
using D = DrivesCommand;
using L = ListCommand;
using IdList = std::vector<int>;

// Collects the ids of a bar's controls in bar order; a null bar gives an empty list, so a missing
// bar fails the comparison instead of crashing the test.
IdList idsOf(const CommandBar* list) {
    IdList ids;
    if (list)
        for (const CommandControl* c : list->controls())
            ids.push_back(c->id());
    return ids;
}

// The ids of these commands, in order.
template <class Command> IdList ids(std::initializer_list<Command> commands) {
    IdList out;
    for (Command c : commands)
        out.push_back(cmdId(c));
    return out;
}

// Both ends are included: range(5, 7) gives {5, 6, 7}, and a last below first gives an empty list.
IdList range(int first, int last) {
    IdList ids;
    for (int i = first; i <= last; ++i)
        ids.push_back(i);
    return ids;
}

// The toggles of every column a pane's bar can hide, in column order.
IdList allToggles(Pane pane) {
    // The vector is indexed by toggle number, and each toggle is mapped to its column position
    // before it becomes a command id, so the list follows toggle order.
    const PaneDescriptor& descriptor = paneDescriptor(pane);
    IdList ids;
    for (int toggle = 0; toggle < descriptor.toggleCount(); ++toggle)
        ids.push_back(columnToggleId(pane, descriptor.positionOfToggle(toggle)));
    return ids;
}

// Appends the parts in the order given, so the result can be compared to a bar's controls position
// by position.
IdList concat(std::initializer_list<IdList> parts) {
    IdList all;
    for (const IdList& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A set ignores order and duplicates, so the mark comparisons check which commands are checked and
// not where they sit.
std::set<int> checkedIds(const CommandBars* set) {
    std::set<int> ids;
    for (const CommandControl* c : set->allControls())
        if (c->isChecked()) ids.insert(c->id());
    return ids;
}

// Expected captions are UTF-8 literals with umlauts, so they are converted explicitly before
// comparing with the controls' texts.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Defaults as a first start without settings file gives them.
WindowBarOptions firstStartOptions() {
    WindowBarOptions o;
    // One value of 1 per toggle marks every column of the tree pane as shown; the junction pane
    // gets no column vector here.
    o.report.columns = std::vector<int>(kTreePane.toggleCount(), 1);
    for (Pane pane : {Pane::FileList, Pane::LargestFiles, Pane::Hardlinks})
        o.list(pane).columns = std::vector<int>(paneDescriptor(pane).toggleCount(), 1);
    return o;
}

// The window's bar sets, built as the window's load builds them.
struct Built {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    WindowBars bars;
    QComboBox* folderBox = new QComboBox;
    // Runs the same two steps as the window's load: create the empty sets, then fill them from the
    // options. The combo box is handed over as the folder box that the main bar hosts.
    explicit Built(const WindowBarOptions& options = firstStartOptions()) {
        bars = createWindowBars(window.get());
        buildWindowBars(bars, options, folderBox);
    }
};

// Stores every error report instead of showing it, so cleanup can fail the test that caused one.
struct RecordingSink : ErrorSink {
    std::vector<std::string> reports;
    void showReport(const std::string& report) override { reports.push_back(report); }
};

} // namespace

// m_folder is a temporary program data folder; the ini file and the layout file are written into
// it, and toolbarLayoutFile is expected to point there.
class MainBarsTest : public QObject {
    Q_OBJECT
    TempTree m_folder{TempTree::ProgramDataFolder};
    RecordingSink m_sink;

private slots:
    // The sink is installed once for the whole run and removed at the end, so no report can reach
    // a member of a destroyed test object.
    void initTestCase() { setErrorSink(&m_sink); }
    void cleanupTestCase() { setErrorSink(nullptr); }
    // Clearing before each test means a report seen in cleanup belongs to the test that just ran.
    void init() { m_sink.reports.clear(); }
    // No builder may have stopped half-way.
    void cleanup() {
        // reports[0] is only read when the list is not empty; the first report becomes the failure
        // message.
        QVERIFY2(m_sink.reports.empty(), m_sink.reports.empty() ? "" : m_sink.reports[0].c_str());
    }

    void mainBarCommandsAndPopups() {
        Built b;
        CommandBars* main = b.bars.mainBar;
        // The main set holds a single bar, unlike the pane sets, which have a heading bar and a
        // command bar.
        QCOMPARE(main->barCount(), 1);
        CommandBar* bar = main->activeMenuBar();
        QCOMPARE(idsOf(bar), ids({M::FolderBox,     M::AddFolder,      M::StartScan,    M::Stop,
                                  M::ViewTree,      M::ViewDriveTable, M::ViewFileList, M::ViewLargestFiles,
                                  M::ViewHardlinks, M::ViewJunctions,  M::ShowOptions,  M::BigIcons,
                                  M::IconCaptions,  M::LargerFont,     M::SmallerFont,  M::Font,
                                  M::Language,      M::ShowLog,        M::About,        M::Homepage,
                                  M::Quit}));

        // One row per visible command gives its control type, caption, tooltip and whether it
        // starts a new group; the folder box has no row because it is a custom control that hosts
        // a widget.
        const struct {
            MainCommand id;
            CommandControlType type;
            const char* caption;
            const char* tip;
            bool group;
        } rows[] = {
            {M::AddFolder, CommandControlType::Button, "Neu", "Neue Quelle auswählen", false},
            {M::StartScan, CommandControlType::SplitButtonPopup, "Start", "Quelle einlesen", false},
            {M::Stop, CommandControlType::Button, "Stop", "Einlesen beenden", false},
            {M::ViewTree, CommandControlType::Button, "Ordnerliste", "Ordnerliste anzeigen", true},
            {M::ViewDriveTable, CommandControlType::Button, "Laufwerksliste", "Laufwerksliste anzeigen",
             false},
            {M::ViewFileList, CommandControlType::Button, "Dateiliste", "Dateiliste anzeigen", true},
            {M::ViewLargestFiles, CommandControlType::Button, "Größte Dateien",
             "Liste mit den größten Dateien anzeigen", false},
            {M::ViewHardlinks, CommandControlType::Button, "Hardlinks", "Liste mit Hardlinks anzeigen",
             false},
            {M::ViewJunctions, CommandControlType::Button, "Links", "Liste mit Links anzeigen", false},
            {M::ShowOptions, CommandControlType::Button, "Optionen", "Optionen", true},
            {M::BigIcons, CommandControlType::Button, "Symbolgröße", "Symbole vergrößern", true},
            {M::IconCaptions, CommandControlType::Button, "Symboltext", "Symboltext anzeigen", false},
            {M::LargerFont, CommandControlType::Button, "Größer", "Schrift vergrößern", true},
            {M::SmallerFont, CommandControlType::Button, "Kleiner", "Schrift verkleinern", false},
            {M::Font, CommandControlType::Button, "Schriftart", "Schriftart festlegen", false},
            {M::Language, CommandControlType::SplitButtonPopup, "Sprache",
             "Sprache der Benutzeroberfläche ändern", true},
            {M::ShowLog, CommandControlType::Button, "Protokoll", "Protokoll", true},
            {M::About, CommandControlType::Button, "Info", "Info", true},
            {M::Homepage, CommandControlType::Button, "Homepage", "Homepage", false},
            {M::Quit, CommandControlType::Button, "Beenden", "Programm beenden", true},
        };
        for (const auto& r : rows) {
            CommandControl* c = main->findControl(cmdId(r.id));
            QVERIFY(c);
            QCOMPARE(c->type(), r.type);
            QCOMPARE(c->caption(), text(r.caption));
            QCOMPARE(c->toolTip(), text(r.tip));
            QCOMPARE(c->beginGroup(), r.group);
            // Every row is enabled except Stop, which is only enabled while a scan runs.
            QCOMPARE(c->isEnabled(), r.id != M::Stop); // Stop starts disabled
        }

        CommandControl* box = main->findControl(cmdId(MainCommand::FolderBox));
        QCOMPARE(box->type(), CommandControlType::Custom);
        // The hosted widget must be the very combo box passed to the builder, not a copy.
        QCOMPARE(box->hostedWidget(), b.folderBox);

        CommandBar* scanOptions = main->findControl(cmdId(MainCommand::StartScan))->popup();
        QCOMPARE(idsOf(scanOptions),
                 ids({M::CollectLargestFiles, M::CollectHardlinks, M::CollectJunctions, M::CountHardlinksOnce,
                      M::EnterJunctions, M::LeaveOutJunctions, M::ShadeLevels, M::PercentBars}));
        // Each scan option is a check box whose tooltip repeats its caption; groups start at
        // CountHardlinksOnce, EnterJunctions and ShadeLevels, giving four groups in the popup.
        for (const CommandControl* c : scanOptions->controls()) {
            QCOMPARE(c->type(), CommandControlType::CheckBox);
            QCOMPARE(c->toolTip(), c->caption());
            QCOMPARE(c->beginGroup(), c->id() == cmdId(M::CountHardlinksOnce) ||
                                          c->id() == cmdId(M::EnterJunctions) ||
                                          c->id() == cmdId(M::ShadeLevels));
        }
        // EnterJunctions sits in the StartScan popup, yet the set's findControl finds it, so
        // lookups on a set also reach controls inside popups.
        QCOMPARE(main->findControl(cmdId(M::EnterJunctions))->caption(),
                 text("Symbolische Links und Einhängepunkte einlesen"));

        CommandBar* languages = main->findControl(cmdId(MainCommand::Language))->popup();
        QCOMPARE(idsOf(languages),
                 ids({M::German, M::English, M::Dutch, M::Italian, M::Swedish, M::Russian}));
        QCOMPARE(main->findControl(cmdId(M::Dutch))->caption(), text("Niederländisch"));

        // The context menu is registered on the set under its own id and is not one of the bar's
        // controls.
        CommandBar* context = main->contextMenu(cmdId(MainCommand::MarkedFoldersMenu));
        QVERIFY(context);
        QCOMPARE(context->title(), QStringLiteral("Contextmenu"));
        QCOMPARE(idsOf(context), ids({M::DeleteMarkedFolders, M::TrashMarkedFolders}));
        QCOMPARE(main->findControl(cmdId(M::TrashMarkedFolders))->caption(),
                 text("Markierte Ordner in den Papierkorb verschieben"));
    }

    void mainBarMarksFollowTheOptions() {
        // Each row pairs a pointer to an option field with the command whose check mark that field
        // decides.
        const struct {
            int MainBarOptions::*option;
            MainCommand id;
        } rows[] = {
            {&MainBarOptions::DiskinfoVisible, M::ViewDriveTable},
            {&MainBarOptions::FilelistVisible, M::ViewFileList},
            {&MainBarOptions::ToplistVisible, M::ViewLargestFiles},
            {&MainBarOptions::HardlinksVisible, M::ViewHardlinks},
            {&MainBarOptions::JunctionsVisible, M::ViewJunctions},
            {&MainBarOptions::CreateListTOP, M::CollectLargestFiles},
            {&MainBarOptions::CreateListHardlink, M::CollectHardlinks},
            {&MainBarOptions::CreateListJunction, M::CollectJunctions},
            {&MainBarOptions::AddHardlinksOnlyOnce, M::CountHardlinksOnce},
            {&MainBarOptions::EnterJunctions, M::EnterJunctions},
            {&MainBarOptions::LeaveOutJunctions, M::LeaveOutJunctions},
            {&MainBarOptions::FolderColorFade, M::ShadeLevels},
            {&MainBarOptions::FolderShowPercentBar, M::PercentBars},
        };
        {
            Built b;
            // With first-start options, only the tree view is checked, so none of the fields in
            // the rows below is 1 by default.
            QCOMPARE(checkedIds(b.bars.mainBar),
                     (std::set<int>{cmdId(M::ViewTree)})); // the tree is shown whatever the options
        }
        for (const auto& r : rows) {
            // Each option is set alone, so the expected marks are the tree plus at most the one
            // command of the row; the value 2 proves a non-zero value is not enough.
            for (int value : {1, 2}) { // only the byte 1 checks
                WindowBarOptions o = firstStartOptions();
                // Writes the value through the pointer to member into the main-bar part of the
                // options.
                o.main.*(r.option) = value;
                Built b(o);
                const std::set<int> want = value == 1 ? std::set<int>{cmdId(M::ViewTree), cmdId(r.id)}
                                                      : std::set<int>{cmdId(M::ViewTree)};
                QCOMPARE(checkedIds(b.bars.mainBar), want);
            }
        }
    }

    void iconAndTextSettingsCheckOnlyForTheNumberOne() {
        const struct {
            int value;
            bool checked;
        } cases[] = {{1, true}, {0, false}, {2, false}, {255, false}};
        // The same value goes to both fields: 1 checks both commands, while 0, 2 and 255 leave
        // both unchecked, and cleanup also proves that none of these values produced an error
        // report.
        for (const auto& c : cases) {
            WindowBarOptions o = firstStartOptions();
            o.main.BigIcons = c.value;
            o.main.SymbolText = c.value;
            Built b(o);
            QCOMPARE(b.bars.mainBar->findControl(cmdId(MainCommand::BigIcons))->isChecked(), c.checked);
            QCOMPARE(b.bars.mainBar->findControl(cmdId(MainCommand::IconCaptions))->isChecked(), c.checked);
            // A value that does not read leaves the rest of the bar built.
            QVERIFY(b.bars.mainBar->findControl(cmdId(MainCommand::Quit)));
            QVERIFY(b.bars.mainBar->contextMenu(cmdId(MainCommand::MarkedFoldersMenu)));
        }
    }

    void treeAndDriveBars() {
        Built b;
        CommandBars* report = b.bars.treeBar;
        // Bars are numbered from 1: bar 1 holds only the heading label and bar 2 the commands.
        QCOMPARE(report->barCount(), 2);
        QCOMPARE(idsOf(report->bar(1)), ids({T::Heading}));
        QCOMPARE(report->findControl(cmdId(T::Heading))->type(), CommandControlType::Label);
        QCOMPARE(report->findControl(cmdId(T::Heading))->caption(), QStringLiteral("ORDNER"));
        QCOMPARE(report->bar(2)->title(), QStringLiteral("Folders"));
        // The column toggles sit between Print and FitColumns, one per hideable tree column, in
        // toggle order.
        QCOMPARE(idsOf(report->bar(2)),
                 concat({ids({T::Refresh, T::FullView, T::Collapse, T::Expand, T::RemoveSource,
                              T::RemoveAllSources, T::Save, T::Print}),
                         allToggles(Pane::Tree),
                         ids({T::FitColumns, T::Font, T::Bytes, T::Kilobytes, T::Megabytes, T::Gigabytes,
                              T::Decimals, T::SearchText, T::Search})}));
        CommandBar* levels = report->findControl(cmdId(TreeCommand::Expand))->popup();
        // The ten levels use consecutive ids, so ExpandLevel1 + 1 is the id of level 2; the
        // caption of level 1 uses the singular form.
        QCOMPARE(idsOf(levels), range(cmdId(T::ExpandLevel1), cmdId(T::ExpandLevel10)));
        QCOMPARE(report->findControl(cmdId(T::ExpandLevel1))->caption(), text("1 Ordnerebene aufklappen"));
        QCOMPARE(report->findControl(cmdId(T::ExpandLevel1) + 1)->caption(),
                 text("2 Ordnerebenen aufklappen"));
        QCOMPARE(report->findControl(cmdId(T::ExpandLevel10))->caption(), text("10 Ordnerebenen aufklappen"));
        CommandControl* search = report->findControl(cmdId(TreeCommand::SearchText));
        QCOMPARE(search->type(), CommandControlType::Edit);
        // The search box starts with no text, caption or tooltip, and its edit widget is 100
        // pixels wide.
        QVERIFY(search->text().isEmpty() && search->caption().isEmpty() && search->toolTip().isEmpty());
        QCOMPARE(search->editWidget()->width(), 100);
        QCOMPARE(report->findControl(cmdId(TreeCommand::FullView))->toolTip(),
                 text("Alle anderen Listen ausblenden"));

        CommandBars* drives = b.bars.driveBar;
        QCOMPARE(drives->findControl(cmdId(D::Heading))->caption(), QStringLiteral("LAUFWERKE"));
        QCOMPARE(drives->bar(2)->title(), QStringLiteral("Drives"));
        QCOMPARE(idsOf(drives->bar(2)),
                 ids({D::Refresh, D::ScanSelected, D::ScanAll, D::AddFolder, D::Font, D::Bytes, D::Kilobytes,
                      D::Megabytes, D::Gigabytes, D::Decimals}));
        QCOMPARE(drives->findControl(cmdId(D::AddFolder))->toolTip(), text("Netzwerkordner hinzufügen"));
        // With first-start options, the drive bar's only mark is the Gigabytes unit.
        QCOMPARE(checkedIds(drives), (std::set<int>{cmdId(D::Gigabytes)})); // Gigabytes by default
    }

    void treeAndDriveMarks() {
        // Units: only 0 to 3 name a unit button; other codes check nothing (10 + 23 would be
        // "Dezimal", 10 - 1 "Alle entfernen").
        const struct {
            int unit;
            std::set<int> report, drives;
        } units[] = {{0, {cmdId(T::Bytes)}, {cmdId(D::Bytes)}},
                     {1, {cmdId(T::Kilobytes)}, {cmdId(D::Kilobytes)}},
                     {2, {cmdId(T::Megabytes)}, {cmdId(D::Megabytes)}},
                     {3, {cmdId(T::Gigabytes)}, {cmdId(D::Gigabytes)}},
                     {4, {}, {}},
                     {-1, {}, {}},
                     {23, {}, {}}};
        // For each code, the tree bar and the drive bar get the same unit code and must show the
        // same result.
        for (const auto& u : units) {
            WindowBarOptions o = firstStartOptions();
            // The column vector here holds three zeros, so no column toggle is checked and the
            // unit button is the only possible mark.
            o.report = {{0, 0, 0}, u.unit};
            o.FileSizeFormatDrive = u.unit;
            Built b(o);
            QCOMPARE(checkedIds(b.bars.treeBar), u.report);
            QCOMPARE(checkedIds(b.bars.driveBar), u.drives);
        }
        WindowBarOptions o = firstStartOptions();
        // Element 0 is 1, so the toggle at position 3 is checked; element 1 is 2, so the next one
        // is not; element 2 is 1, so position 5 is checked; unit 0 adds Bytes.
        o.report = {{1, 2, 1}, 0}; // percent, files (2 is not 1), folders
        Built b(o);
        QCOMPARE(checkedIds(b.bars.treeBar), (std::set<int>{columnToggleId(Pane::Tree, 3),
                                                            columnToggleId(Pane::Tree, 5), cmdId(T::Bytes)}));
    }

    void listBarsCommands() {
        Built b;
        // The four unit buttons appear in the same place on the file, largest-files and hardlink
        // bars, right before Decimals.
        const IdList units = ids({L::Bytes, L::Kilobytes, L::Megabytes, L::Gigabytes});
        const struct {
            CommandBars* set;
            const char* heading;
            const char* bar2;
            IdList ids;
        } bars[] = {
            {b.bars.fileListBar, "DATEIEN", "Files",
             concat({ids({L::Refresh, L::Delete, L::Trash, L::Icons, L::FullView, L::Preview, L::Tile,
                          L::FitColumns, L::Font, L::Save, L::Print}),
                     units, ids({L::Decimals}), allToggles(Pane::FileList),
                     ids({L::SearchText, L::Search})})},
            {b.bars.largestFilesBar, "GRÖSSTEN DATEIEN", "Files",
             concat({ids({L::TopCount, L::Delete, L::Trash, L::Icons, L::FullView, L::Preview, L::Tile,
                          L::FitColumns, L::Font, L::Save, L::Print}),
                     units, ids({L::Decimals}), allToggles(Pane::LargestFiles),
                     ids({L::SearchText, L::Search})})},
            {b.bars.hardlinkBar, "HARDLINKS", "Hardlinks",
             concat({ids({L::Analyse, L::Delete, L::Trash, L::Icons, L::FullView, L::Preview, L::Tile,
                          L::FitColumns, L::Font, L::Save, L::Print}),
                     units, ids({L::Decimals}), allToggles(Pane::Hardlinks),
                     ids({L::SearchText, L::Search})})},
            {b.bars.junctionBar, "LINKS", "Junctions",
             ids({L::FullView, L::FitColumns, L::Font, L::Save, L::Print, L::SearchText, L::Search})},
        };
        // Every list set has two bars, the heading alone on bar 1, and a 100-pixel search box on
        // bar 2; the junction bar has no delete, unit or column commands.
        for (const auto& bar : bars) {
            QCOMPARE(bar.set->barCount(), 2);
            QCOMPARE(idsOf(bar.set->bar(1)), ids({L::Heading}));
            QCOMPARE(bar.set->findControl(cmdId(L::Heading))->caption(), text(bar.heading));
            QCOMPARE(bar.set->bar(2)->title(), text(bar.bar2));
            QCOMPARE(idsOf(bar.set->bar(2)), bar.ids);
            CommandControl* search = bar.set->findControl(cmdId(ListCommand::SearchText));
            QCOMPARE(search->type(), CommandControlType::Edit);
            QCOMPARE(search->editWidget()->width(), 100);
        }

        // An id means one command on every list bar that has it: the same caption and tooltip.
        std::map<int, std::pair<QString, QString>> meaning;
        for (CommandBars* set :
             {b.bars.fileListBar, b.bars.largestFilesBar, b.bars.hardlinkBar, b.bars.junctionBar})
            for (const CommandControl* c : set->bar(2)->controls()) {
                // try_emplace keeps the first caption and tooltip seen for an id and returns the
                // stored entry on a repeat, so any later bar with that id must show the same pair.
                const auto [known, added] = meaning.try_emplace(c->id(), c->caption(), c->toolTip());
                // The failure message names the set and the id whose texts differ.
                QVERIFY2(added || known->second == std::pair(c->caption(), c->toolTip()),
                         qPrintable(set->objectName() + " " + QString::number(c->id())));
            }
        // Spot checks of texts, including column toggles looked up by their column position in
        // each pane.
        const struct {
            CommandBars* set;
            int id;
            const char* caption;
            const char* tip;
        } texts[] = {
            {b.bars.fileListBar, cmdId(L::FitColumns), "Optimieren", "Spaltenbreite optimieren"},
            {b.bars.hardlinkBar, cmdId(L::Preview), "Vorschau", "Dateivorschau einblenden"},
            {b.bars.largestFilesBar, cmdId(L::Save), "Speichern", "Liste in eine Textdatei speichern"},
            {b.bars.largestFilesBar, cmdId(L::Print), "Drucken", "Liste drucken"},
            {b.bars.hardlinkBar, cmdId(L::FullView), "Vollansicht", "Alle anderen Liste ausblenden"},
            {b.bars.hardlinkBar, cmdId(L::Analyse), "Analysieren",
             "Hardlinks sortieren und farblich abgrenzen"},
            {b.bars.hardlinkBar, columnToggleId(Pane::Hardlinks, 2), "ID", "Spalte 'ID'"},
            {b.bars.hardlinkBar, columnToggleId(Pane::Hardlinks, 4), "Ordner", "Spalte 'Ordner'"},
            {b.bars.largestFilesBar, columnToggleId(Pane::LargestFiles, 3), "Pfad", "Spalte 'Pfad'"},
            {b.bars.fileListBar, columnToggleId(Pane::FileList, 2), "Größe", "Spalte 'Größe'"},
        };
        for (const auto& t : texts) {
            CommandControl* c = t.set->findControl(t.id);
            QVERIFY(c);
            QCOMPARE(c->caption(), text(t.caption));
            QCOMPARE(c->toolTip(), text(t.tip));
        }
        // The count of largest files is an edit control, not a button.
        QCOMPARE(b.bars.largestFilesBar->findControl(cmdId(ListCommand::TopCount))->type(),
                 CommandControlType::Edit);
    }

    void listBarsMarksAtFirstStart() {
        Built b;
        // Turns an id list into a set so the marks compare without regard to order.
        auto marks = [](IdList ids) { return std::set<int>(ids.begin(), ids.end()); };
        // At first start, the three file-based bars check Megabytes and every column toggle, while
        // the junction bar checks nothing.
        QCOMPARE(checkedIds(b.bars.fileListBar),
                 marks(concat({ids({L::Megabytes}), allToggles(Pane::FileList)})));
        QCOMPARE(checkedIds(b.bars.largestFilesBar),
                 marks(concat({ids({L::Megabytes}), allToggles(Pane::LargestFiles)})));
        QCOMPARE(checkedIds(b.bars.hardlinkBar),
                 marks(concat({ids({L::Megabytes}), allToggles(Pane::Hardlinks)})));
        QCOMPARE(checkedIds(b.bars.junctionBar), std::set<int>{});
        CommandControl* count = b.bars.largestFilesBar->findControl(cmdId(ListCommand::TopCount));
        // The count box shows 100 when no count is stored, in a 50-pixel edit widget.
        QCOMPARE(count->text(), QStringLiteral("100"));
        QCOMPARE(count->editWidget()->width(), 50);
    }

    void listBarsMarksFollowTheOptions() {
        // Preview and split keys: only the number 1 checks, and only on the bar of that key.
        const struct {
            int value;
            bool checked;
        } keys[] = {{1, true}, {0, false}, {2, false}};
        // The preview key of the largest-files pane and the split key of the hardlink pane are set
        // together; the split key drives the Tile command.
        for (const auto& k : keys) {
            WindowBarOptions o = firstStartOptions();
            o.list(Pane::LargestFiles).preview = k.value;
            o.list(Pane::Hardlinks).split = k.value;
            Built b(o);
            QCOMPARE(b.bars.largestFilesBar->findControl(cmdId(ListCommand::Preview))->isChecked(),
                     k.checked);
            // The file list's Preview stays unchecked whatever the largest-files key holds, so a
            // key only reaches its own bar.
            QVERIFY(!b.bars.fileListBar->findControl(cmdId(ListCommand::Preview))->isChecked());
            QCOMPARE(b.bars.hardlinkBar->findControl(cmdId(ListCommand::Tile))->isChecked(), k.checked);
            // Search is the last command of the bar, so finding it shows that building went on to
            // the end.
            QVERIFY(b.bars.largestFilesBar->findControl(cmdId(ListCommand::Search))); // the bar is complete
        }

        WindowBarOptions o = firstStartOptions();
        ListBarOptions& files = o.list(Pane::FileList);
        ListBarOptions& top = o.list(Pane::LargestFiles);
        ListBarOptions& hardlinks = o.list(Pane::Hardlinks);
        files.showIcons = 1;
        files.split = 1;
        files.sizeFormat = 0;
        // The extra element is ignored: every file-list toggle is still checked and cleanup sees
        // no error report.
        files.columns = std::vector<int>(kFileListPane.toggleCount() + 1, 1); // one element more than it has
        top.sizeFormat = 4; // Bytes + 4 would be the icons button
        // All zeros hide every column, so together with unit 4 the largest-files bar ends up with
        // no marks at all.
        top.columns = std::vector<int>(kLargestFilesPane.toggleCount(), 0);
        hardlinks.preview = 1;
        // The column vector is indexed by toggle number, so each column position is turned back
        // into its toggle index before writing.
        const int links = kHardlinkPane.positionOf("links"), accessed = kHardlinkPane.positionOf("dateZ");
        hardlinks.columns[kHardlinkPane.toggleOfPosition(accessed)] = 0;
        hardlinks.columns[kHardlinkPane.toggleOfPosition(links)] = 2; // only 1 checks
        hardlinks.sizeFormat = 3;
        Built b(o);
        auto marks = [](IdList ids) { return std::set<int>(ids.begin(), ids.end()); };
        // Size format 0 gives Bytes, showIcons gives Icons and split gives Tile, plus every column
        // toggle.
        QCOMPARE(checkedIds(b.bars.fileListBar),
                 marks(concat({ids({L::Bytes, L::Icons, L::Tile}), allToggles(Pane::FileList)})));
        QCOMPARE(checkedIds(b.bars.largestFilesBar), std::set<int>{});
        // Size format 3 gives Gigabytes, preview gives Preview, and every toggle except the two
        // columns set to 0 and to 2.
        std::set<int> hardlinkMarks =
            marks(concat({ids({L::Gigabytes, L::Preview}), allToggles(Pane::Hardlinks)}));
        hardlinkMarks.erase(columnToggleId(Pane::Hardlinks, links));
        hardlinkMarks.erase(columnToggleId(Pane::Hardlinks, accessed));
        QCOMPARE(checkedIds(b.bars.hardlinkBar), hardlinkMarks);
    }

    void largestFilesCountBox() {
        const struct {
            const char* stored;
            const char* shown;
        } cases[] = {{"250", "250"}, {"0", "0"},  {"4", "4"},    {"abc", "100"},
                     {"-3", "100"},  {"", "100"}, {"100", "100"}};
        // Digit strings, including 0, are shown as stored; text that is not digits, a negative
        // number and an empty string all fall back to 100.
        for (const auto& c : cases) {
            WindowBarOptions o = firstStartOptions();
            o.list(Pane::LargestFiles).topMaxCount = c.stored;
            Built b(o);
            CommandControl* count = b.bars.largestFilesBar->findControl(cmdId(ListCommand::TopCount));
            QCOMPARE(count->text(), text(c.shown));
        }
        Built b;
        CommandControl* count = b.bars.largestFilesBar->findControl(cmdId(ListCommand::TopCount));
        // Selecting all first makes the typed keys replace the default 100.
        count->editWidget()->selectAll();
        QTest::keyClicks(count->editWidget(), QStringLiteral("2x5"));
        // The letter is dropped and only the digits are accepted, so the box shows 25.
        QCOMPARE(count->text(), QStringLiteral("25"));
    }

    void barOptionsComeFromTheOptionsRecord() {
        // The builders read no key themselves: the record holds each key as read once, by the
        // settings' number rule ("1.0" is 1, "0.4" is 0) and by any case of the key's name.
        const std::string ini = m_folder.path("Bars.ini");
        // The key names use mixed case and the values include decimals, so the record must match
        // keys in any case and apply the number rule; FilelistTile is 2 and must stay 2.
        std::ofstream(ini) << "[Optionen]\nSymbolText=1.0\nbigicons=0.4\nFilePreviewTOP=1\nTOPmaxcount=250\n"
                              "HardlinksTile=1\nFilelistTile=2\nShowIconsTop=1\nFileSizeFormatHardlinks=1\n";
        Options record;
        readOptions(record, OptionKeys::All, ini);
        const WindowBarOptions o = windowBarOptions(record);
        // 1.0 reads as 1 and 0.4 as 0, as the number rule above states.
        QCOMPARE(o.main.SymbolText, 1);
        QCOMPARE(o.main.BigIcons, 0);
        QCOMPARE(o.list(Pane::LargestFiles).preview, 1);
        QCOMPARE(o.list(Pane::LargestFiles).topMaxCount, std::string("250"));
        QCOMPARE(o.list(Pane::LargestFiles).showIcons, 1);
        QCOMPARE(o.list(Pane::Hardlinks).split, 1);
        QCOMPARE(o.list(Pane::Hardlinks).sizeFormat, 1);
        QCOMPARE(o.list(Pane::FileList).split, 2);
        QCOMPARE(o.list(Pane::FileList).preview, 0); // missing: the default
        // Columns have no key in the file, so every largest-files column keeps its default of 1.
        QCOMPARE(o.list(Pane::LargestFiles).columns, std::vector<int>(kLargestFilesPane.toggleCount(), 1));
        Built b(o);
        QVERIFY(b.bars.mainBar->findControl(cmdId(MainCommand::IconCaptions))->isChecked());
        QVERIFY(!b.bars.mainBar->findControl(cmdId(MainCommand::BigIcons))->isChecked());
        QVERIFY(b.bars.largestFilesBar->findControl(cmdId(ListCommand::Preview))->isChecked());
        // The file list's split value of 2 is kept in the options but does not check Tile.
        QVERIFY(!b.bars.fileListBar->findControl(cmdId(ListCommand::Tile))->isChecked());

        // An empty record gives the defaults: a count of 100, small icons and a visible drive
        // table.
        const WindowBarOptions none = windowBarOptions(Options{});
        QCOMPARE(none.list(Pane::LargestFiles).topMaxCount, std::string("100"));
        QCOMPARE(none.main.BigIcons, 0);
        QCOMPARE(none.main.DiskinfoVisible, 1);
    }

    void busyStateLeavesOnlyStopTheFolderBoxAndTheLargestFilesView() {
        Built b;
        const WindowBars& w = b.bars;
        // Collects the enabled ids of one bar, so a busy state can be compared control by control.
        auto enabledIds = [](const CommandBar* bar) {
            std::set<int> ids;
            for (const CommandControl* c : bar->controls())
                if (c->isEnabled()) ids.insert(c->id());
            return ids;
        };
        // Enabling first matches the first activation: 20 of the 21 main commands are on, and Stop
        // is off.
        enableBarControls(w); // as at the first activation
        QVERIFY(!w.mainBar->findControl(cmdId(MainCommand::Stop))->isEnabled());
        QCOMPARE(enabledIds(w.mainBar->activeMenuBar()).size(), size_t(20));

        // Stop, and the folder box, which the window makes read-only meanwhile.
        const int box = cmdId(MainCommand::FolderBox), stop = cmdId(MainCommand::Stop);
        // false is the normal scan: on the main bar, only Stop and the folder box stay enabled,
        // and the combo box widget itself is not disabled.
        disableBarControls(w, false);
        QCOMPARE(enabledIds(w.mainBar->activeMenuBar()), (std::set<int>{stop, box}));
        QVERIFY(b.folderBox->isEnabled());
        // Every command on bar 2 of these five sets is off while busy.
        for (CommandBars* set : {w.treeBar, w.driveBar, w.fileListBar, w.hardlinkBar, w.junctionBar})
            QCOMPARE(enabledIds(set->bar(2)), std::set<int>{});
        // The largest-files bar keeps its count box and view commands; what acts on its list is off.
        const std::set<int> top = enabledIds(w.largestFilesBar->bar(2));
        // Commands that act on the largest-files list are off, while the count box, view commands,
        // units, search and column toggles stay on.
        for (int id : ids({L::Delete, L::Trash, L::Save, L::Print}))
            QVERIFY(!top.count(id));
        for (int id : ids({L::TopCount, L::Icons, L::FullView, L::Preview, L::Tile, L::FitColumns, L::Font,
                           L::Bytes, L::Decimals, L::SearchText, L::Search}))
            QVERIFY(top.count(id));
        QVERIFY(top.count(columnToggleId(Pane::LargestFiles, 2)));

        // Enabling restores every command on every command bar, and Stop is off again.
        enableBarControls(w);
        QCOMPARE(enabledIds(w.mainBar->activeMenuBar()).size(), size_t(20));
        QVERIFY(!w.mainBar->findControl(cmdId(MainCommand::Stop))->isEnabled());
        QVERIFY(b.folderBox->isEnabled());
        for (CommandBars* set :
             {w.treeBar, w.driveBar, w.fileListBar, w.largestFilesBar, w.hardlinkBar, w.junctionBar})
            QCOMPARE(enabledIds(set->bar(2)).size(), set->bar(2)->controls().size());

        // With true, Stop is disabled too, leaving the folder box as the only enabled main
        // command.
        disableBarControls(w, true); // the file list's walk stops on Escape instead
        QCOMPARE(enabledIds(w.mainBar->activeMenuBar()), std::set<int>{box});
    }

    void busyStateFindsStopByItsId() {
        QWidget window;
        // Only the main bar is built here; the other sets are created but stay empty.
        WindowBars w = createWindowBars(&window);
        int flags = 0;
        std::string shortcut;
        // One more control in front: Stop is no longer the fourth control of the bar.
        addConfiguredControl(w.mainBar->activeMenuBar(), 8, 99, "extra", kNoIcon, false, "", 0, "Controls",
                             true, flags, shortcut, true, false);
        // The extra control is added before building, so the main commands come after it and shift
        // by one.
        buildMainBar(*w.mainBar, MainBarOptions{}, new QComboBox);
        // Indexes start at 1: the extra control, FolderBox, AddFolder, then StartScan at index 4,
        // so Stop is now fifth.
        QCOMPARE(w.mainBar->activeMenuBar()->control(4)->id(), cmdId(MainCommand::StartScan));
        // Stop is still enabled and StartScan disabled, so the busy state finds Stop by its id and
        // not by its position.
        disableBarControls(w, false);
        QVERIFY(w.mainBar->findControl(cmdId(MainCommand::Stop))->isEnabled());
        QVERIFY(!w.mainBar->findControl(cmdId(MainCommand::StartScan))->isEnabled());
        enableBarControls(w);
        QVERIFY(!w.mainBar->findControl(cmdId(MainCommand::Stop))->isEnabled());
        QVERIFY(w.mainBar->findControl(cmdId(MainCommand::StartScan))->isEnabled());
    }

    void everyPictureOfTheBarsShows() {
        Built b;
        // Every control with an icon id other than kNoIcon must have a non-null icon that also
        // renders as a 32x32 pixmap.
        for (CommandBars* set : b.bars.all())
            for (const CommandControl* c : set->allControls()) {
                if (c->iconId() == kNoIcon) continue;
                QVERIFY2(!c->action()->icon().isNull(),
                         qPrintable(set->objectName() + QStringLiteral(" ") + QString::number(c->id())));
                QVERIFY(!c->action()->icon().pixmap(32, 32).isNull());
            }
        // Pictures the tree rows take from the same list.
        for (int n : {20, 21, 23, 24, 26, 51, 62, 69})
            QVERIFY2(!toolbarIcon(n).isNull(), qPrintable(QString::number(n)));
        // kNoIcon, and a number the table has no picture for, both give a null icon.
        QVERIFY(toolbarIcon(kNoIcon).isNull());
        QVERIFY(toolbarIcon(16).isNull()); // a number without a picture
    }

    void iconSizeAndCaptionsFollowTheirMarks() {
        Built b;
        const WindowBars& w = b.bars;
        // The drive bar's docked height is stored so the later checks can see it grow and then
        // return.
        const int driveHeight = w.driveBar->dockedHeight();
        CommandControl* big = w.mainBar->findControl(cmdId(MainCommand::BigIcons));
        big->setChecked(true);
        // applyToolbarIconSize reads the BigIcons mark and returns true for large icons; every set
        // and each of its toolbars then uses 32x32.
        QVERIFY(applyToolbarIconSize(w));
        for (CommandBars* set : w.all()) {
            QCOMPARE(set->iconSize(), QSize(32, 32));
            QVERIFY(set->largeIcons());
            for (CommandBar* bar : set->bars())
                QCOMPARE(bar->toolBar()->iconSize(), QSize(32, 32));
        }
        QVERIFY(w.driveBar->dockedHeight() > driveHeight);
        big->setChecked(false);
        // Unchecking gives false, 16x16 icons, and exactly the drive bar height stored before.
        QVERIFY(!applyToolbarIconSize(w));
        for (CommandBars* set : w.all())
            QCOMPARE(set->iconSize(), QSize(16, 16));
        QCOMPARE(w.driveBar->dockedHeight(), driveHeight);

        w.mainBar->findControl(cmdId(MainCommand::IconCaptions))->setChecked(true);
        // Captions put the main bar in text-under-icon style, while the other sets turn on text
        // below icons only for the command bar.
        QVERIFY(applyToolbarIconText(w));
        QCOMPARE(w.mainBar->bar(1)->toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        for (CommandBars* set : w.all()) {
            if (set == w.mainBar) continue;
            QVERIFY(set->bar(2)->textBelowIcons());
            QVERIFY(!set->bar(1)->textBelowIcons()); // the heading bar is left alone
        }
        w.mainBar->findControl(cmdId(MainCommand::IconCaptions))->setChecked(false);
        QVERIFY(!applyToolbarIconText(w));
        // Turning captions off sets the command bars back to icons only.
        QCOMPARE(w.fileListBar->bar(2)->toolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    void layoutFileOfTheWindow() {
        const std::string path = m_folder.path("Toolbar.dat");
        // Removing the file first makes sure a file left from an earlier run cannot pass the check
        // that nothing was written.
        std::remove(path.c_str());
        QCOMPARE(toolbarLayoutFile(), m_folder.path("Toolbar.dat"));
        {
            Built b;
            b.bars.treeBar->bar(1)->setVisible(false);
            b.bars.fileListBar->bar(1)->setVisible(false);
            // Command-line mode returns false and leaves no file; the normal mode then saves.
            QVERIFY(!saveToolbarLayout(b.bars, path, true)); // command-line mode writes nothing
            QVERIFY(!std::ifstream(path).good());
            QVERIFY(saveToolbarLayout(b.bars, path, false));
        }
        Built b;
        // A fresh window restores from the file; the test expects 7, as many as the sets
        // WindowBars holds here.
        QCOMPARE(restoreToolbarLayout(b.bars, path), 7);
        // The two heading bars hidden before saving come back hidden, while the others stay
        // visible.
        QVERIFY(!b.bars.treeBar->bar(1)->isVisible());
        QVERIFY(!b.bars.fileListBar->bar(1)->isVisible());
        QVERIFY(b.bars.driveBar->bar(1)->isVisible());
        QVERIFY(b.bars.mainBar->bar(1)->isVisible());
    }
};

// QTEST_MAIN creates the application object that the widgets of every test need.
QTEST_MAIN(MainBarsTest)
#include "MainBarsTest.moc"
