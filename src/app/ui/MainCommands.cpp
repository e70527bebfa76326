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
    case MainCommand::German:
        return kLanguageGerman;
    case MainCommand::English:
        return kLanguageEnglish;
    case MainCommand::Dutch:
        return kLanguageDutch;
    case MainCommand::Italian:
        return kLanguageItalian;
    case MainCommand::Swedish:
        return kLanguageSwedish;
    case MainCommand::Russian:
        return kLanguageRussian;
    default:
        return 0;
    }
}

} // namespace

MainCommands::MainCommands(MainWindow& window, Options& options, std::string iniFile)
    : m_window(window), m_options(options), m_iniFile(std::move(iniFile)) {}

void MainCommands::execute(CommandControl* control) {
    trap({.routine = "cbrMain_Execute", .module = kModule}, [&] {
        if (!control) return;
        const int id = control->id();
        CommandBars* bar = m_window.bars().mainBar;
        Options& o = m_options;
        // The scan switches of the Start button's drop-down and their option values.
        auto scanSwitch = [&](std::uint8_t& option) { option = toggleMark(bar, id) ? 1 : 0; };
        switch (static_cast<MainCommand>(id)) {
        case MainCommand::AddFolder:
            m_window.addFolderToFolderBox(true, "");
            break;
        case MainCommand::StartScan:
            m_window.scanFolderBoxFolder();
            break;
        case MainCommand::Stop:
            StopStatus() = StopRequested;
            break;
        case MainCommand::ShowOptions:
            m_window.showOptionsDialog();
            break;
        case MainCommand::ShowLog:
            showLog();
            break;
        case MainCommand::About:
            m_window.showAbout();
            break;
        case MainCommand::Homepage:
            m_window.openHomepage();
            break;
        case MainCommand::Quit:
            m_window.close();
            break;
        case MainCommand::ViewDriveTable:
        case MainCommand::ViewTree:
        case MainCommand::ViewFileList:
        case MainCommand::ViewLargestFiles:
        case MainCommand::ViewHardlinks:
        case MainCommand::ViewJunctions:
            viewCommand(id);
            break;
        case MainCommand::BigIcons:
            toggleMark(bar, id);
            m_window.applyBarIconSize();
            break;
        case MainCommand::IconCaptions:
            toggleMark(bar, id);
            m_window.applyBarIconCaptions();
            break;
        case MainCommand::SmallerFont:
            m_window.ChangeFontSize(false);
            break;
        case MainCommand::LargerFont:
            m_window.ChangeFontSize(true);
            break;
        case MainCommand::Font:
            m_window.ChangeFontAll();
            break;
        case MainCommand::German:
        case MainCommand::English:
        case MainCommand::Dutch:
        case MainCommand::Italian:
        case MainCommand::Swedish:
        case MainCommand::Russian:
            ChangeLanguage(languageOfCommand(static_cast<MainCommand>(id)));
            break;
        case MainCommand::CollectLargestFiles:
            scanSwitch(o.CreateListTOP);
            break;
        case MainCommand::CollectHardlinks:
            scanSwitch(o.CreateListHardlink);
            break;
        case MainCommand::CollectJunctions:
            scanSwitch(o.CreateListJunction);
            break;
        case MainCommand::LeaveOutJunctions:
            scanSwitch(o.NoHardlinks);
            break;
        case MainCommand::ShadeLevels:
            scanSwitch(o.FolderColorFade);
            break;
        case MainCommand::CountHardlinksOnce:
            scanSwitch(o.AddHardlinksOnlyOnce);
            break;
        case MainCommand::PercentBars:
            scanSwitch(o.FolderShowPercentBar);
            m_window.showPercentBars(o.FolderShowPercentBar == 1); // on the rows there are, too
            break;
        case MainCommand::EnterJunctions:
            scanSwitch(o.ScanHardlinks);
            break;
        case MainCommand::DeleteMarkedFolders:
            m_window.deleteMarkedFolders(false);
            break;
        case MainCommand::TrashMarkedFolders:
            m_window.deleteMarkedFolders(true);
            break;
        default:
            break;
        }
    });
    if (m_restartOnUnload) m_window.close();
}

void MainCommands::viewCommand(int id) {
    static constexpr MainCommand kViews[] = {MainCommand::ViewDriveTable, MainCommand::ViewTree,
                                             MainCommand::ViewFileList,   MainCommand::ViewLargestFiles,
                                             MainCommand::ViewHardlinks,  MainCommand::ViewJunctions};
    const WindowBars& bars = m_window.bars();
    CommandBars* main = bars.mainBar;
    const int firstList = cmdId(MainCommand::ViewFileList), lastList = cmdId(MainCommand::ViewJunctions);
    const bool listView = id >= firstList && id <= lastList;
    if (listView) {
        // The list's own preview and split marks (the links list has none).
        const CommandBars* list = bars.of(kListPanes[static_cast<std::size_t>(id - firstList)]);
        const bool preview = markOf(list, cmdId(ListCommand::Preview));
        const bool tile = markOf(list, cmdId(ListCommand::Tile));
        m_window.resetPreview();
        VexdalSplitter& filesAndPreview = m_window.splitters().listAndPreview;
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
    m_window.updatePanes();
    if (listView) m_window.previewSelectedFile(false);
    // The drive table comes back with widths fitted to what it holds now.
    if (id == cmdId(MainCommand::ViewDriveTable))
        if (DriveTableController* drives = m_window.driveTable()) drives->resizeColumns(true);
}

void MainCommands::ChangeLanguage(int languageId) {
    trap({.routine = "ChangeLanguage", .module = kModule}, [&] {
        ProfileSaveItem("Allgemein", "Lang", std::to_string(languageId), m_iniFile);
        m_restartOnUnload = true;
    });
}

void MainCommands::showLog() {
    trap({.routine = "Show_Log", .module = kModule}, [&] {
        const std::string log = DataPath() + "Quolmar.log";
        // With no program for the type the user chooses one; with none at all a message says so.
        if (entryExists(log)) openWithApplication(log, "", false, &m_window);
    });
}
