#include "commandbars/PaneBars.h"

#include "commandbars/BarBuilding.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"

#include <QLineEdit>
#include <algorithm>

namespace {

using T = CommandControlType;

constexpr int kFileDockingFlags = 0x100001;

// What a list-bar row does besides being added.
enum class Role { Plain, CountBox, Icons, Preview, Split, Decimals };

enum ListBarIndex { kFiles, kTop, kHardlinks, kJunctions };

// One row of the list bars' command table: the id on cbrFiles, cbrTOP, cbrHardlinks and
// cbrJunctions (0: the bar lacks the command).
struct ListRow {
    T type;
    int caption;
    const char* captionDe;
    int tip;
    const char* tipDe;
    const char* tipDeTop; // cbrTOP's German tooltip where it differs, else nullptr
    int icon;
    bool group;
    int ids[4];
    Role role;
};

// The commands before the column toggles, in the order the bars show them.
constexpr ListRow kListRows[] = {
    {T::Button,
     3535,
     "Aktualisieren",
     3636,
     "Dateiliste neu einlesen",
     nullptr,
     37,
     true,
     {300, 0, 0, 0},
     Role::Plain},
    {T::Edit, 0, "", 0, "", nullptr, kNoIcon, true, {0, 322, 0, 0}, Role::CountBox},
    {T::Button,
     3758,
     "Analysieren",
     3757,
     "Hardlinks sortieren und farblich abgrenzen",
     nullptr,
     66,
     true,
     {0, 0, 300, 0},
     Role::Plain},
    {T::Button,
     3692,
     "Löschen",
     3654,
     "Ausgewählte Datei(en) löschen",
     nullptr,
     52,
     true,
     {320, 320, 320, 0},
     Role::Plain},
    {T::Button,
     3693,
     "Papierkorb",
     3655,
     "Ausgewählte Datei(en) in den Papierkorb verschieben",
     nullptr,
     53,
     false,
     {321, 321, 321, 0},
     Role::Plain},
    {T::Button,
     3637,
     "Symbole",
     3638,
     "Dateisymbole anzeigen",
     nullptr,
     35,
     true,
     {305, 305, 305, 0},
     Role::Icons},
    {T::Button,
     3720,
     "Vollansicht",
     3719,
     "Alle anderen Liste ausblenden",
     nullptr,
     60,
     true,
     {323, 323, 327, 323},
     Role::Plain},
    {T::Button,
     3679,
     "Vorschau",
     3668,
     "Dateivorschau einblenden",
     nullptr,
     50,
     false,
     {318, 318, 322, 0},
     Role::Preview},
    {T::Button,
     3680,
     "Teilung",
     3669,
     "Fensterteilung umschalten",
     nullptr,
     48,
     false,
     {319, 319, 323, 0},
     Role::Split},
    {T::Button,
     3675,
     "Optimieren",
     3564,
     "Spaltenbreite optimieren",
     nullptr,
     30,
     true,
     {317, 324, 326, 317},
     Role::Plain},
    {T::Button,
     3768,
     "Schriftart",
     3769,
     "Schriftart festlegen",
     nullptr,
     67,
     false,
     {328, 328, 328, 328},
     Role::Plain},
    {T::Button,
     3537,
     "Speichern",
     3744,
     "Liste in eine Textdatei speichern",
     "Dateiliste in eine Textdatei speichern",
     17,
     true,
     {324, 325, 324, 324},
     Role::Plain},
    {T::Button,
     3541,
     "Drucken",
     3745,
     "Liste drucken",
     "Dateiliste drucken",
     19,
     true,
     {325, 326, 325, 325},
     Role::Plain},
    {T::Button, 3567, "Bytes", 3567, "Bytes", nullptr, 9, true, {301, 301, 301, 0}, Role::Plain},
    {T::Button, 3568, "Kilobytes", 3568, "Kilobytes", nullptr, 10, false, {302, 302, 302, 0}, Role::Plain},
    {T::Button, 3569, "Megabytes", 3569, "Megabytes", nullptr, 11, false, {303, 303, 303, 0}, Role::Plain},
    {T::Button, 3570, "Gigabytes", 3570, "Gigabytes", nullptr, 12, false, {304, 304, 304, 0}, Role::Plain},
    {T::Button,
     3691,
     "Dezimal",
     3653,
     "Nachkommastellen anzeigen",
     nullptr,
     38,
     false,
     {309, 309, 309, 0},
     Role::Decimals},
};

// Column toggles: the id on cbrFiles, cbrTOP and cbrHardlinks (0: none). Toggle 310 + i shows
// element i of the bar's column option array.
struct ColumnRow {
    int caption;
    const char* captionDe;
    int tip;
    const char* tipDe;
    int icon;
    int ids[3];
};

constexpr ColumnRow kColumnRows[] = {
    {3764, "ID", 3765, "Spalte 'ID'", 64, {0, 0, 310}},
    {3766, "Hardlinks", 3767, "Spalte 'Hardlinks'", 65, {0, 0, 311}},
    {3746, "Ordner", 3747, "Spalte 'Ordner'", 23, {0, 0, 312}},
    {3681, "Größe", 3658, "Spalte 'Größe'", 44, {310, 310, 313}},
    {3728, "Pfad", 3729, "Spalte 'Pfad'", 23, {0, 311, 0}},
    {3682, "Endung", 3659, "Spalte 'Endung'", 46, {311, 312, 314}},
    {3683, "Typ", 3660, "Spalte 'Typ'", 47, {312, 313, 315}},
    {3684, "Attribute", 3661, "Spalte 'Attribute'", 45, {313, 314, 316}},
    {3685, "Änderung", 3662, "Spalte 'Änderungsdatum'", 41, {314, 315, 317}},
    {3686, "Erstellt", 3663, "Spalte 'Erstellungsdatum'", 42, {315, 316, 318}},
    {3687, "Zugriff", 3664, "Spalte 'Zugriffsdatum'", 43, {316, 317, 319}},
};

// Number of column toggles per file bar (the length of its column option array).
constexpr int kColumnCount[3] = {7, 8, 10};

struct ListBarSetup {
    ListBarIndex index;
    const char* routine;
    int heading;
    const char* headingDe;
    const char* bar2Name;
};

// Every list bar: heading, command rows, unit check after the decimals button, column toggles
// with their marks, search box and find button.
void buildListBar(CommandBars& set, const ListBarSetup& setup, const ListBarOptions& o) {
    trap({.routine = setup.routine, .module = "frmMain"}, [&] {
        CommandBar* bar =
            initPaneBar(set, TL(setup.heading, setup.headingDe), setup.bar2Name, kFileDockingFlags);
        const int b = setup.index;
        for (const ListRow& row : kListRows) {
            const int id = row.ids[b];
            if (id == 0) continue;
            const std::string caption = row.caption ? TL(row.caption, row.captionDe) : std::string();
            const char* tipDe = b == kTop && row.tipDeTop ? row.tipDeTop : row.tipDe;
            const std::string tip = row.tip ? TL(row.tip, tipDe) : std::string();
            CommandControl* c = addBarControl(bar, row.type, id, caption, row.icon, row.group, tip);
            if (!c) continue;
            switch (row.role) {
            case Role::Plain:
                break;
            case Role::CountBox:
                c->setWidth(50);
                if (QLineEdit* box = c->editWidget())
                    box->setAccessibleName(QString::fromStdString(TL(4422, "Anzahl der größten Dateien")));
                c->setDigitsOnly(true);
                c->setText(QString::fromStdString(topCountText(o.topMaxCount)));
                break;
            case Role::Icons:
                c->setChecked(o.showIcons == 1);
                break;
            case Role::Preview:
                c->setChecked(o.preview == 1);
                break;
            case Role::Split:
                c->setChecked(o.split == 1);
                break;
            case Role::Decimals:
                groupUnitButtons(set, cmdId(ListCommand::cmdBytes));
                checkUnitButton(set, cmdId(ListCommand::cmdBytes), o.sizeFormat);
                break;
            }
        }
        if (b != kJunctions) {
            bool first = true;
            for (const ColumnRow& col : kColumnRows) {
                const int id = col.ids[b];
                if (id == 0) continue;
                addBarControl(bar, T::Button, id, TL(col.caption, col.captionDe), col.icon, first,
                              TL(col.tip, col.tipDe));
                first = false;
            }
            // Only the bar's own toggles: a longer array must not mark the commands after them.
            const int n = std::min<int>(kColumnCount[b], static_cast<int>(o.columns.size()));
            for (int i = 0; i < n; ++i)
                if (o.columns[size_t(i)] == 1)
                    if (CommandControl* c = set.findControl(cmdId(ListCommand::cmdSpalte) + i))
                        c->setChecked(true);
        }
        if (CommandControl* search =
                addBarControl(bar, T::Edit, cmdId(ListCommand::cmdSuchtext), "", kNoIcon, true, "")) {
            search->setWidth(100);
            if (QLineEdit* box = search->editWidget())
                box->setAccessibleName(QString::fromStdString(TL(4421, "In der Liste suchen")));
        }
        addBarControl(bar, T::Button, cmdId(ListCommand::cmdSuchen), TL(3678, "Suchen"), 34, false,
                      TL(3639, "Suche starten"));
        set.recalcLayout();
    });
}

} // namespace

