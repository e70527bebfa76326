#include "app/ui/MainCommands.h"

#include "app/ui/MainWindow.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/DesktopServices.h"
#include "lists/Panes.h"
#include "lists/ui/DriveTableController.h"
#include "options/Options.h"
#include "scan/StopStatus.h"

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";

// Language of each language command.
int languageOfCommand(MainCommand command) {
    switch (command) {
    case MainCommand::cmdDeutsch:
        return kLanguageGerman;
    case MainCommand::cmdEnglisch:
        return kLanguageEnglish;
    case MainCommand::cmdNiederlaendisch:
        return kLanguageDutch;
    case MainCommand::cmdItalienisch:
        return kLanguageItalian;
    case MainCommand::cmdSchwedisch:
        return kLanguageSwedish;
    case MainCommand::cmdRussisch:
        return kLanguageRussian;
    default:
        return 0;
    }
}

} // namespace

MainCommands::MainCommands(frmMain& window, Options& options, std::string iniFile)
    : m_window(window), m_options(options), m_iniFile(std::move(iniFile)) {}

void MainCommands::execute(CommandControl* control) {
    trap({.routine = "cbrMain_Execute", .module = kModule}, [&] {
        if (!control) return;
        const int id = control->id();
        CommandBars* bar = m_window.bars().cbrMain;
        Options& o = m_options;
        // The scan switches of the Start button's drop-down and their option values.
        auto scanSwitch = [&](std::uint8_t& option) { option = toggleMark(bar, id) ? 1 : 0; };
        switch (static_cast<MainCommand>(id)) {
        case MainCommand::cmdNeu:
            m_window.AddNewSearchPath(true, "");
            break;
        case MainCommand::cmdStart:
            m_window.StartSearchViaToolbar();
            break;
        case MainCommand::cmdStop:
            StopStatus() = StopRequested;
            break;
        case MainCommand::cmdOptionen:
            m_window.ShowOptionen();
            break;
        case MainCommand::cmdProtokoll:
            Show_Log();
            break;
        case MainCommand::cmdInfo:
            m_window.showAbout();
            break;
        case MainCommand::cmdHomepage:
            m_window.openHomepage();
            break;
        case MainCommand::cmdBeenden:
            m_window.close();
            break;
        case MainCommand::cmdLaufwerksliste:
        case MainCommand::cmdOrdnerliste:
        case MainCommand::cmdDateiliste:
        case MainCommand::cmdGroessteDateien:
        case MainCommand::cmdHardlinks:
        case MainCommand::cmdJunctions:
            viewCommand(id);
            break;
        case MainCommand::cmdSymbolgroesse:
            toggleMark(bar, id);
            m_window.Change_ToolbarIconSize();
            break;
        case MainCommand::cmdSymboltext:
            toggleMark(bar, id);
            m_window.Change_Toolbar_IconText();
            break;
        case MainCommand::cmdKleiner:
            m_window.ChangeFontSize(false);
            break;
        case MainCommand::cmdGroesser:
            m_window.ChangeFontSize(true);
            break;
        case MainCommand::cmdSchriftart:
            m_window.ChangeFontAll();
            break;
        case MainCommand::cmdDeutsch:
        case MainCommand::cmdEnglisch:
        case MainCommand::cmdNiederlaendisch:
        case MainCommand::cmdItalienisch:
        case MainCommand::cmdSchwedisch:
        case MainCommand::cmdRussisch:
            ChangeLanguage(languageOfCommand(static_cast<MainCommand>(id)));
            break;
        case MainCommand::cmdListeTOP:
            scanSwitch(o.CreateListTOP);
            break;
        case MainCommand::cmdListeHardlinks:
            scanSwitch(o.CreateListHardlink);
            break;
        case MainCommand::cmdListeJunctions:
            scanSwitch(o.CreateListJunction);
            break;
        case MainCommand::cmdKeineJunctions:
            scanSwitch(o.NoHardlinks);
            break;
        case MainCommand::cmdFarbigeEbenen:
            scanSwitch(o.FolderColorFade);
            break;
        case MainCommand::cmdHardlinksEinmal:
            scanSwitch(o.AddHardlinksOnlyOnce);
            break;
        case MainCommand::cmdProzentbalken:
            scanSwitch(o.FolderShowPercentBar);
            m_window.showPercentBars(o.FolderShowPercentBar == 1); // on the rows there are, too
            break;
        case MainCommand::cmdJunctionsEinlesen:
            scanSwitch(o.ScanHardlinks);
            break;
        case MainCommand::cmdOrdnerLoeschen:
            m_window.DeleteFolders(false);
            break;
        case MainCommand::cmdOrdnerPapierkorb:
            m_window.DeleteFolders(true);
            break;
        default:
            break;
        }
    });
    if (m_restartOnUnload) m_window.close();
}

void MainCommands::viewCommand(int id) {
    static constexpr MainCommand kViews[] = {MainCommand::cmdLaufwerksliste, MainCommand::cmdOrdnerliste,
                                             MainCommand::cmdDateiliste,     MainCommand::cmdGroessteDateien,
                                             MainCommand::cmdHardlinks,      MainCommand::cmdJunctions};
    const WindowBars& bars = m_window.bars();
    CommandBars* main = bars.cbrMain;
    const int firstList = cmdId(MainCommand::cmdDateiliste), lastList = cmdId(MainCommand::cmdJunctions);
    const bool listView = id >= firstList && id <= lastList;
    if (listView) {
        // The list's own preview and split marks (the links list has none).
        const CommandBars* list = bars.of(kListPanes[static_cast<std::size_t>(id - firstList)]);
        const bool preview = markOf(list, cmdId(ListCommand::cmdVorschau));
        const bool tile = markOf(list, cmdId(ListCommand::cmdTeilung));
        m_window.Preview_Reset_View();
        VexdalSplitter& filesAndPreview = m_window.splitters().splFilesAndPreview;
        filesAndPreview.put(SplitterDispId::Control2Visible, preview);
        filesAndPreview.put(SplitterDispId::SplitterOrientation, tile ? kVertical : kHorizontal);
    }
    bool otherOn = false;
    for (MainCommand v : kViews)
        if (cmdId(v) != id && markOf(main, cmdId(v))) otherOn = true;
    if (!otherOn) return; // the last view shown stays
    const bool on = toggleMark(main, id);
    if (listView && on)
        for (int v = firstList; v <= lastList; ++v)
            if (v != id)
                if (CommandControl* c = main->findControl(v)) c->setChecked(false);
    m_window.Change_Info_Visibility();
    if (listView) m_window.Preview_ShowFile(false);
    // The drive table comes back with widths fitted to what it holds now.
    if (id == cmdId(MainCommand::cmdLaufwerksliste))
        if (DriveTableController* drives = m_window.driveTable()) drives->Drives_Resize_Columns(true);
}

void MainCommands::ChangeLanguage(int languageId) {
    trap({.routine = "ChangeLanguage", .module = kModule}, [&] {
        ProfileSaveItem("Allgemein", "Lang", std::to_string(languageId), m_iniFile);
        m_restartOnUnload = true;
    });
}

void MainCommands::Show_Log() {
    trap({.routine = "Show_Log", .module = kModule}, [&] {
        const std::string log = DataPath() + "Quolmar.log";
        // With no program for the type the user chooses one; with none at all a message says so.
        if (xExistFile(log)) xOpenFile(log, "", false, &m_window);
    });
}
