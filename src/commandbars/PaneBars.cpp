/*
 * Builds the command bars above the panes. Each builder sets up the bar through initPaneBar, adds
 * its controls in showing order, groups and checks the unit buttons, and ends with recalcLayout,
 * all inside an error trap named by the pane's barRoutine. The list bars come from one table of
 * rows, filtered by each descriptor's barCommands, so one builder serves every result list; the
 * tree and drive bars are written out by hand. syncSizeFormatMarks later brings the unit and
 * decimals marks in line with a view's size format.
 */
#include "commandbars/PaneBars.h"

#include "commandbars/BarBuilding.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "lists/Panes.h"

#include <QLineEdit>

namespace {

using T = CommandControlType;

// The docking flags the list bars pass to initPaneBar.
constexpr int kFileDockingFlags = 0x100001;

// Every pane's toggles fit into its block of ids.
static_assert([] {
    // Checked at compile time: a descriptor with kColumnToggleBlockSize columns or more fails the
    // build.
    for (const PaneDescriptor* pane : kPanes)
        if (pane->columns.size() >= kColumnToggleBlockSize) return false;
    return true;
}());

// What a list-bar row does besides being added.
enum class Role { Plain, CountBox, Icons, Preview, Split, Decimals };

// One row of the list bars' command table. A bar has the row when its list's descriptor offers
// what the row needs (ListBarCommands; 0: every list bar has it).
struct ListRow {
    T type;
    // Translation id of the caption; 0 gives an empty caption with no lookup, as for the count
    // box.
    int caption;
    const char* captionDe;
    int tip;
    const char* tipDe;
    int icon;
    // True when the control begins a new group on the bar.
    bool group;
    ListCommand id;
    // Bits of ListBarCommands that must all be set in the pane's barCommands.
    unsigned needs;
    Role role;
};

using L = ListCommand;

// The commands before the column toggles, in the order the bars show them.
constexpr ListRow kListRows[] = {
    {T::Button, 3535, "Aktualisieren", 3636, "Dateiliste neu einlesen", 37, true, L::Refresh, kRefreshCommand,
     Role::Plain},
    {T::Edit, 0, "", 0, "", kNoIcon, true, L::TopCount, kCountBox, Role::CountBox},
    {T::Button, 3758, "Analysieren", 3757, "Hardlinks sortieren und farblich abgrenzen", 66, true, L::Analyse,
     kAnalyseCommand, Role::Plain},
    {T::Button, 3692, "Löschen", 3654, "Ausgewählte Datei(en) löschen", 52, true, L::Delete, kFileCommands,
     Role::Plain},
    {T::Button, 3693, "Papierkorb", 3655, "Ausgewählte Datei(en) in den Papierkorb verschieben", 53, false,
     L::Trash, kFileCommands, Role::Plain},
    {T::Button, 3637, "Symbole", 3638, "Dateisymbole anzeigen", 35, true, L::Icons, kFileCommands,
     Role::Icons},
    {T::Button, 3720, "Vollansicht", 3719, "Alle anderen Liste ausblenden", 60, true, L::FullView, 0,
     Role::Plain},
    {T::Button, 3679, "Vorschau", 3668, "Dateivorschau einblenden", 50, false, L::Preview, kFileCommands,
     Role::Preview},
    {T::Button, 3680, "Teilung", 3669, "Fensterteilung umschalten", 48, false, L::Tile, kFileCommands,
     Role::Split},
    {T::Button, 3675, "Optimieren", 3564, "Spaltenbreite optimieren", 30, true, L::FitColumns, 0,
     Role::Plain},
    {T::Button, 3768, "Schriftart", 3769, "Schriftart festlegen", 67, false, L::Font, 0, Role::Plain},
    {T::Button, 3537, "Speichern", 3744, "Liste in eine Textdatei speichern", 17, true, L::Save, 0,
     Role::Plain},
    {T::Button, 3541, "Drucken", 3745, "Liste drucken", 19, true, L::Print, 0, Role::Plain},
    {T::Button, 3567, "Bytes", 3567, "Bytes", 9, true, L::Bytes, kFileCommands, Role::Plain},
    {T::Button, 3568, "Kilobytes", 3568, "Kilobytes", 10, false, L::Kilobytes, kFileCommands, Role::Plain},
    {T::Button, 3569, "Megabytes", 3569, "Megabytes", 11, false, L::Megabytes, kFileCommands, Role::Plain},
    {T::Button, 3570, "Gigabytes", 3570, "Gigabytes", 12, false, L::Gigabytes, kFileCommands, Role::Plain},
    {T::Button, 3691, "Dezimal", 3653, "Nachkommastellen anzeigen", 38, false, L::Decimals, kFileCommands,
     Role::Decimals},
};

// The pane's column toggles, one button for each column that can be hidden, in column order; only
// the first begins a group. Toggle i is checked when element i of shown is 1.
void addColumnToggles(CommandBar* bar, const PaneDescriptor& pane, const std::vector<int>& shown) {
    for (int i = 0; i < pane.toggleCount(); ++i) {
        // positionOfToggle gives the column's one-based position: columnToggleId takes it as is,
        // while columns is indexed with position - 1.
        const int position = pane.positionOfToggle(i);
        const ColumnToggle& toggle = pane.columns[static_cast<std::size_t>(position - 1)].toggle;
        // A shown shorter than the toggles leaves the rest unchecked: shown {1, 0} with three
        // toggles checks only toggle 0; a value of 2 checks nothing either.
        const bool checked =
            static_cast<std::size_t>(i) < shown.size() && shown[static_cast<std::size_t>(i)] == 1;
        addBarControl(bar, T::Button, columnToggleId(pane.pane, position), toggle.caption.text(), toggle.icon,
                      i == 0, toggle.tip.text(), true, checked);
    }
}

} // namespace

