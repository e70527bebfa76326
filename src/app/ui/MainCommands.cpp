/*
 * Runs the main bar's commands for the window. execute wraps each command in trap under its
 * routine name and switches on the control id: scan switches flip their mark and store it in the
 * live option record, view buttons go through viewCommand, and font and bar-look commands refit
 * columns and the drive table. A language command only stores the choice and raises
 * m_restartOnUnload, which execute reads after the trap to close the window. Every helper reaches
 * the panes through the window (bars, controllers, pane rules, preview, splitters).
 */
#include "app/ui/MainCommands.h"

#include "app/ProductPages.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PaneVisibility.h"
#include "app/ui/dialogs/AboutDialog.h"
#include "app/ui/dialogs/OptionsDialog.h"
#include "app/ui/preview/PreviewController.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/ScopeExit.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/DesktopServices.h"
#include "grid/ui/FontChoice.h"
#include "grid/ui/GridView.h"
#include "grid/ui/RedrawPause.h"
#include "lists/Panes.h"
#include "lists/ui/DriveTableController.h"
#include "lists/ui/ListController.h"
#include "options/Options.h"
#include "scan/StopStatus.h"
#include "scan/ui/TreeController.h"

#include <memory>
#include <vector>

using namespace vexdal;

namespace {

// Module name handed to every trap in this file, together with each routine's own name.
constexpr std::string_view kModule = "frmMain";

// Language of each language command.
int languageOfCommand(MainCommand command) {
    // execute calls this only for the six language cases, so the 0 of the default is not reached
    // from there.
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
    // The restart check stands after this trap, so the window closes only once the command's own
    // work has run.
    trap({.routine = "cbrMain_Execute", .module = kModule}, [&] {
        if (!control) return;
        const int id = control->id();
        CommandBars* bar = m_window.bars().mainBar;
        Options& o = m_options;
        // The scan switches of the Start button's drop-down and their option values.
        auto scanSwitch = [&](std::uint8_t& option) { option = toggleMark(bar, id) ? 1 : 0; };
        switch (static_cast<MainCommand>(id)) {
        case MainCommand::AddFolder:
            m_window.folderBox().addFolder(true, "");
            break;
        case MainCommand::StartScan:
            m_window.folderBox().scanShownFolder();
            break;
        case MainCommand::Stop:
            // A plain assignment: it replaces any stop value already pending, an Escape stop
            // included.
            stopStatus() = StopRequested;
            break;
        case MainCommand::ShowOptions:
            showOptionsDialog();
            break;
        case MainCommand::ShowLog:
            showLog();
            break;
        case MainCommand::About: {
            AboutDialog dialog(&m_window);
            dialog.exec();
            break;
        }
        case MainCommand::Homepage:
            // The address depends on the current language; the scheme is put in front here.
            openWebPage("http://" + homepageAddress(currentLanguage()), &m_window);
            break;
        case MainCommand::Quit:
            // While a run is busy the window's close handler refuses the close and only requests a
            // stop.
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
            // applyBarIconSize reads the size from the mark, so the mark is flipped first.
            toggleMark(bar, id);
            applyBarIconSize();
            break;
        case MainCommand::IconCaptions:
            // Same order as above: the captions follow the mark, so it is flipped before they are
            // applied.
            toggleMark(bar, id);
            applyBarIconCaptions();
            break;
        case MainCommand::SmallerFont:
            changeFontSize(false);
            break;
        case MainCommand::LargerFont:
            changeFontSize(true);
            break;
        case MainCommand::Font:
            changeAllFonts();
            break;
        case MainCommand::German:
        case MainCommand::English:
        case MainCommand::Dutch:
        case MainCommand::Italian:
        case MainCommand::Swedish:
        case MainCommand::Russian:
            // Each language command maps to its language id, which switchLanguage stores.
            switchLanguage(languageOfCommand(static_cast<MainCommand>(id)));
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
            scanSwitch(o.LeaveOutJunctions);
            break;
        case MainCommand::ShadeLevels:
            scanSwitch(o.FolderColorFade);
            break;
        case MainCommand::CountHardlinksOnce:
            scanSwitch(o.AddHardlinksOnlyOnce);
            break;
        case MainCommand::PercentBars:
            // Besides the option, the tree's current rows take the new percent-bar setting at
            // once; the other switches only change the option value.
            scanSwitch(o.FolderShowPercentBar);
            // On the rows there are, too.
            if (TreeController* tree = m_window.treeController())
                tree->showPercentBars(o.FolderShowPercentBar == 1);
            break;
        case MainCommand::EnterJunctions:
            scanSwitch(o.EnterJunctions);
            break;
        case MainCommand::DeleteMarkedFolders:
        case MainCommand::TrashMarkedFolders:
            if (TreeController* tree = m_window.treeController())
                tree->deleteSelectedFolders(id == cmdId(MainCommand::TrashMarkedFolders));
            break;
        default:
            break;
        }
    });
    // Set by switchLanguage; the window closes here so the language takes effect after the
    // restart.
    if (m_restartOnUnload) m_window.close();
}

void MainCommands::viewCommand(int id) {
    static constexpr MainCommand kViews[] = {MainCommand::ViewDriveTable, MainCommand::ViewTree,
                                             MainCommand::ViewFileList,   MainCommand::ViewLargestFiles,
                                             MainCommand::ViewHardlinks,  MainCommand::ViewJunctions};
    const WindowBars& bars = m_window.bars();
    CommandBars* main = bars.mainBar;
    // id - firstList indexes kListPanes, so the list view ids must run consecutively from
    // ViewFileList to ViewJunctions in the order of kListPanes; ViewFileList gives index 0.
    const int firstList = cmdId(MainCommand::ViewFileList), lastList = cmdId(MainCommand::ViewJunctions);
    const bool listView = id >= firstList && id <= lastList;
    if (listView) {
        // The list's own preview and split marks (the links list has none).
        const CommandBars* list = bars.of(kListPanes[static_cast<std::size_t>(id - firstList)]);
        const bool preview = markOf(list, cmdId(ListCommand::Preview));
        const bool tile = markOf(list, cmdId(ListCommand::Tile));
        // The preview is reset and the splitter set before the mark is flipped, so this also
        // happens when the flip below is refused.
        m_window.preview()->resetView();
        VexdalSplitter& filesAndPreview = m_window.splitters().listAndPreview;
        filesAndPreview.put(SplitterDispId::Control2Visible, preview);
        // A checked Tile puts the preview beside the list (vertical splitter), otherwise below it.
        filesAndPreview.put(SplitterDispId::SplitterOrientation, tile ? kVertical : kHorizontal);
    }
    bool otherOn = false;
    for (MainCommand v : kViews)
        if (cmdId(v) != id && markOf(main, cmdId(v))) otherOn = true;
    // When no other view is marked, this one stays as it is, so at least one view remains shown.
    if (!otherOn) return; // the last view shown stays
    const bool on = toggleMark(main, id);
    // Only one list is shown at a time: with the file list shown, turning on the largest files
    // clears the file list's mark.
    if (listView && on)
        for (int v = firstList; v <= lastList; ++v)
            if (v != id)
                if (CommandControl* c = main->findControl(v)) c->setChecked(false);
    // The panes follow the marks; then the newly shown list's selected file goes to the preview.
    m_window.paneRules().applyViewMarks();
    if (listView) m_window.preview()->showSelectedFile(false);
    // The drive table comes back with widths fitted to what it holds now.
    if (id == cmdId(MainCommand::ViewDriveTable))
        if (DriveTableController* drives = m_window.driveTable()) drives->resizeColumns(true);
}

void MainCommands::switchLanguage(int languageId) {
    trap({.routine = "ChangeLanguage", .module = kModule}, [&] {
        // The language goes to the settings file; the window is closed by execute once this
        // returns.
        saveLanguage(languageId, m_iniFile);
        m_restartOnUnload = true;
    });
}

void MainCommands::showLog() {
    trap({.routine = "Show_Log", .module = kModule}, [&] {
        const std::string log = dataFolderPath() + "Quolmar.log";
        // With no program for the type the user chooses one; with none at all a message says so.
        if (entryExists(log)) openWithApplication(log, "", false, &m_window);
    });
}

void MainCommands::showOptionsDialog() {
    trap({.routine = "ShowOptionen", .module = kModule}, [&] {
        {
            // The dialog lives in its own block, so it is closed and destroyed before the options
            // are read back.
            OptionsDialog dialog(m_iniFile, {}, &m_window);
            dialog.exec();
        }
        // Whatever the dialog did, the record holds what it stored (the close writes the rest),
        // and the lists show the stored date format from now on.
        readOptions(m_options, OptionKeys::OfTheDialog, m_iniFile);
        for (ListController* list : m_window.listControllers())
            list->setDateFormat(m_options.DateFormat);
    });
}

void MainCommands::applyBarIconSize() {
    trap({.routine = "Change_ToolbarIconSize", .module = kModule}, [&] {
        applyToolbarIconSize(m_window.bars());
        // A new icon size changes the bars' height, so the drive table's height is fitted again
        // and every grid's viewport is repainted.
        m_window.paneRules().fitDriveTableHeight();
        for (const PaneDescriptor* pane : kPanes)
            m_window.panes().grid(pane->pane)->viewport()->update();
    });
}

void MainCommands::applyBarIconCaptions() {
    trap({.routine = "Change_Toolbar_IconText", .module = kModule}, [&] {
        applyToolbarIconText(m_window.bars());
        m_window.paneRules().fitDriveTableHeight();
    });
}

void MainCommands::changeAllFonts() {
    trap({.routine = "ChangeFontAll", .module = kModule}, [&] {
        const WindowPanes& panes = m_window.panes();
        QFont font = panes.treeView->font();
        // The dialog starts from the tree's font; a cancel leaves every grid unchanged.
        if (!chooseGridFont(font, &m_window)) return;
        for (const PaneDescriptor* pane : kPanes)
            panes.grid(pane->pane)->setFont(font);
        fitAllColumns(true);
    });
}

void MainCommands::changeFontSize(bool bigger) {
    trap({.routine = "ChangeFontSize", .module = kModule}, [&] {
        CommandBars* bar = m_window.bars().mainBar;
        CommandControl* smaller = bar->findControl(cmdId(MainCommand::SmallerFont));
        CommandControl* larger = bar->findControl(cmdId(MainCommand::LargerFont));
        // Both size commands stay disabled while the change runs; the ScopeExit below turns them
        // back on.
        if (smaller) smaller->setEnabled(false);
        if (larger) larger->setEnabled(false);
        // The two commands come back on every path, also after an error.
        const ScopeExit reenable([&] {
            if (smaller) smaller->setEnabled(true);
            if (larger) larger->setEnabled(true);
        });
        {
            // Every grid's redraw is paused while its font changes; the pauses end with this
            // block, so redraw resumes before the splitter is laid out.
            std::vector<std::unique_ptr<RedrawPause>> locks;
            std::vector<GridView*> views;
            for (const PaneDescriptor* pane : kPanes)
                views.push_back(m_window.panes().grid(pane->pane));
            for (GridView* v : views)
                locks.push_back(std::make_unique<RedrawPause>(v));
            for (GridView* v : views) {
                QFont f = v->font();
                // One point up or down, never below 1: a 1-point font made smaller stays at max(1,
                // 0) = 1.
                f.setPointSize(std::max(1, f.pointSize() + (bigger ? 1 : -1)));
                v->setFont(f);
            }
            // False, since the redraw is already paused by the locks above.
            fitAllColumns(false);
            m_window.paneRules().fitDriveTableHeight();
        }
        // Laid out after the pauses have ended, so the new font sizes are taken into account.
        m_window.splitters().drivesAndLists.layOut();
    });
}

void MainCommands::fitAllColumns(bool suspendRedraw) {
    // Only the controllers that exist are fitted; suspendRedraw is passed on to each.
    if (TreeController* tree = m_window.treeController()) tree->resizeColumns(suspendRedraw);
    if (DriveTableController* drives = m_window.driveTable()) drives->resizeColumns(suspendRedraw);
    for (ListController* list : m_window.listControllers())
        list->resizeColumns(suspendRedraw);
}
