#pragma once
// Hosts the file list: the rows of the folder picked in the tree, loaded into its GridView, with
// the list's size unit, status text (panel 2), column widths and file icons. Icons are asked only
// for the rows the view shows, by file name.
//
// While a folder is walked the controller watches for the Escape key (application-wide), which
// ends the walk; the rows read so far stay. The busy state itself is the window's: busyChanged.
#include "grid/ListRows.h"
#include "grid/ListTable.h"
#include "grid/ui/GridView.h"
#include "grid/ui/ListTableModel.h"
#include "lists/FileListLoader.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

class Pacer;
class SystemImageList;

class FileListController final : public QObject, private FileListHost {
    Q_OBJECT
public:
    // view: the file list's grid (gets its model here); columns: the list's schema (the set-up's,
    // before any unit is applied); images: type names and icons (nullptr: neither); pacer: the
    // window's, pumping events during a walk (nullptr: none). All must outlive the controller.
    FileListController(GridView& view, ColumnSchema columns, SystemImageList* images, Pacer* pacer,
                       QObject* parent = nullptr);
    ~FileListController() override;

    ListTable<FileRow>& list() { return m_list; }
    FileListLoader& loader() { return m_loader; }
    ListTableModel<FileRow>& model() { return *m_model; }
    GridView& view() { return m_view; }
    const std::string& FileListFolder() const { return m_loader.FileListFolder(); }

    // The pane that shows the list is visible and the file list is the current list (FilelistVisible).
    // Hiding it empties the list and forgets the folder, so that showing it again lists the folder.
    void setPaneShown(bool shown);
    bool paneShown() const { return m_paneShown; }
    int unit() const { return m_unit; }
    // Empties the list and forgets its folder, so that the next listing of any folder is made.
    void clear();
    bool iconsShown() const { return m_showIcons; }

public slots:
    // Lists the folder's files unless it is shown already; returns the path as the list leaves it
    // ("/" appended while the pane is shown). busy: enter the busy state around the walk.
    std::string List_Files_ScanFolder(std::string path, bool busy);
    // Lists the shown folder again and refreshes the preview.
    void List_Files_Refresh();
    // The unit (0 Bytes .. 3 GB) and decimals of the size column; then the status text.
    void List_Files_Set_SizeFormat(int unit, bool decimals);
    // The icon option (ShowIcons) and what to do with it: on, the rows in view get their icons as
    // they are drawn; off, the icons shown stay unless clear is true.
    void List_Files_SetFileIcons(bool showIcons, bool clear);
    // The row count, the total and the selection's size in panel 2.
    void List_Files_ShowFileStat();
    void List_Files_Resize_Columns(bool suspendRedraw);
    // The tree renamed or removed a folder (full paths, no "/" at the end).
    void folderRenamed(const std::string& oldPath, const std::string& newPath);
    void folderGone(const std::string& path);

signals:
    // Text for status panel 2.
    void statusTextChanged(const QString& text);
    // Busy state of a walk: on = controls disabled with the Stop command kept disabled.
    void busyChanged(bool busy);
    // Refresh the preview (force: reload even the same file): after a refresh, a cursor key or a
    // click in the list.
    void previewWanted(bool force);

private:
    // FileListHost
    bool fileListShown() override { return m_paneShown; }
    void pumpEvents() override;
    void setBusy(bool on) override;
    void setStatusText(std::string_view text) override;
    std::string typeName(std::string_view fileName) override;
    void showFileStat() override { List_Files_ShowFileStat(); }
    void listingDone() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyIconProvider();

    GridView& m_view;
    QPointer<GridView> m_viewGuard;
    SystemImageList* m_images;
    ListTable<FileRow> m_list;
    FileListLoader m_loader;
    std::unique_ptr<ListTableModel<FileRow>> m_model;
    bool m_paneShown = true;
    bool m_showIcons = false;
    int m_unit = 2;
    bool m_decimals = true;
};
