// frmMain's folder box and scan queue: the folders the box offers (drives, saved and added ones),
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

std::deque<std::string>& frmMain::Ordnerliste() {
    return m_scan->queue();
}

void frmMain::Ordnerliste_Abarbeiten() {
    if (m_scan->running()) return; // the running scan works the queue
    if (ActionGate::shut()) {      // a question about an action on the disk is open: the scan waits
        ActionGate::whenOpen(this, [this] {
            if (!Ordnerliste().empty()) Ordnerliste_Abarbeiten();
        });
        return;
    }
    // A stop asked for earlier (a close during the file walk) is not meant for this run.
    StopStatus() = StopNone;
    m_options.TOPmaxcount = optionsFromMarks().TOPmaxcount;
    m_scanOptions = toScanOptions(m_options);
    m_scan->run();
}

void frmMain::StartSearchViaToolbar() {
    trap({.routine = "StartSearchViaToolbar", .module = kModule}, [&] {
        if (m_scan->running()) return;
        StopStatus() = StopNone;
        Ordnerliste().clear();
        const std::string text = m_cboOrdner->currentText().toStdString();
        if (text.empty()) return;
        const int selected = folderBoxSelection();
        if (selected < 0)
            AddNewSearchPath(false, text);
        else
            m_history->select(selected);
        if (m_history->selected() < 0) return;
        Ordnerliste().push_back(m_history->at(m_history->selected()).tag);
        Ordnerliste_Abarbeiten();
    });
}

void frmMain::AddNewSearchPath(bool browse, const std::string& path) {
    trap({.routine = "AddNewSearchPath", .module = kModule}, [&] {
        std::string folder = path;
        if (browse) {
            folder = m_browser ? m_browser(this, "", QDir::homePath().toStdString()) : std::string();
            if (folder.empty()) return; // cancelled
        }
        if (m_history->addSearchPath(folder) >= 0) refreshFolderBox();
    });
}

void frmMain::GetAllDrives() {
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

void frmMain::GetAllSavedComboFolders() {
    trap({.routine = "GetAllSavedComboFolders", .module = kModule}, [&] {
        m_history->load(m_setup.iniFile, m_options.ComboText);
        m_historyLoaded = true;
        refreshFolderBox();
    });
}

bool frmMain::SaveAllComboFolders(const std::string& iniFile) {
    return trap({.routine = "SaveAllComboFolders", .module = kModule}, false,
                [&] { return m_history->save(iniFile); });
}

void frmMain::refreshFolderBox() {
    const QString typed = m_cboOrdner->currentText();
    QSignalBlocker block(m_cboOrdner);
    m_cboOrdner->clear();
    for (const FolderBoxEntry& e : m_history->entries())
        m_cboOrdner->addItem(folderBoxIcon(e.image), fromPath(e.text));
    m_cboOrdner->setCurrentIndex(m_history->selected());
    if (m_history->selected() < 0) m_cboOrdner->setEditText(typed);
}

int frmMain::folderBoxSelection() const {
    // An entry counts as selected while the box shows its text unchanged; anything else was typed.
    const int index = m_cboOrdner->currentIndex();
    if (index < 0 || index >= m_history->size()) return -1;
    return m_cboOrdner->currentText() == fromPath(m_history->at(index).text) ? index : -1;
}

bool frmMain::cboOrdner_KeyDown(int key) {
    return trap({.routine = "cboOrdner_KeyDown", .module = kModule}, false, [&] {
        if (key == 13) {
            StartSearchViaToolbar();
            return true;
        }
        if (key == 46) {
            // Only folder entries go; the key edits the text as usual otherwise.
            const QAbstractItemView* list = m_cboOrdner->view();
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
