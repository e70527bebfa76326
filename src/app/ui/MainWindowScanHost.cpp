// MainWindow as the scan's host (ScanHost): what a run asks of the window around it. These run nested
// inside the run, on the window's thread.
#include "app/ui/MainWindow.h"

#include "app/ui/FolderBox.h"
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

namespace {

constexpr qint64 kTreeShownEveryMs = 100;

} // namespace

void MainWindow::setBusy(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_waitCursors;
        disableControls(false);
        m_panels->setMode(StatusPanels::Panel1Mode::Spring);
    } else {
        enableControls();
        if (m_waitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitCursors;
        }
        m_panels->setMode(markOf(m_bars.mainBar, cmdId(MainCommand::ViewTree))
                              ? StatusPanels::Panel1Mode::TreeWidth
                              : StatusPanels::Panel1Mode::Contents);
    }
}

void MainWindow::setStatusText(std::string_view text) {
    m_panels->setPanel1Text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MainWindow::setFiguresIncomplete(bool on) {
    m_panels->setFiguresIncomplete(on);
}

void MainWindow::setRunNotes(const RunNotes& notes) {
    m_panels->setRunNotes(notes);
}

ScanRootEntry MainWindow::folderBoxAddOrSelect(const std::string& folder, int image, int selectedImage) {
    const int index = m_folderBox->addQueuedFolder(folder);
    if (index < 0) return ScanHost::folderBoxAddOrSelect(folder, image, selectedImage);
    const FolderBoxEntry& e = m_folderBox->history().at(index);
    return {e.tag, e.image};
}

void MainWindow::selectTreeRow(NodeId row) {
    if (m_tree) m_tree->selectRow(row);
}

void MainWindow::fillFileList(const std::string& folder) {
    if (m_files) m_files->showFolder(folder, false);
}

void MainWindow::refreshListIcons() {
    for (FileRowListController* list : fileRowLists())
        list->setFileIcons(list->iconsShown(), false);
    for (ListController* list : listControllers())
        list->resizeColumns(true);
}

void MainWindow::showListStatus() {
    // Each list writes its text only while it is the one in the list pane.
    for (ListController* list : listControllers())
        list->showFileStat();
}

std::string MainWindow::typeName(std::string_view name) {
    return m_images ? m_images->typeName(name) : std::string();
}

void MainWindow::fitTreeColumns(bool duringScan) {
    if (!duringScan) {
        if (m_tree) m_tree->resizeColumns(true);
        return;
    }
    // A level-1 folder is done: show the tree once, its painting stays off for the run. Each
    // painting lays out every row shown, so a root of a thousand small folders painted after each
    // would take seconds: the tree is shown at most every tenth of a second.
    if (m_treeShownDuringScan.isValid() && m_treeShownDuringScan.elapsed() < kTreeShownEveryMs) return;
    m_treeShownDuringScan.start();
    if (m_treeModel) m_treeModel->flushPending();
    GridView* tree = m_panes.treeView;
    const bool was = tree->updatesEnabled();
    tree->setUpdatesEnabled(true);
    tree->viewport()->repaint();
    tree->setUpdatesEnabled(was);
}

void MainWindow::setTopListCaption(const std::string& caption) {
    if (m_top) m_top->setCaption(caption);
}
