#pragma once
// The main bar's folder box: the folders it offers (the drives, the saved folders and those added
// or scanned, kept by FolderHistory), its keys (Enter scans the folder it shows, Delete takes a
// saved folder out) and the main bar's Start and Add on it. Its scans go through the window's
// scan queue.
#include "app/FolderHistory.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QWidget;
class WindowScan;
struct DriveInfo;

class FolderBox final : public QObject {
    Q_OBJECT
public:
    // The folder chooser of Add ("Neu"); tests replace it.
    using Browser =
        std::function<std::string(QWidget* owner, const std::string& title, const std::string& startFolder)>;

    // Makes the box (cboOrdner), which the main bar takes over when it is built. scans must
    // outlive this object.
    FolderBox(WindowScan& scans, QObject* parent);

    QComboBox* comboBox() const { return m_box; }
    // While the window is busy the box keeps its focus but takes no typing, and Enter starts
    // nothing (the run under way goes on).
    void setBusy(bool busy);
    const FolderHistory& history() const { return m_history; }
    void setBrowser(Browser browser) { m_browser = std::move(browser); }

    // Start: scans the folder the box shows: its entry, or a folder typed into it (added first).
    void scanShownFolder();
    // Add: a folder chosen with the browser (browse), or the path given, joins the entries.
    void addFolder(bool browse, const std::string& path);
    // At the first activation: the drives, shown as "mount point [label]", then the saved folders;
    // comboText picks the entry shown (the options' ComboText).
    void addDrives(const std::vector<DriveInfo>& drives, const std::string& comboText);
    void load(const std::string& iniFile, const std::string& comboText);
    // Whether the saved folders were read; only then does the close write them (save).
    bool loaded() const { return m_loaded; }
    bool save(const std::string& iniFile);
    // A folder a scan takes from the queue: its entry, added when the box has none; -1 when the
    // folder is none the box keeps.
    int addQueuedFolder(const std::string& folder);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The box shows the history's entries again; typed text stays while no entry is selected.
    void refresh();
    // The entry the box shows unchanged; -1 when its text was typed.
    int selection() const;
    // Enter or Return scans; Delete takes the selected folder entry out. True when the key was used.
    bool onKey(int key);

    QComboBox* m_box = nullptr; // the main bar's once the bar is built
    WindowScan& m_scans;
    FolderHistory m_history;
    Browser m_browser;
    bool m_loaded = false;
};