// With firstUnitId 10 and unit 2, the loop unchecks ids 10 to 13 and checkUnitButton then gets 10
// and 2; ids the set lacks are skipped.
void syncSizeFormatMarks(CommandBars& set, int firstUnitId, int unit, int decimalsId, bool decimals) {
    for (int id = firstUnitId; id < firstUnitId + 4; ++id)
        if (CommandControl* c = set.findControl(id)) c->setChecked(false);
    checkUnitButton(set, firstUnitId, unit);
    if (decimals)
        if (CommandControl* c = set.findControl(decimalsId)) c->setChecked(true);
}

// The controls are added in the order they show; an exception inside the trap leaves every control
// after it unadded.
void buildTreeBar(CommandBars& treeBar, const TreeBarOptions& o) {
    const PaneDescriptor& pane = kTreePane;
    trap({.routine = pane.barRoutine, .module = "frmMain"}, [&] {
        CommandBar* bar = initPaneBar(treeBar, pane.heading.text(), pane.commandBarName, 0x100001);
        // Wraps addBarControl with the command's id from cmdId and returns its control, which may
        // be null.
        auto add = [&](T type, TreeCommand cmd, const std::string& caption, int icon, bool group,
                       const std::string& tip, bool checked = false) {
            return addBarControl(bar, type, cmdId(cmd), caption, icon, group, tip, true, checked);
        };
        add(T::Button, TreeCommand::Refresh, TL(3535, "Aktualisieren"), 37, true,
            TL(3536, "Ausgewählter Ordner neu einlesen"));
        add(T::Button, TreeCommand::FullView, TL(3720, "Vollansicht"), 60, true,
            TL(3719, "Alle anderen Listen ausblenden"));
        add(T::Button, TreeCommand::Collapse, TL(3673, "Zuklappen"), 31, true,
            TL(3562, "Alle Ordner zuklappen"));
        // Expand is a split button; its level entries are added only when it was created with a
        // popup.
        CommandControl* expand = add(T::SplitButtonPopup, TreeCommand::Expand, TL(3674, "Aufklappen"), 29,
                                     false, TL(3563, "Alle Ordner aufklappen"));
        if (expand && expand->popup()) {
            // Entry n expands n levels of subfolders; its id is 99 + n.
            const std::string first = TL(3629, "1 Ordnerebene aufklappen");
            addBarControl(expand->popup(), T::Button, cmdId(TreeCommand::ExpandLevel1), first, kNoIcon, false,
                          first);
            // Nine more entries, ids 101 to 109, follow ExpandLevel1, so the popup holds ten.
            for (int n = 2; n <= 10; ++n) {
                const std::string caption = TL(3646, "%1 Ordnerebenen aufklappen", {n});
                addBarControl(expand->popup(), T::Button, 99 + n, caption, kNoIcon, false, caption);
            }
        }
        add(T::Button, TreeCommand::RemoveSource, TL(3539, "Entfernen"), 6, true,
            TL(3540, "Ausgewählte Quelle entfernen"));
        add(T::Button, TreeCommand::RemoveAllSources, TL(3545, "Alle entfernen"), 8, false,
            TL(3546, "Alle Quellen entfernen"));
        add(T::Button, TreeCommand::Save, TL(3537, "Speichern"), 17, true,
            TL(3538, "Ordnerliste in eine Textdatei speichern"));
        add(T::Button, TreeCommand::Print, TL(3541, "Drucken"), 19, true, TL(3542, "Ordnerliste drucken"));
        // The column toggles sit between Print and FitColumns, the first of them beginning a
        // group.
        addColumnToggles(bar, kTreePane, o.columns);
        add(T::Button, TreeCommand::FitColumns, TL(3675, "Optimieren"), 30, false,
            TL(3564, "Spaltenbreite optimieren"));
        add(T::Button, TreeCommand::Font, TL(3768, "Schriftart"), 67, false,
            TL(3769, "Schriftart festlegen"));
        // The unit buttons use their caption as tip; Bytes begins the group of four.
        const std::string bytes = TL(3567, "Bytes"), kilo = TL(3568, "Kilobytes"),
                          mega = TL(3569, "Megabytes"), giga = TL(3570, "Gigabytes");
        add(T::Button, TreeCommand::Bytes, bytes, 9, true, bytes);
        add(T::Button, TreeCommand::Kilobytes, kilo, 10, false, kilo);
        add(T::Button, TreeCommand::Megabytes, mega, 11, false, mega);
        add(T::Button, TreeCommand::Gigabytes, giga, 12, false, giga);
        add(T::Button, TreeCommand::Decimals, TL(3691, "Dezimal"), 38, false,
            TL(3653, "Nachkommastellen anzeigen"));
        // Grouping and checking find the unit buttons by id from Bytes, so they must follow the
        // four adds; FileSizeFormat picks the button from there.
        groupUnitButtons(treeBar, cmdId(TreeCommand::Bytes));
        checkUnitButton(treeBar, cmdId(TreeCommand::Bytes), o.FileSizeFormat);
        // The search box has no caption, so its accessible name is its only label; without an edit
        // widget only the width is set.
        if (CommandControl* search = add(T::Edit, TreeCommand::SearchText, "", kNoIcon, true, "")) {
            search->setWidth(100);
            if (QLineEdit* box = search->editWidget())
                box->setAccessibleName(QString::fromStdString(TL(4420, "Ordner suchen")));
        }
        add(T::Button, TreeCommand::Search, TL(3678, "Suchen"), 34, false, TL(3630, "Suche starten"));
        // Layout is recomputed once, after every control is in place.
        treeBar.recalcLayout();
    });
}