void syncSizeFormatMarks(CommandBars& set, int firstUnitId, int unit, int decimalsId, bool decimals) {
    for (int id = firstUnitId; id < firstUnitId + 4; ++id)
        if (CommandControl* c = set.findControl(id)) c->setChecked(false);
    checkUnitButton(set, firstUnitId, unit);
    if (decimals)
        if (CommandControl* c = set.findControl(decimalsId)) c->setChecked(true);
}

void Init_Toolbar_Folders(CommandBars& cbrReport, const ReportBarOptions& o) {
    trap({.routine = "Init_Toolbar_Folders", .module = "frmMain"}, [&] {
        CommandBar* bar = initPaneBar(cbrReport, TL(3640, "Ordner"), "Folders", 0x100001);
        auto add = [&](T type, ReportCommand cmd, const std::string& caption, int icon, bool group,
                       const std::string& tip, bool checked = false) {
            return addBarControl(bar, type, cmdId(cmd), caption, icon, group, tip, true, checked);
        };
        add(T::Button, ReportCommand::cmdAktualisieren, TL(3535, "Aktualisieren"), 37, true,
            TL(3536, "Ausgewählter Ordner neu einlesen"));
        add(T::Button, ReportCommand::cmdVollansicht, TL(3720, "Vollansicht"), 60, true,
            TL(3719, "Alle anderen Listen ausblenden"));
        add(T::Button, ReportCommand::cmdZuklappen, TL(3673, "Zuklappen"), 31, true,
            TL(3562, "Alle Ordner zuklappen"));
        CommandControl* expand = add(T::SplitButtonPopup, ReportCommand::cmdAufklappen,
                                     TL(3674, "Aufklappen"), 29, false, TL(3563, "Alle Ordner aufklappen"));
        if (expand && expand->popup()) {
            // Entry n expands n levels of subfolders; its id is 99 + n.
            const std::string first = TL(3629, "1 Ordnerebene aufklappen");
            addBarControl(expand->popup(), T::Button, cmdId(ReportCommand::cmdEbene1), first, kNoIcon, false,
                          first);
            for (int n = 2; n <= 10; ++n) {
                const std::string caption = TL(3646, "%1 Ordnerebenen aufklappen", {n});
                addBarControl(expand->popup(), T::Button, 99 + n, caption, kNoIcon, false, caption);
            }
        }
        add(T::Button, ReportCommand::cmdEntfernen, TL(3539, "Entfernen"), 6, true,
            TL(3540, "Ausgewählte Quelle entfernen"));
        add(T::Button, ReportCommand::cmdAlleEntfernen, TL(3545, "Alle entfernen"), 8, false,
            TL(3546, "Alle Quellen entfernen"));
        add(T::Button, ReportCommand::cmdSpeichern, TL(3537, "Speichern"), 17, true,
            TL(3538, "Ordnerliste in eine Textdatei speichern"));
        add(T::Button, ReportCommand::cmdDrucken, TL(3541, "Drucken"), 19, true,
            TL(3542, "Ordnerliste drucken"));
        add(T::Button, ReportCommand::cmdSpalteProzent, TL(3698, "Prozent"), 13, true,
            TL(3699, "Spalte 'Prozent' anzeigen"), o.ColPercentVisible == 1);
        add(T::Button, ReportCommand::cmdSpalteDateien, TL(3676, "Dateien"), 28, false,
            TL(3565, "Spalte 'Dateianzahl' anzeigen"), o.ColFileVisible == 1);
        add(T::Button, ReportCommand::cmdSpalteOrdner, TL(3677, "Ordner"), 56, false,
            TL(3566, "Spalte 'Ordneranzahl' anzeigen"), o.ColFolderVisible == 1);
        add(T::Button, ReportCommand::cmdOptimieren, TL(3675, "Optimieren"), 30, false,
            TL(3564, "Spaltenbreite optimieren"));
        add(T::Button, ReportCommand::cmdSchriftart, TL(3768, "Schriftart"), 67, false,
            TL(3769, "Schriftart festlegen"));
        const std::string bytes = TL(3567, "Bytes"), kilo = TL(3568, "Kilobytes"),
                          mega = TL(3569, "Megabytes"), giga = TL(3570, "Gigabytes");
        add(T::Button, ReportCommand::cmdBytes, bytes, 9, true, bytes);
        add(T::Button, ReportCommand::cmdKilobytes, kilo, 10, false, kilo);
        add(T::Button, ReportCommand::cmdMegabytes, mega, 11, false, mega);
        add(T::Button, ReportCommand::cmdGigabytes, giga, 12, false, giga);
        add(T::Button, ReportCommand::cmdDezimal, TL(3691, "Dezimal"), 38, false,
            TL(3653, "Nachkommastellen anzeigen"));
        groupUnitButtons(cbrReport, cmdId(ReportCommand::cmdBytes));
        checkUnitButton(cbrReport, cmdId(ReportCommand::cmdBytes), o.FileSizeFormat);
        if (CommandControl* search = add(T::Edit, ReportCommand::cmdSuchtext, "", kNoIcon, true, "")) {
            search->setWidth(100);
            if (QLineEdit* box = search->editWidget())
                box->setAccessibleName(QString::fromStdString(TL(4420, "Ordner suchen")));
        }
        add(T::Button, ReportCommand::cmdSuchen, TL(3678, "Suchen"), 34, false, TL(3630, "Suche starten"));
        cbrReport.recalcLayout();
    });
}

