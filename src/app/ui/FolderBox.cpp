/*
 * Wraps the main bar's editable folder combo box around a FolderHistory, which owns the entries
 * and the selection while the box only mirrors them. Every change to the history is followed by
 * refresh, which rebuilds the box's items. Key presses reach eventFilter from the box, its line
 * edit and its list. Enter leads to scanShownFolder, which puts the selected entry's tag into the
 * WindowScan's queue and starts it.
 */
#include "app/ui/FolderBox.h"

#include "app/ui/FolderBoxIcons.h"
#include "app/ui/FolderBrowser.h"
#include "app/ui/WindowScan.h"
#include "foundation/desktop/Drives.h"
#include "foundation/errors/Trap.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ComboBoxNames.h"
#include "scan/StopStatus.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr std::string_view kModule = "frmMain";
constexpr int kFolderBoxWidth = 300; // pixels in the main bar

QString fromPath(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace

FolderBox::FolderBox(WindowScan& scans, QObject* parent)
    : QObject(parent), m_scans(scans), m_browser(&chooseFolder) {
    nameComboBoxesByTheirLabels(); // before the box exists: it is named as such, not by its folder
    m_box = new QComboBox;
    m_box->setObjectName(QStringLiteral("cboOrdner"));
    m_box->setEditable(true);
    // With NoInsert the box never adds typed text itself; its items come only from the history
    // through refresh.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->setMinimumWidth(kFolderBoxWidth);
    m_box->setMaxVisibleItems(20);
    m_box->setAccessibleName(QString::fromStdString(TL(4423, "Ordner zum Einlesen")));
    m_box->lineEdit()->setAccessibleName(m_box->accessibleName());
    // Completion must never change the letter case of what is typed: names differ by case.
    if (QCompleter* completer = m_box->completer()) completer->setCaseSensitivity(Qt::CaseSensitive);
    // All three are watched so that a key press is seen whichever of them receives it.
    m_box->installEventFilter(this);
    m_box->lineEdit()->installEventFilter(this);
    m_box->view()->installEventFilter(this);
    // A pick from the list moves the history's selection with it, so selection() and Delete agree
    // on the entry.
    connect(m_box, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_history.select(index); });
}

void FolderBox::setBusy(bool busy) {
    m_box->lineEdit()->setReadOnly(busy);
}

void FolderBox::scanShownFolder() {
    trap({.routine = "StartSearchViaToolbar", .module = kModule}, [&] {
        if (m_scans.running()) return;
        // The stop state is reset and the queue emptied before the text is checked, so an empty
        // box still clears a queue left behind.
        stopStatus() = StopNone;
        m_scans.queue().clear();
        const std::string text = m_box->currentText().toStdString();
        if (text.empty()) return;
        const int selected = selection();
        // Typed text goes through addFolder. The scan then takes whatever entry the history has
        // selected, and queues nothing when none is.
        if (selected < 0)
            addFolder(false, text);
        else
            m_history.select(selected);
        if (m_history.selected() < 0) return;
        m_scans.queue().push_back(m_history.at(m_history.selected()).tag);
        m_scans.scanQueue();
    });
}

void FolderBox::addFolder(bool browse, const std::string& path) {
    trap({.routine = "AddNewSearchPath", .module = kModule}, [&] {
        std::string folder = path;
        if (browse) {
            folder =
                m_browser ? m_browser(m_box->window(), "", QDir::homePath().toStdString()) : std::string();
            if (folder.empty()) return; // cancelled
        }
        // A negative index from the history leaves the box as it is.
        if (m_history.addSearchPath(folder) >= 0) refresh();
    });
}

void FolderBox::addDrives(const std::vector<DriveInfo>& drives, const std::string& comboText) {
    trap({.routine = "GetAllDrives", .module = kModule}, [&] {
        // E.g. mount point "/media/usb" with label "DATA" becomes "/media/usb [DATA]"; with no
        // label it stays "/media/usb". The box is rebuilt once, after all drives and the start
        // entry are set.
        for (const DriveInfo& d : drives)
            m_history.addDrive(d.mountPoint,
                               d.label.empty() ? d.mountPoint : d.mountPoint + " [" + d.label + "]",
                               d.driveType);
        m_history.selectStartEntry(comboText);
        refresh();
    });
}

void FolderBox::load(const std::string& iniFile, const std::string& comboText) {
    trap({.routine = "GetAllSavedComboFolders", .module = kModule}, [&] {
        m_history.load(iniFile, comboText);
        m_loaded = true;
        refresh();
    });
}

bool FolderBox::save(const std::string& iniFile) {
    return trap({.routine = "SaveAllComboFolders", .module = kModule}, false,
                [&] { return m_history.save(iniFile); });
}

int FolderBox::addQueuedFolder(const std::string& folder) {
    const int index = m_history.addQueuedFolder(folder);
    refresh();
    return index;
}

void FolderBox::refresh() {
    // clear() empties the edit text too, so the typed text is kept here and put back when no entry
    // is selected. The blocker keeps the rebuild from emitting the box's signals.
    const QString typed = m_box->currentText();
    QSignalBlocker block(m_box);
    m_box->clear();
    for (const FolderBoxEntry& e : m_history.entries())
        m_box->addItem(folderBoxIcon(e.image), fromPath(e.text));
    m_box->setCurrentIndex(m_history.selected());
    if (m_history.selected() < 0) m_box->setEditText(typed);
}

int FolderBox::selection() const {
    // An entry counts as selected while the box shows its text unchanged; anything else was typed.
    const int index = m_box->currentIndex();
    if (index < 0 || index >= m_history.size()) return -1;
    // E.g. index 2 holds "/data" but the box reads "/data/x": the edited text counts as typed, so
    // -1.
    return m_box->currentText() == fromPath(m_history.at(index).text) ? index : -1;
}

bool FolderBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    // Enter in the list that drops down picks an entry. Enter held down starts one scan: its
    // repeats start nothing.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != m_box->view())
        return press->isAutoRepeat() || onKey(key);
    if (key == Qt::Key_Delete) return onKey(key);
    return QObject::eventFilter(watched, event);
}

bool FolderBox::onKey(int key) {
    return trap({.routine = "cboOrdner_KeyDown", .module = kModule}, false, [&] {
        if (key != Qt::Key_Delete) {
            scanShownFolder();
            return true;
        }
        // Only folder entries go; the key edits the text as usual otherwise.
        const QAbstractItemView* list = m_box->view();
        // While the list is dropped down, the row under its cursor is meant; otherwise the entry
        // shown unchanged is meant.
        const int selected = list->isVisible() ? list->currentIndex().row() : selection();
        // False hands the key back, so Delete removes characters from typed text.
        if (selected < 0) return false;
        m_history.select(selected);
        if (!m_history.deleteSelected()) return false;
        refresh();
        return true;
    });
}