// Plain buttons only: no check marks beyond the unit button, no column toggles, no popup, no
// search box.
void buildDriveBar(CommandBars& driveBar, int FileSizeFormatDrive) {
    const PaneDescriptor& pane = kDriveTablePane;
    trap({.routine = pane.barRoutine, .module = "frmMain"}, [&] {
        CommandBar* bar = initPaneBar(driveBar, pane.heading.text(), pane.commandBarName, 0x21);
        auto add = [&](DrivesCommand cmd, const std::string& caption, int icon, bool group,
                       const std::string& tip) {
            return addBarControl(bar, T::Button, cmdId(cmd), caption, icon, group, tip);
        };
        add(DrivesCommand::Refresh, TL(3535, "Aktualisieren"), 37, true,
            TL(3633, "Laufwerksliste neu einlesen"));
        add(DrivesCommand::ScanSelected, TL(3695, "Einlesen"), 54, true,
            TL(3697, "Ausgewähltes Laufwerk einlesen"));
        add(DrivesCommand::ScanAll, TL(3696, "Alle einlesen"), 55, false,
            TL(3694, "Alle Laufwerke einlesen"));
        add(DrivesCommand::AddFolder, TL(3726, "Hinzufügen"), 61, true,
            TL(3727, "Netzwerkordner hinzufügen"));
        // Font starts a group here, unlike the tree bar, where it follows FitColumns.
        add(DrivesCommand::Font, TL(3768, "Schriftart"), 67, true, TL(3769, "Schriftart festlegen"));
        const std::string bytes = TL(3567, "Bytes"), kilo = TL(3568, "Kilobytes"),
                          mega = TL(3569, "Megabytes"), giga = TL(3570, "Gigabytes");
        add(DrivesCommand::Bytes, bytes, 9, true, bytes);
        add(DrivesCommand::Kilobytes, kilo, 10, false, kilo);
        add(DrivesCommand::Megabytes, mega, 11, false, mega);
        add(DrivesCommand::Gigabytes, giga, 12, false, giga);
        add(DrivesCommand::Decimals, TL(3691, "Dezimal"), 38, false, TL(3653, "Nachkommastellen anzeigen"));
        // As in the tree bar, grouping and the unit mark follow the four unit buttons.
        groupUnitButtons(driveBar, cmdId(DrivesCommand::Bytes));
        checkUnitButton(driveBar, cmdId(DrivesCommand::Bytes), FileSizeFormatDrive);
        driveBar.recalcLayout();
    });
}

