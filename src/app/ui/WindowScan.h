#pragma once
// The window's scan runs: the scan queue and its worker, with the window's pacer, reporting to the
// window through WindowScanHooks. Kept apart from the window's own file so the window does not see
// the scan engine's host interface.
#include "grid/FolderTree.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>

class Pacer;
struct ScanOptions;
struct ScanResults;

// A folder as the folder box hands it to a scan: the folder to read ("/" at the end) and the
// picture of its new root row.
struct ScanFolderChoice {
    std::string folder;
    int image = 8;
};

// What the window does around a run; the scan's host hooks, one for one.
class WindowScanHooks {
public:
    virtual ~WindowScanHooks() = default;
    virtual void scanSetBusy(bool on) = 0;
    virtual void scanStatusText(std::string_view text) = 0;
    virtual ScanFolderChoice scanFolderBoxAddOrSelect(const std::string& folder, int image,
                                                      int selectedImage) = 0;
    virtual void scanSelectTreeRow(NodeId row) = 0;
    virtual void scanFillFileList(const std::string& folder) = 0;
    virtual void scanFitTreeColumns(bool duringScan) = 0;
    virtual void scanListsEmptied() {}
    virtual void scanRefreshListIcons() {}
    virtual void scanShowListStatus() {}
    virtual void scanTopListCaption(const std::string&) {}
    virtual void scanSelectDrive(NodeId) {}
    virtual std::string scanTypeName(std::string_view) { return {}; }
};

class WindowScan {
public:
    // All references must outlive this object; options are read at every run.
    WindowScan(ScanResults& results, const ScanOptions& options, WindowScanHooks& hooks, Pacer& pacer);
    ~WindowScan();
    WindowScan(const WindowScan&) = delete;
    WindowScan& operator=(const WindowScan&) = delete;

    // The scan queue (Ordnerliste); entries appended during a run are scanned in that run.
    std::deque<std::string>& queue();
    // Works off the queue (Ordnerliste_Abarbeiten). Does nothing while a run is active.
    void run();
    bool running() const { return m_running; }

private:
    class Host;
    std::unique_ptr<Host> m_host;
    struct Session;
    std::unique_ptr<Session> m_session;
    bool m_running = false;
};