void Init_Toolbar_Drives(CommandBars& cbrDrives, int FileSizeFormatDrive) {
    trap({.routine = "Init_Toolbar_Drives", .module = "frmMain"}, [&] {
        CommandBar* bar = initPaneBar(cbrDrives, TL(3642, "Laufwerke"), "Drives", 0x21);
        auto add = [&](DrivesCommand cmd, const std::string& caption, int icon, bool group,
                       const std::string& tip) {
            return addBarControl(bar, T::Button, cmdId(cmd), caption, icon, group, tip);
        };
        add(DrivesCommand::cmdAktualisieren, TL(3535, "Aktualisieren"), 37, true,
            TL(3633, "Laufwerksliste neu einlesen"));
        add(DrivesCommand::cmdEinlesen, TL(3695, "Einlesen"), 54, true,
            TL(3697, "Ausgewähltes Laufwerk einlesen"));
        add(DrivesCommand::cmdAlleEinlesen, TL(3696, "Alle einlesen"), 55, false,
            TL(3694, "Alle Laufwerke einlesen"));
        add(DrivesCommand::cmdHinzufuegen, TL(3726, "Hinzufügen"), 61, true,
            TL(3727, "Netzwerkordner hinzufügen"));
        add(DrivesCommand::cmdSchriftart, TL(3768, "Schriftart"), 67, true, TL(3769, "Schriftart festlegen"));
        const std::string bytes = TL(3567, "Bytes"), kilo = TL(3568, "Kilobytes"),
                          mega = TL(3569, "Megabytes"), giga = TL(3570, "Gigabytes");
        add(DrivesCommand::cmdBytes, bytes, 9, true, bytes);
        add(DrivesCommand::cmdKilobytes, kilo, 10, false, kilo);
        add(DrivesCommand::cmdMegabytes, mega, 11, false, mega);
        add(DrivesCommand::cmdGigabytes, giga, 12, false, giga);
        add(DrivesCommand::cmdDezimal, TL(3691, "Dezimal"), 38, false, TL(3653, "Nachkommastellen anzeigen"));
        groupUnitButtons(cbrDrives, cmdId(DrivesCommand::cmdBytes));
        checkUnitButton(cbrDrives, cmdId(DrivesCommand::cmdBytes), FileSizeFormatDrive);
        cbrDrives.recalcLayout();
    });
}

void Init_Toolbar_Files(CommandBars& cbrFiles, const ListBarOptions& options) {
    buildListBar(cbrFiles, {kFiles, "Init_Toolbar_Files", 3644, "Dateien", "Files"}, options);
}

void Init_Toolbar_TOP(CommandBars& cbrTOP, const ListBarOptions& options) {
    buildListBar(cbrTOP, {kTop, "Init_Toolbar_TOP", 3721, "Größten Dateien", "Files"}, options);
}

void Init_Toolbar_Hardlinks(CommandBars& cbrHardlinks, const ListBarOptions& options) {
    buildListBar(cbrHardlinks, {kHardlinks, "Init_Toolbar_Hardlinks", 3740, "Hardlinks", "Hardlinks"},
                 options);
}

void Init_Toolbar_Junctions(CommandBars& cbrJunctions) {
    buildListBar(cbrJunctions, {kJunctions, "Init_Toolbar_Junctions", 3748, "Links", "Junctions"},
                 ListBarOptions{});
}