// The build runs under the pane's own barRoutine, so each list's errors carry its own routine
// name.
void buildListBar(CommandBars& set, const PaneDescriptor& pane, const ListBarOptions& o) {
    trap({.routine = pane.barRoutine, .module = "frmMain"}, [&] {
        CommandBar* bar = initPaneBar(set, pane.heading.text(), pane.commandBarName, kFileDockingFlags);
        for (const ListRow& row : kListRows) {
            // A row is kept only when every bit of needs is in barCommands: needs kFileCommands
            // drops the delete, trash, icons, preview, split and unit rows from a pane lacking
            // those bits, while needs 0 always passes, since x & 0 is 0.
            if ((pane.barCommands & row.needs) != row.needs) continue;
            // Zero ids give empty texts, as for the count box row.
            const std::string caption = row.caption ? TL(row.caption, row.captionDe) : std::string();
            const std::string tip = row.tip ? TL(row.tip, row.tipDe) : std::string();
            CommandControl* c =
                addBarControl(bar, row.type, cmdId(row.id), caption, row.icon, row.group, tip);
            // Without a control, the row's role setup is skipped too.
            if (!c) continue;
            switch (row.role) {
            case Role::Plain:
                break;
            // The count box: 50 wide, digits only, starting with topMaxCount as topCountText gives
            // it.
            case Role::CountBox:
                c->setWidth(50);
                if (QLineEdit* box = c->editWidget())
                    box->setAccessibleName(QString::fromStdString(TL(4422, "Anzahl der größten Dateien")));
                c->setDigitsOnly(true);
                c->setText(QString::fromStdString(topCountText(o.topMaxCount)));
                break;
            case Role::Icons:
                // Each mark is set only when its option is exactly 1; 0 or 2 leaves it off.
                c->setChecked(o.showIcons == 1);
                break;
            case Role::Preview:
                c->setChecked(o.preview == 1);
                break;
            case Role::Split:
                c->setChecked(o.split == 1);
                break;
            // Decimals is the last unit row, so the four unit buttons already exist here; grouping
            // and checking them hangs on this row, and a pane without it gets neither.
            case Role::Decimals:
                groupUnitButtons(set, cmdId(ListCommand::Bytes));
                checkUnitButton(set, cmdId(ListCommand::Bytes), o.sizeFormat);
                break;
            }
        }
        // Toggles come after the table rows, checked from o.columns.
        addColumnToggles(bar, pane, o.columns);
        // The search box and find button end every list bar, whatever the pane offers.
        if (CommandControl* search =
                addBarControl(bar, T::Edit, cmdId(ListCommand::SearchText), "", kNoIcon, true, "")) {
            search->setWidth(100);
            if (QLineEdit* box = search->editWidget())
                box->setAccessibleName(QString::fromStdString(TL(4421, "In der Liste suchen")));
        }
        addBarControl(bar, T::Button, cmdId(ListCommand::Search), TL(3678, "Suchen"), 34, false,
                      TL(3639, "Suche starten"));
        // Layout once, after the last control.
        set.recalcLayout();
    });
}
