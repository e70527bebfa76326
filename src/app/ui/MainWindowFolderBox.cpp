// MainWindow's folder box and scan queue: the folders the box offers (drives, saved and added ones),
// its keys, and the queue the scans work through.
#include "app/ui/MainWindow.h"

#include "app/FolderHistory.h"
#include "app/ui/FolderBoxIcons.h"
#include "foundation/desktop/Drives.h"
#include "foundation/errors/Trap.h"
#include "foundation/ui/ActionGate.h"
#include "grid/ui/GridView.h"
#include "scan/StopStatus.h"

#include <QComboBox>
#include <QDir>

using namespace vexdal;

namespace {

constexpr std::string_view kModule = "frmMain";

QString fromPath(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace

std::deque<std::string>& MainWindow::folderQueue() {
    return m_scan->queue();
}

void MainWindow::scanQueuedFolders() {
    if (m_scan->running()) return; // the running scan works the queue
    if (ActionGate::shut()) {      // a question about an action on the disk is open: the scan waits
        ActionGate::whenOpen(this, [this] {
            if (!folderQueue().empty()) scanQueuedFolders();
        });
        return;
    }
    // A stop asked for earlier (a close during the file walk) is not meant for this run.
    StopStatus() = StopNone;
    m_options.TOPmaxcount = optionsFromMarks().TOPmaxcount;
    m_scanOptions = toScanOptions(m_options);
    m_scan->run();
}

void MainWindow::scanFolderBoxFolder() {
    trap({.routine = "StartSearchViaToolbar", .module = kModule}, [&] {
        if (m_scan->running()) return;
        StopStatus() = StopNone;
        folderQueue().clear();
        const std::string text = m_folderBox->currentText().toStdString();
        if (text.empty()) return;
        const int selected = folderBoxSelection();
        if (selected < 0)
            addFolderToFolderBox(false, text);
        else
            m_history->select(selected);
        if (m_history->selected() < 0) return;
        folderQueue().push_back(m_history->at(m_history->selected()).tag);
        scanQueuedFolders();
    });
}

void MainWindow::addFolderToFolderBox(bool browse, const std::string& path) {
    trap({.routine = "AddNewSearchPath", .module = kModule}, [&] {
        std::string folder = path;
        if (browse) {
            folder = m_browser ? m_browser(this, "", QDir::homePath().toStdString()) : std::string();
            if (folder.empty()) return; // cancelled
        }
        if (m_history->addSearchPath(folder) >= 0) refreshFolderBox();
    });
}

void MainWindow::addDrivesToFolderBox() {
    trap({.routine = "GetAllDrives", .module = kModule}, [&] {
        const std::string& comboText = m_options.ComboText;
        // The box shows the mount point, then " [label]" when the volume has one.
        for (const DriveInfo& d : m_setup.drives ? m_setup.drives() : listDrives())
            m_history->addDrive(d.mountPoint,
                                d.label.empty() ? d.mountPoint : d.mountPoint + " [" + d.label + "]",
                                d.driveType);
        m_history->selectStartEntry(comboText);
        refreshFolderBox();
    });
}

void MainWindow::loadFolderBox() {
    trap({.routine = "GetAllSavedComboFolders", .module = kModule}, [&] {
        m_history->load(m_setup.iniFile, m_options.ComboText);
        m_historyLoaded = true;
        refreshFolderBox();
    });
}

bool MainWindow::saveFolderBox(const std::string& iniFile) {
    return trap({.routine = "SaveAllComboFolders", .module = kModule}, false,
                [&] { return m_history->save(iniFile); });
}

void MainWindow::refreshFolderBox() {
    const QString typed = m_folderBox->currentText();
    QSignalBlocker block(m_folderBox);
    m_folderBox->clear();
    for (const FolderBoxEntry& e : m_history->entries())
        m_folderBox->addItem(folderBoxIcon(e.image), fromPath(e.text));
    m_folderBox->setCurrentIndex(m_history->selected());
    if (m_history->selected() < 0) m_folderBox->setEditText(typed);
}

int MainWindow::folderBoxSelection() const {
    // An entry counts as selected while the box shows its text unchanged; anything else was typed.
    const int index = m_folderBox->currentIndex();
    if (index < 0 || index >= m_history->size()) return -1;
    return m_folderBox->currentText() == fromPath(m_history->at(index).text) ? index : -1;
}

bool MainWindow::folderBoxKey(int key) {
    return trap({.routine = "cboOrdner_KeyDown", .module = kModule}, false, [&] {
        if (key == 13) {
            scanFolderBoxFolder();
            return true;
        }
        if (key == 46) {
            // Only folder entries go; the key edits the text as usual otherwise.
            const QAbstractItemView* list = m_folderBox->view();
            const int selected = list->isVisible() ? list->currentIndex().row() : folderBoxSelection();
            if (selected < 0) return false;
            m_history->select(selected);
            if (!m_history->deleteSelected()) return false;
            refreshFolderBox();
            return true;
        }
        return false;
    });
}
