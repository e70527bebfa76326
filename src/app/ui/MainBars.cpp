/*
 * Creates the window's command bar sets, fills them and switches their state later.
 * createWindowBars makes the main set and one set per pane. buildWindowBars then attaches the icon
 * list to every set and builds each bar from the option bytes that windowBarOptions copies out of
 * Options. While a scan runs, disableBarControls and enableBarControls switch whole bars.
 * applyToolbarIconSize and applyToolbarIconText read the main bar's marks and apply them to all
 * sets, and the layout of all sets is read from and written to Toolbar.dat.
 */
#include "app/ui/MainBars.h"

#include "app/ui/IconTable.h"
#include "app/ui/OptionMarks.h"
#include "commandbars/BarBuilding.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBarsLayout.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Translation.h"
#include "lists/Panes.h"

#include <iterator>
#include <vector>

namespace {

using T = CommandControlType;

// The pane sets whose command bar (bar 2) the busy state disables as a whole.
std::vector<CommandBars*> busyPaneSets(const WindowBars& bars) {
    // The largest-files set is left out: it stays usable while a scan fills its list, except for
    // the commands in kTopListCommands.
    return {bars.treeBar, bars.driveBar, bars.fileListBar, bars.hardlinkBar, bars.junctionBar};
}

// Commands of the largest-files bar that act on its list, which a running scan is filling.
constexpr int kTopListCommands[] = {cmdId(ListCommand::Delete), cmdId(ListCommand::Trash),
                                    cmdId(ListCommand::Save), cmdId(ListCommand::Print)};

// Every control of the bar but the one of keptId.
void setBarEnabled(CommandBar* bar, bool enabled, int keptId = -1) {
    if (!bar) return;
    for (CommandControl* c : bar->controls())
        if (c->id() != keptId) c->setEnabled(enabled);
}

void setTopListCommandsEnabled(CommandBars* largestFilesBar, bool enabled) {
    if (!largestFilesBar) return;
    // Commands the set does not have are skipped.
    for (int id : kTopListCommands)
        if (CommandControl* c = largestFilesBar->findControl(id)) c->setEnabled(enabled);
}

} // namespace

// False for a null set, a missing control or an unchecked one.
bool markOf(const CommandBars* set, int id) {
    const CommandControl* c = set ? set->findControl(id) : nullptr;
    return c && c->isChecked();
}

// Returns the mark's new state; a missing control gives false and changes nothing.
bool toggleMark(CommandBars* set, int id) {
    CommandControl* c = set ? set->findControl(id) : nullptr;
    if (!c) return false;
    c->setChecked(!c->isChecked());
    return c->isChecked();
}

// Restore and save pass the sets in this order, main set first.
std::array<CommandBars*, 7> WindowBars::all() const {
    return {mainBar, treeBar, driveBar, fileListBar, largestFilesBar, hardlinkBar, junctionBar};
}

WindowBars createWindowBars(QWidget* parent) {
    WindowBars bars;
    bars.mainBar = new CommandBars(QStringLiteral("cbrMain"), parent);
    // Each pane's set is stored through the slot its Pane value indexes, so this array must list
    // the sets in the Pane enum's order; the static_assert checks only the count.
    CommandBars** paneSets[] = {&bars.treeBar,         &bars.driveBar,    &bars.fileListBar,
                                &bars.largestFilesBar, &bars.hardlinkBar, &bars.junctionBar};
    static_assert(std::size(paneSets) == kPaneCount);
    for (const PaneDescriptor* pane : kPanes)
        *paneSets[static_cast<std::size_t>(pane->pane)] =
            new CommandBars(QString::fromLatin1(pane->barSetName), parent);
    return bars;
}

WindowBarOptions windowBarOptions(const Options& o) {
    WindowBarOptions bo;
    bo.main.DiskinfoVisible = o.DiskinfoVisible;
    bo.main.FilelistVisible = o.FilelistVisible;
    bo.main.ToplistVisible = o.ToplistVisible;
    bo.main.HardlinksVisible = o.HardlinksVisible;
    bo.main.JunctionsVisible = o.JunctionsVisible;
    bo.main.CreateListTOP = o.CreateListTOP;
    bo.main.CreateListHardlink = o.CreateListHardlink;
    bo.main.CreateListJunction = o.CreateListJunction;
    bo.main.AddHardlinksOnlyOnce = o.AddHardlinksOnlyOnce;
    bo.main.EnterJunctions = o.EnterJunctions;
    bo.main.LeaveOutJunctions = o.LeaveOutJunctions;
    bo.main.FolderColorFade = o.FolderColorFade;
    bo.main.FolderShowPercentBar = o.FolderShowPercentBar;
    bo.main.BigIcons = o.BigIcons;
    bo.main.SymbolText = o.SymbolText;
    bo.report.columns.assign(o.TreeColumn.begin(), o.TreeColumn.end());
    bo.report.FileSizeFormat = o.FileSizeFormat;
    bo.FileSizeFormatDrive = o.FileSizeFormatDrive;
    for (Pane pane : kListPanes) {
        const auto fields = listOptionFields(o, pane);
        ListBarOptions& l = bo.list(pane);
        // A null field means the pane has no such option, and the ListBarOptions default stays.
        // E.g. a unit field holding 2 gives sizeFormat 2, and no field leaves sizeFormat as it
        // was.
        auto value = [](const std::uint8_t* field, int none) { return field ? int(*field) : none; };
        l.sizeFormat = value(fields.unit, l.sizeFormat);
        l.showIcons = value(fields.icons, l.showIcons);
        l.preview = value(fields.preview, l.preview);
        l.split = value(fields.split, l.split);
        l.columns.assign(fields.columns.begin(), fields.columns.end());
    }
    // Only the largest-files pane has a maximum count.
    bo.list(Pane::LargestFiles).topMaxCount = o.TOPmaxcount;
    return bo;
}

