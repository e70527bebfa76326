#pragma once
// Loads the file list: every entry of one folder that is not a folder (regular files, links to
// non-folders, FIFOs, sockets, devices), one row each. Nothing is ever opened but the folder: a
// FIFO would block. The walk runs on the caller's thread, paces the window through the pacer and
// ends early when stopStatus asks for it (Escape), keeping the rows read so far.
//
// shownFolder is the folder shown, byte-exact with "/" at the end, "" when none; a request for
// the same folder is skipped, so operations that change a folder's files clear it first.
#include "grid/ListRows.h"
#include "grid/ListTable.h"
#include "scan/Pacer.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the window does around a load. Every hook has a do-nothing default.
class FileListHost {
public:
    virtual ~FileListHost() = default;
    // False while the pane that shows the file list is hidden: requests then only empty the list.
    virtual bool fileListShown() { return true; }
    // Processes pending events once, before a walk starts.
    virtual void pumpEvents() {}
    // Busy state of a load: on = controls disabled (Stop too, Escape ends the walk), hourglass.
    virtual void setBusy(bool) {}
    // Status panel 2.
    virtual void setStatusText(std::string_view) {}
    // The type name of a file for its "type" cell, by its name only; "" when unknown.
    virtual std::string typeName(std::string_view) { return {}; }
    // The walk ended: show the list's status text.
    virtual void showFileStat() {}
    // The rows are loaded and sorted: icons of the rows in view, column widths.
    virtual void listingDone() {}
};

class ScannedRoots;

class FileListLoader {
public:
    enum class Outcome {
        Emptied,   // the pane is hidden: the list was emptied and shownFolder forgotten
        Unchanged, // the folder is shown already
        Listed,    // the folder was walked (completely, or up to a stop)
        Ignored,   // a walk is running: a nested request changes nothing
    };

    // list, host and pacer must outlive the loader. host nullptr: no window; pacer nullptr: no pacing.
    explicit FileListLoader(ListTable<FileRow>& list, FileListHost* host = nullptr, Pacer* pacer = nullptr);

    const std::string& shownFolder() const { return m_folder; }
    // Total size in bytes of the files the last walk listed.
    std::int64_t sizeSum() const { return m_sizeSum; }
    bool walking() const { return m_walking; }

    // Lists the files of `path` unless that folder is shown already; `path` gets "/" appended when
    // it lacks one. busy: enter and leave the host's busy state around the walk (callers that are
    // busy already pass false).
    Outcome load(std::string& path, bool busy);
    // The walk itself: empties the list and fills it with the files of `path` ("/" at the end).
    void walk(const std::string& path);
    // Lists the shown folder again. False when no folder is shown.
    bool reload();

    // Where the scanned roots really are (must outlive the loader): a folder is then listed only
    // when it is reached from its root without a link on the way, as the tree shows it; one that
    // a link replaced lists nothing. nullptr: the folder's path is opened as it is.
    void setScannedRoots(const ScannedRoots* roots) { m_roots = roots; }

    // Forgets the shown folder, so that the next request lists it again.
    void forgetShownFolder() { m_folder.clear(); }
    // A folder was renamed (full paths without "/" at the end): shownFolder follows when it is
    // that folder or lies inside it.
    void folderRenamed(const std::string& oldPath, const std::string& newPath);
    // A folder was removed: when shownFolder is that folder or lies inside it, the list is
    // emptied and shownFolder forgotten.
    void folderGone(const std::string& path);

private:
    ListTable<FileRow>& m_list;
    FileListHost* m_host;
    Pacer* m_pacer;
    const ScannedRoots* m_roots = nullptr;
    std::string m_folder;
    std::int64_t m_sizeSum = 0;
    bool m_walking = false;
};
