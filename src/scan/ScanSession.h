#pragma once
// The scan: a queue of folders, each read as one root of the folder tree by a depth-first walk that
// sums sizes and counts, shades and pictures the rows, and fills the largest-files, hard-link and
// junction lists of the last root. It runs on the caller's thread; the pacer keeps the window
// alive and stopStatus ends it early (rows and partial sums stay).
//
// The walk keeps its own stack, so depth is bounded by memory only. Entries are taken in byte order
// of their names, so results, ties and which link of a file counts are the same on every run.
// Nothing is ever opened but folders, and no link is followed unless enterJunctions is on.
// A session runs one walk at a time: its routines must not be called from its host's hooks.
#include "foundation/desktop/LinkInfo.h"
#include "foundation/formats/SizeTexts.h"
#include "scan/DirectoryReader.h"
#include "scan/Pacer.h"
#include "scan/ScanHost.h"
#include "scan/ScanOptions.h"
#include "scan/ScanResults.h"
#include "scan/ScanTotals.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// What the status says of a stopped walk: its figures are incomplete.
std::string stoppedScanText();

class ScanSession {
public:
    // results, options, host, pacer and reader must outlive the session; options are read live.
    // host nullptr: no window (every hook does nothing). pacer nullptr: no pacing (command line).
    // reader nullptr: a reader of its own that reads ahead on worker threads.
    ScanSession(ScanResults& results, const ScanOptions& options, ScanHost* host = nullptr,
                Pacer* pacer = nullptr, DirectoryReader* reader = nullptr);
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // The scan queue (folder paths). Fill it, then call runQueue; entries appended
    // while it runs are scanned in the same run.
    std::deque<std::string>& queue() { return m_queue; }

    // Scans every queued folder that exists as a new root, then sorts the tree and brings the
    // host up to date. A stop request drops the rest of the queue. stopStatus is 0 afterwards.
    void runQueue();

    // Reads one folder as a root (path with or without "/" at its end). existingRow kNoNode makes a
    // new root row (text: the path without its "/", "/" itself stays), with the picture when it is
    // 0..8; else that row is used as it is. fullScan false sums only the folder's own files and leaves the
    // three lists and the log alone. folderFd (a row read again): the folder, open already, that is read
    // instead of whatever path leads to now. Returns the root row.
    NodeId scanRoot(const std::string& path, int picture, NodeId existingRow, bool fullScan,
                    int folderFd = -1);

    // Walks the folder at path (a "/" at its end or not) below parentRow: a row for every subfolder, its
    // sums and percentages, the own-files row, the lists. totals gets the folder's totals, also
    // after a stop (then what was gathered so far). folderFd >= 0: the folder is that open one,
    // and path is only shown.
    void scanFolders(const std::string& path, NodeId parentRow, ScanTotals& totals, int folderFd = -1);
    // Sums the folder's own files only and adds an own-files row under parentRow when they hold
    // at least one byte. Folders, hard links and the lists are not looked at. folderFd as above.
    void scanOwnFiles(const std::string& path, NodeId parentRow, ScanTotals& totals, int folderFd = -1);

    // Totals of the last full root read.
    const ScanTotals& lastTotals() const { return m_lastTotals; }

    // What the session fills, and its pacer (nullptr: none).
    ScanResults& results() { return m_results; }
    Pacer* pacer() const { return m_pacer; }

private:
    // One folder of the walk's stack: a deep walk holds one a level, so it stays small.
    struct Frame {
        ScanTotals totals; // the folder's totals, its finished subfolders included
        std::int64_t ownSize = 0;
        std::int64_t ownCount = 0;
        std::size_t next = 0;       // next entry to take
        std::size_t pathLength = 0; // length of m_path while this folder is walked ("/" at the end)
        HardlinkKey key;            // the folder's (dev, ino), for the loop guard
        NodeId row = kNoNode;       // the folder's row: the walk's parent row for its entries
        // The subfolder being walked; finished when its frame ends. One of another kind than
        // Folder has its target on m_childTargets.
        NodeId childRow = kNoNode;
        EntryKind childKind = EntryKind::Folder;
    };

    // A file offered to the largest-files list; better = larger, then met earlier.
    struct TopCandidate {
        std::int64_t size = 0;
        std::uint64_t sequence = 0;
        FileRow row;
    };

    ScanHost& host();
    void pace();
    // Whether the walk sorts each row's children once they are final, so that the end of the run
    // sorts only the top levels: without a window, whose view would have to follow every sort.
    bool sortsAsItGoes() const { return m_options.commandLineMode && !m_host; }
    // Waits for the listing of the folder just opened, pacing while it is late. False: a stop was
    // asked for while waiting (the folder is given up).
    bool awaitListing();
    void walk(const std::string& path, NodeId parentRow, ScanTotals& totals, int folderFd);
    void openRoot(const std::string& path, int folderFd);
    // Room for one more frame, made before the reader opens its folder: the walk's frames and the
    // reader's open folders stay as many, also when memory runs out, so a walk cut short closes
    // every folder it opened.
    void roomForFrame();
    Frame& pushFrame(NodeId row);
    void meetFolder(std::size_t index, const ListedEntry& entry);
    void meetFile(const EntryInfo& info);
    // Plain files passed together, as meetFile counts each of them without a window's lists.
    void meetPlainFiles(const PlainFiles& plain);
    void finishFolder(bool complete);
    // fullPath is read only for a kind other than Folder (a link or mount point).
    void folderRowDone(NodeId row, EntryKind kind, const std::string& target, const std::string& fullPath);
    void readTarget(const ListedEntry& entry, const std::string& fullPath);
    bool onCurrentPath(const HardlinkKey& key) const;
    FileRow makeFileRow(const EntryInfo& info, bool withType);
    void offerTop(const EntryInfo& info);
    void finishTopList();
    void startRoot();
    void noteFailure(const std::string& text);

    ScanResults& m_results;
    const ScanOptions& m_options;
    ScanHost* m_host;
    Pacer* m_pacer;
    std::unique_ptr<DirectoryReader> m_ownReader;
    DirectoryReader* m_reader;

    std::deque<std::string> m_queue;
    ScanTotals m_lastTotals;

    // Per root
    std::unordered_set<HardlinkKey> m_seen; // files with several links whose size was counted
    bool m_checkHardlinks = false;
    int m_topWanted = 0;
    std::uint64_t m_topSequence = 0;
    std::vector<TopCandidate> m_top; // heap: the worst candidate first

    // Per walk
    std::vector<Frame> m_frames;             // kept for reuse; the first m_depth are in use
    std::vector<std::string> m_childTargets; // of the links and mount points being walked, outermost first
    std::size_t m_depth = 0;
    std::string m_path;   // folder being walked, "/" at the end
    std::string m_target; // target of the folder link or mount point in hand
    std::string m_scratchPath;
    std::string m_filesText; // text of the own-files rows
    ScanTotals m_walkTotals;
    int m_rootError = 0;            // errno of the root folder of the last walk; 0 when it was read
    InvalidDateNote m_invalidDates; // of the files given rows, logged when the walk ends
};