void setUpBarSets(const WindowBars& bars) {
    trap({.routine = "Init_Commandbar", .module = "frmMain"}, [&] {
        // The theme is installed before any set gets its image list, so toolbarIcon's theme
        // look-ups search the added folders and the fallback theme.
        installToolbarIconTheme();
        for (CommandBars* set : bars.all()) {
            if (!set) continue;
            set->attachImageList(&toolbarIcon);
            // Every set starts with small 16-pixel icons; applyToolbarIconSize changes them later
            // from the BigIcons mark.
            set->setLargeIcons(false);
            set->setIconSize(16, 16);
            set->setLineLimit(kBarLineLimit);
            set->setOverflowText(QString::fromStdString(TL(4450, "Weitere Befehle")));
        }
    });
}

void buildMainBar(CommandBars& mainBar, const MainBarOptions& o, QWidget* folderBox) {
    trap({.routine = "Init_ToolbarMain", .module = "frmMain"}, [&] {
        CommandBar* bar = mainBar.activeMenuBar();
        bar->setDockingFlags(0x100021);
        // The main bar has no caption: assistive technology gets a name of its own.
        if (QWidget* shown = bar->toolBar())
            shown->setAccessibleName(QString::fromStdString(TL(4424, "Hauptleiste")));
        // Forwards to addBarControl with the command's id. The control it returns may be null,
        // which is checked wherever the control is used further.
        auto add = [&](CommandBar* list, T type, MainCommand cmd, const std::string& caption, int icon,
                       bool group, const std::string& tip, bool enabled = true, bool checked = false) {
            return addBarControl(list, type, cmdId(cmd), caption, icon, group, tip, enabled, checked);
        };
        // Only the byte value 1 counts as on; 0 and any other value leave the mark off.
        auto on = [](int optionByte) { return optionByte == 1; };

        // The folder box is hosted as a custom control with no caption, icon or tooltip.
        if (CommandControl* box = add(bar, T::Custom, MainCommand::FolderBox, "", kNoIcon, false, ""))
            box->setHostedWidget(folderBox);
        add(bar, T::Button, MainCommand::AddFolder, TL(3529, "Neu"), 4, false,
            TL(3530, "Neue Quelle auswählen"));

        CommandControl* start = add(bar, T::SplitButtonPopup, MainCommand::StartScan, TL(3531, "Start"), 1,
                                    false, TL(3532, "Quelle einlesen"));
        if (start && start->popup()) {
            CommandBar* p = start->popup();
            // Each popup option is a check box whose caption is also its tooltip, checked from its
            // option byte.
            auto option = [&](MainCommand cmd, const std::string& caption, bool group, int optionByte) {
                add(p, T::CheckBox, cmd, caption, kNoIcon, group, caption, true, on(optionByte));
            };
            option(MainCommand::CollectLargestFiles,
                   TL(3754, "Liste mit den größten Dateien erstellen (langsamer)"), false, o.CreateListTOP);
            option(MainCommand::CollectHardlinks, TL(3755, "Liste mit Hardlinks erstellen (langsamer)"),
                   false, o.CreateListHardlink);
            option(MainCommand::CollectJunctions, TL(3756, "Liste mit Links erstellen (langsamer)"), false,
                   o.CreateListJunction);
            option(MainCommand::CountHardlinksOnce,
                   TL(3770, "Dateigröße von Hardlinks nur einmal zählen (langsamer)"), true,
                   o.AddHardlinksOnlyOnce);
            option(MainCommand::EnterJunctions, TL(3779, "Symbolische Links und Einhängepunkte einlesen"),
                   true, o.EnterJunctions);
            option(MainCommand::LeaveOutJunctions,
                   TL(3590, "Links und Einhängepunkte nicht in der Ordnerliste anzeigen"), false,
                   o.LeaveOutJunctions);
            option(MainCommand::ShadeLevels, TL(3621, "Ordnerebenen farblich voneinander abgrenzen"), true,
                   o.FolderColorFade);
            option(MainCommand::PercentBars, TL(3772, "Prozentbalken vor dem Ordnernamen anzeigen"), false,
                   o.FolderShowPercentBar);
        }

        // Stop starts disabled; disableBarControls turns it on while a scan runs.
        add(bar, T::Button, MainCommand::Stop, TL(3533, "Stop"), 2, false, TL(3534, "Einlesen beenden"),
            false);
        // The folder tree is always shown at start, whatever the options say.
        add(bar, T::Button, MainCommand::ViewTree, TL(3641, "Ordnerliste"), 5, true,
            TL(3667, "Ordnerliste anzeigen"), true, true);
        add(bar, T::Button, MainCommand::ViewDriveTable, TL(3643, "Laufwerksliste"), 27, false,
            TL(3632, "Laufwerksliste anzeigen"), true, on(o.DiskinfoVisible));
        add(bar, T::Button, MainCommand::ViewFileList, TL(3645, "Dateiliste"), 25, true,
            TL(3635, "Dateiliste anzeigen"), true, on(o.FilelistVisible));
        add(bar, T::Button, MainCommand::ViewLargestFiles, TL(3724, "Größte Dateien"), 59, false,
            TL(3725, "Liste mit den größten Dateien anzeigen"), true, on(o.ToplistVisible));
        add(bar, T::Button, MainCommand::ViewHardlinks, TL(3740, "Hardlinks"), 63, false,
            TL(3741, "Liste mit Hardlinks anzeigen"), true, on(o.HardlinksVisible));
        add(bar, T::Button, MainCommand::ViewJunctions, TL(3742, "Links"), 26, false,
            TL(3743, "Liste mit Links anzeigen"), true, on(o.JunctionsVisible));
        add(bar, T::Button, MainCommand::ShowOptions, TL(3547, "Optionen"), 7, true, TL(3548, "Optionen"));
        // The checked states of this button and the caption button are what applyToolbarIconSize
        // and applyToolbarIconText read.
        add(bar, T::Button, MainCommand::BigIcons, TL(3627, "Symbolgröße"), 36, true,
            TL(3628, "Symbole vergrößern"), true, on(o.BigIcons));
        add(bar, T::Button, MainCommand::IconCaptions, TL(3690, "Symboltext"), 49, false,
            TL(3689, "Symboltext anzeigen"), true, on(o.SymbolText));
        add(bar, T::Button, MainCommand::LargerFont, TL(3672, "Größer"), 39, true,
            TL(3652, "Schrift vergrößern"));
        add(bar, T::Button, MainCommand::SmallerFont, TL(3650, "Kleiner"), 40, false,
            TL(3651, "Schrift verkleinern"));
        add(bar, T::Button, MainCommand::Font, TL(3768, "Schriftart"), 67, false,
            TL(3769, "Schriftart festlegen"));

        CommandControl* language = add(bar, T::SplitButtonPopup, MainCommand::Language, TL(3701, "Sprache"),
                                       58, true, TL(3702, "Sprache der Benutzeroberfläche ändern"));
        if (language && language->popup()) {
            CommandBar* p = language->popup();
            // Language entries use the text badges of the icon table, e.g. 33 for DE and 32 for
            // EN, and repeat their caption as the tooltip.
            auto entry = [&](MainCommand cmd, const std::string& caption, int icon) {
                add(p, T::Button, cmd, caption, icon, false, caption);
            };
            entry(MainCommand::German, TL(3703, "Deutsch"), 33);
            entry(MainCommand::English, TL(3704, "Englisch"), 32);
            entry(MainCommand::Dutch, TL(3784, "Niederländisch"), 71);
            entry(MainCommand::Italian, TL(3785, "Italienisch"), 70);
            entry(MainCommand::Swedish, TL(3786, "Schwedisch"), 72);
            entry(MainCommand::Russian, TL(3705, "Russisch"), 57);
        }

        add(bar, T::Button, MainCommand::ShowLog, TL(3549, "Protokoll"), 22, true, TL(3550, "Protokoll"));
        add(bar, T::Button, MainCommand::About, TL(3551, "Info"), 14, true, TL(3552, "Info"));
        add(bar, T::Button, MainCommand::Homepage, TL(3553, "Homepage"), 15, false, TL(3554, "Homepage"));
        add(bar, T::Button, MainCommand::Quit, TL(3557, "Beenden"), 3, true, TL(3558, "Programm beenden"));

        // The tree shows this popup when several folder rows are marked.
        CommandBar* context =
            mainBar.addContextMenu(cmdId(MainCommand::MarkedFoldersMenu), QStringLiteral("Contextmenu"));
        add(context, T::Button, MainCommand::DeleteMarkedFolders, TL(3780, "Markierte Ordner löschen"),
            kNoIcon, false, "");
        add(context, T::Button, MainCommand::TrashMarkedFolders,
            TL(3781, "Markierte Ordner in den Papierkorb verschieben"), kNoIcon, false, "");
        // The layout is worked out once, after every control is in.
        mainBar.recalcLayout();
    });
}

