// frmMain as the scan's host (ScanHost): what a run asks of the window around it. These run nested
// inside the run, on the window's thread.
#include "app/ui/MainWindow.h"

#include "app/FolderHistory.h"
#include "app/ui/StatusPanels.h"
#include "commandbars/CommandIds.h"
#include "foundation/ui/SystemImageList.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "lists/ui/TopListController.h"
#include "scan/ScanSession.h"
#include "scan/ui/TreeController.h"

#include <QApplication>

using namespace vexdal;

void frmMain::setBusy(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_waitCursors;
        DisableControls(false);
        m_panels->setMode(StatusPanels::Panel1Mode::Spring);
    } else {
        EnableControls();
        if (m_waitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitCursors;
        }
        m_panels->setMode(markOf(m_bars.cbrMain, cmdId(MainCommand::cmdOrdnerliste))
                              ? StatusPanels::Panel1Mode::TreeWidth
                              : StatusPanels::Panel1Mode::Contents);
    }
}

void frmMain::setStatusText(std::string_view text) {
    m_panels->setPanel1Text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void frmMain::setFiguresIncomplete(bool on) {
    m_panels->setNotice(on ? QString::fromStdString(stoppedScanText()) : QString());
}

ScanRootEntry frmMain::folderBoxAddOrSelect(const std::string& folder, int image, int selectedImage) {
    const int index = m_history->addQueuedFolder(folder);
    refreshFolderBox();
    if (index < 0) return ScanHost::folderBoxAddOrSelect(folder, image, selectedImage);
    const FolderBoxEntry& e = m_history->at(index);
    return {e.tag, e.image};
}

void frmMain::selectTreeRow(NodeId row) {
    if (m_tree) m_tree->selectRow(row);
}

void frmMain::fillFileList(const std::string& folder) {
    if (m_files) m_files->List_Files_ScanFolder(folder, false);
}

void frmMain::refreshListIcons() {
    for (FileRowListController* list : fileRowLists())
        list->setFileIcons(list->iconsShown(), false);
    for (ListController* list : listControllers())
        list->resizeColumns(true);
}

void frmMain::showListStatus() {
    // Each list writes its text only while it is the one in the list pane.
    for (ListController* list : listControllers())
        list->showFileStat();
}

std::string frmMain::typeName(std::string_view name) {
    return m_images ? m_images->typeName(name) : std::string();
}

void frmMain::fitTreeColumns(bool duringScan) {
    if (!duringScan) {
        Report_Resize_Columns(true);
        return;
    }
    // A level-1 folder is done: show the tree once, its painting stays off for the run.
    if (m_treeModel) m_treeModel->flushPending();
    GridView* tree = m_panes.tvwPL;
    const bool was = tree->updatesEnabled();
    tree->setUpdatesEnabled(true);
    tree->viewport()->repaint();
    tree->setUpdatesEnabled(was);
}

void frmMain::setTopListCaption(const std::string& caption) {
    if (m_top) m_top->setCaption(caption);
}
