#pragma once
// Hosts the file list: the rows of the folder picked in the tree, loaded into its GridView, with
// the list's size unit, status text (panel 2), column widths and file icons, and its bar
// (fileListBar). Icons are asked only for the rows the view shows, by file name.
//
// While a folder is walked the controller watches for the Escape key (application-wide), which
// ends the walk; the rows read so far stay. The busy state itself is the window's (setWindowBusy),
// with Stop disabled.
#include "lists/FileListLoader.h"
#include "lists/ui/FileRowListController.h"

#include <QString>
#include <string>

class Pacer;

class FileListController final : public FileRowListController, private FileListHost {
    Q_OBJECT
public:
    // view: the file list's grid (gets its model here); columns: the list's schema (the set-up's,
    // before any unit is applied); images: type names and icons (nullptr: neither); pacer: the
    // window's, pumping events during a walk (nullptr: none). All must outlive the controller.
    FileListController(GridView& view, ColumnSchema columns, SystemImageList* images, Pacer* pacer,
                       QObject* parent = nullptr);
    ~FileListController() override;

    FileListLoader& loader() { return m_loader; }
    const std::string& shownFolder() const { return m_loader.shownFolder(); }
    std::string listFolder() const override { return m_loader.shownFolder(); }
    // The listed folder is reached from its scanned root as well.
    void setScannedRoots(const ScannedRoots* roots) override {
        FileRowListController::setScannedRoots(roots);
        m_loader.setScannedRoots(roots);
    }

    // The pane that shows the list is visible and the file list is the current list (FilelistVisible).
    // Hiding it empties the list and forgets the folder, so that showing it again lists the folder.
    void setPaneShown(bool shown);
    bool paneShown() const { return m_paneShown; }
    // Empties the list and forgets its folder, so that the next listing of any folder is made.
    void clear();

public slots:
    // Lists the folder's files unless it is shown already; returns the path as the list leaves it
    // ("/" appended while the pane is shown). busy: enter the busy state around the walk.
    std::string showFolder(std::string path, bool busy);
    // Lists the shown folder again and refreshes the preview.
    void refresh();
    // The row count, the total and the selection's size in panel 2 (also the loader's "show the
    // list's status").
    void showFileStat() override;
    // The tree renamed or removed a folder (full paths, no "/" at the end).
    void folderRenamed(const std::string& oldPath, const std::string& newPath);
    void folderGone(const std::string& path);

signals:
    // Files of the listed folder ("/" at the end) were deleted: the tree reads the folder's own
    // files again and the list shows them anew.
    void folderFilesDeleted(const std::string& folder);

protected:
    void runBarCommand(const BarCommand& command, CommandControl& control) override;
    void cursorKey() override;
    void otherKey(int key, Qt::KeyboardModifiers modifiers) override;
    void afterSearchHit() override { emit previewWanted(false); }
    void afterDeletion(const std::string& folder) override;

private:
    // FileListHost
    bool fileListShown() override { return m_paneShown; }
    void pumpEvents() override;
    void setBusy(bool on) override;
    void setStatusText(std::string_view text) override;
    std::string typeName(std::string_view fileName) override;
    void listingDone() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    FileListLoader m_loader;
    bool m_paneShown = true;
};