void buildWindowBars(const WindowBars& bars, const WindowBarOptions& options, QWidget* folderBox) {
    // setUpBarSets comes first, so every set has its image list before its controls are added.
    setUpBarSets(bars);
    if (bars.mainBar) buildMainBar(*bars.mainBar, options.main, folderBox);
    auto list = [&](Pane pane) {
        if (CommandBars* set = bars.of(pane)) buildListBar(*set, paneDescriptor(pane), options.list(pane));
    };
    // The builders run in this fixed order; a null set is skipped.
    list(Pane::FileList);
    if (bars.driveBar) buildDriveBar(*bars.driveBar, options.FileSizeFormatDrive);
    if (bars.treeBar) buildTreeBar(*bars.treeBar, options.report);
    list(Pane::LargestFiles);
    list(Pane::Hardlinks);
    list(Pane::Junctions);
    OptionMarks::declareSwitches(bars);
}

void disableBarControls(const WindowBars& bars, bool keepStopDisabled) {
    if (bars.mainBar) {
        // Every main control except the folder box is turned off here, Stop included, and only
        // then is Stop turned back on; swapping the steps would leave Stop off. With
        // keepStopDisabled set, Stop stays off.
        setBarEnabled(bars.mainBar->activeMenuBar(), false, cmdId(MainCommand::FolderBox));
        if (!keepStopDisabled)
            if (CommandControl* stop = bars.mainBar->findControl(cmdId(MainCommand::Stop)))
                stop->setEnabled(true);
    }
    // Pane sets lose their whole command bar, bar 2; the largest-files set loses only the four
    // list commands.
    for (CommandBars* set : busyPaneSets(bars))
        if (set) setBarEnabled(set->bar(2), false);
    setTopListCommandsEnabled(bars.largestFilesBar, false);
}

