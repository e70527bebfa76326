#include "app/ui/WindowScan.h"

#include "scan/ScanSession.h"

// Passes the scan's host hooks on to the window.
class WindowScan::Host final : public ScanHost {
public:
    explicit Host(WindowScanHooks& hooks) : m_hooks(hooks) {}

    void setBusy(bool on) override { m_hooks.scanSetBusy(on); }
    void setStatusText(std::string_view text) override { m_hooks.scanStatusText(text); }
    ScanRootEntry folderBoxAddOrSelect(const std::string& folder, int image, int selectedImage) override {
        const ScanFolderChoice c = m_hooks.scanFolderBoxAddOrSelect(folder, image, selectedImage);
        return ScanRootEntry{c.folder, c.image};
    }
    void selectTreeRow(NodeId row) override { m_hooks.scanSelectTreeRow(row); }
    void fillFileList(const std::string& folder) override { m_hooks.scanFillFileList(folder); }
    void fitTreeColumns(bool duringScan) override { m_hooks.scanFitTreeColumns(duringScan); }
    void listsEmptied() override { m_hooks.scanListsEmptied(); }
    void refreshListIcons() override { m_hooks.scanRefreshListIcons(); }
    void showListStatus() override { m_hooks.scanShowListStatus(); }
    void setTopListCaption(const std::string& caption) override { m_hooks.scanTopListCaption(caption); }
    void selectDrive(NodeId row) override { m_hooks.scanSelectDrive(row); }
    std::string typeName(std::string_view name) override { return m_hooks.scanTypeName(name); }

private:
    WindowScanHooks& m_hooks;
};

struct WindowScan::Session {
    ScanSession session;
    Session(ScanResults& results, const ScanOptions& options, ScanHost* host, Pacer* pacer)
        : session(results, options, host, pacer) {}
};

WindowScan::WindowScan(ScanResults& results, const ScanOptions& options, WindowScanHooks& hooks, Pacer& pacer)
    : m_host(std::make_unique<Host>(hooks)),
      m_session(std::make_unique<Session>(results, options, m_host.get(), &pacer)) {}

WindowScan::~WindowScan() = default;

std::deque<std::string>& WindowScan::queue() {
    return m_session->session.queue();
}

void WindowScan::run() {
    if (m_running) return; // a run already works the queue; what was added is scanned there
    m_running = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    m_session->session.Ordnerliste_Abarbeiten();
}