void enableBarControls(const WindowBars& bars) {
    if (bars.mainBar) {
        // Mirrors disableBarControls: everything goes on first, then Stop off, in that order for
        // the same reason.
        setBarEnabled(bars.mainBar->activeMenuBar(), true);
        if (CommandControl* stop = bars.mainBar->findControl(cmdId(MainCommand::Stop)))
            stop->setEnabled(false);
    }
    for (CommandBars* set : busyPaneSets(bars))
        if (set) setBarEnabled(set->bar(2), true);
    setTopListCommandsEnabled(bars.largestFilesBar, true);
}

bool applyToolbarIconSize(const WindowBars& bars) {
    // A checked BigIcons mark gives 32-pixel icons; an unchecked or missing one gives 16.
    const bool big = markOf(bars.mainBar, cmdId(MainCommand::BigIcons));
    const int size = big ? 32 : 16;
    for (CommandBars* set : bars.all()) {
        if (!set) continue;
        set->setLargeIcons(big);
        set->setIconSize(size, size);
    }
    // Layouts are recalculated in a second pass, only once every set has its new size.
    for (CommandBars* set : bars.all())
        if (set) set->recalcLayout();
    return big;
}

bool applyToolbarIconText(const WindowBars& bars) {
    const bool text = markOf(bars.mainBar, cmdId(MainCommand::IconCaptions));
    // The main set gets captions on all its bars; the other sets get them only on their command
    // bar, bar 2.
    if (bars.mainBar) bars.mainBar->setTextBelowIcons(text);
    for (CommandBars* set : bars.all()) {
        if (!set || set == bars.mainBar) continue;
        if (CommandBar* commands = set->bar(2)) commands->setTextBelowIcons(text);
    }
    for (CommandBars* set : bars.all())
        if (set) set->recalcLayout();
    return text;
}

std::string toolbarLayoutFile() {
    // The file name is appended to configPath as it stands, with no separator added.
    return dataFolders().configPath + "Toolbar.dat";
}

int restoreToolbarLayout(const WindowBars& bars, const std::string& path) {
    const auto all = bars.all();
    // Returns what loadCommandBarsLayout returns for all seven sets, null ones included.
    return loadCommandBarsLayout(path, std::vector<CommandBars*>(all.begin(), all.end()));
}

bool saveToolbarLayout(const WindowBars& bars, const std::string& path, bool commandLineMode) {
    // In command-line mode nothing is written and the result is false.
    if (commandLineMode) return false;
    const auto all = bars.all();
    return saveCommandBarsLayout(path, std::vector<const CommandBars*>(all.begin(), all.end()));
}
