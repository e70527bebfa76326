#include "scan/ScanSession.h"

#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/formats/SizeTexts.h"
#include "foundation/settings/Translation.h"
#include "scan/ParallelDirectoryReader.h"
#include "scan/StopStatus.h"
#include "scan/TreeOperations.h"
#include "scan/TreeTotals.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::string_view kModule = "frmMain";

// Images of the folder box used for a queued folder: on the entry, and when it is selected.
constexpr int kFolderBoxImage = 8;
constexpr int kFolderBoxSelectedImage = 10;
// A new root row shows the folder box's image only for these numbers.
constexpr int kLastRootImage = 8;
// A listing later than this (milliseconds) is waited for with pacing: a hung network mount must not
// freeze the window. A shorter wait paces nothing.
constexpr int kQuietWaitMs = 100;
// While a listing is that late, the walk paces after every wait of this many milliseconds.
constexpr int kListingWaitMs = 10;

// Back colour of a folder row at a depth: grey 255 - 6 * level, never below black.
std::int32_t shadeOfLevel(std::uint32_t level) {
    const std::int64_t grey = std::max<std::int64_t>(0, 255 - 6 * static_cast<std::int64_t>(level));
    return static_cast<std::int32_t>((grey << 16) | (grey << 8) | grey);
}

bool betterTop(std::int64_t sizeA, std::uint64_t seqA, std::int64_t sizeB, std::uint64_t seqB) {
    return sizeA > sizeB || (sizeA == sizeB && seqA < seqB);
}

} // namespace

std::string stoppedScanText() {
    return TL(4490, "Einlesen abgebrochen: die Zahlen sind unvollständig.");
}

ScanSession::ScanSession(ScanResults& results, const ScanOptions& options, ScanHost* host, Pacer* pacer,
                         DirectoryReader* reader)
    : m_results(results), m_options(options), m_host(host), m_pacer(pacer), m_reader(reader) {
    if (!m_reader) {
        m_ownReader = std::make_unique<ParallelDirectoryReader>();
        m_reader = m_ownReader.get();
    }
}

ScanSession::~ScanSession() = default;

ScanHost& ScanSession::host() {
    static ScanHost none;
    return m_host ? *m_host : none;
}

void ScanSession::pace() {
    if (m_pacer) m_pacer->pace();
}

bool ScanSession::awaitListing() {
    if (m_reader->waitListing(0)) return true;
    // Only a stop asked for while waiting gives the folder up. One asked for earlier (never from
    // the window, whose events run only while pacing) ends the walk at the folder's first entry, as
    // with a reader that reads on this thread.
    const bool stoppedBefore = stopRequested();
    if (m_reader->waitListing(kQuietWaitMs)) return true;
    while (!m_reader->waitListing(kListingWaitMs)) {
        pace();
        if (!stoppedBefore && stopRequested()) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Queue

void ScanSession::runQueue() {
    NodeId lastRoot = kNoNode;
    std::string lastFolder;
    bool stopped = false;
    RunNotes notes;
    const ScanOutcome& outcome = m_results.outcome;
    const auto unreadableSoFar = [&] {
        return outcome.unreadableFolders + static_cast<std::int64_t>(outcome.unreadableRoots.size());
    };
    const std::int64_t unreadableBefore = unreadableSoFar();
    trap({.routine = "Ordnerliste_Abarbeiten", .module = kModule}, [&] {
        host().setBusy(true);
        while (!m_queue.empty()) {
            const std::string queued = m_queue.front();
            if (!folderExists(queued)) { // said, and the queue goes on
                notes.missingFolders.push_back(withTrailingSlash(stripTrailingSlash(queued)));
                logActivity(TL(5221, "Ordner nicht gefunden: %1", {notes.missingFolders.back()}));
                m_queue.pop_front();
                continue;
            }
            ScanRootEntry entry =
                host().folderBoxAddOrSelect(queued, kFolderBoxImage, kFolderBoxSelectedImage);
            lastFolder = entry.folder;
            NodeId root = scanRoot(entry.folder, entry.image, kNoNode, true);
            if (root != kNoNode) {
                lastRoot = root;
                updateChildPercents(m_results.tree, root);
            }
            if ((stopped = stopRequested())) break;
            m_queue.pop_front(); // the host may have appended entries meanwhile: they stay queued
        }
    });
    // The rest always runs, also after a stop or a failure: the window must leave the busy state.
    trap({.routine = "Ordnerliste_Abarbeiten", .module = kModule}, [&] {
        m_queue.clear();
        if (!m_options.commandLineMode && !lastFolder.empty()) host().fillFileList(lastFolder);
        sortTreeLevels(m_results.tree, m_results.levelSorts, m_pacer, sortsAsItGoes());
        host().fitTreeColumns(false);
        if (lastRoot != kNoNode) host().selectTreeRow(lastRoot);
        stopStatus() = StopNone;
        host().setBusy(false);
        host().refreshListIcons();
        host().showListStatus();
        host().setStatusText(stopped ? stoppedScanText() : TL(3525, "OK."));
        notes.unreadableFolders = unreadableSoFar() - unreadableBefore;
        host().setRunNotes(notes);
    });
    stopStatus() = StopNone;
}

// ---------------------------------------------------------------------------------------------
// One root

void ScanSession::noteFailure(const std::string& text) {
    if (m_results.outcome.failure.empty()) m_results.outcome.failure = text;
}

void ScanSession::startRoot() {
    m_topWanted = m_options.topCount;
    m_topSequence = 0;
    m_top.clear();
    m_results.topList.clear();
    m_results.junctionList.clear();
    m_results.hardlinkList.clear();
    host().listsEmptied();
}

NodeId ScanSession::scanRoot(const std::string& path, int picture, NodeId existingRow, bool fullScan,
                             int folderFd) {
    NodeId root = kNoNode;
    trapWith(
        {.routine = "QuelleEinlesen", .module = kModule},
        [&] {
            return std::vector<TextValue>{path, picture, fullScan};
        },
        [&] {
            // The folder as the tree and the walk know it; with its "/" where it is shown or logged.
            const std::string folder = stripTrailingSlash(path);
            const std::string shown = withTrailingSlash(folder);
            FolderTree& tree = m_results.tree;
            if (existingRow == kNoNode || !tree.isValid(existingRow)) {
                root = tree.addRoot(folder);
                if (const ScannedRoot* where = m_results.roots.add(folder))
                    tree.setIdentity(root, where->identity);
                if (picture >= 0 && picture <= kLastRootImage)
                    tree.setPicture(root, static_cast<std::int16_t>(picture));
                tree.setExpanded(root, true);
                tree.setPercent(root, 100);
            } else {
                root = existingRow;
            }
            // Reading only a folder's own files (after a file was deleted) keeps the lists of the
            // last full scan.
            if (fullScan) startRoot();
            host().setFiguresIncomplete(false);
            host().selectTreeRow(root);
            m_seen.clear();
            m_checkHardlinks = m_options.addHardlinksOnlyOnce || m_options.createListHardlink;

            ScanTotals totals;
            if (!fullScan) {
                scanOwnFiles(folder, root, totals, folderFd);
            } else {
                logActivity(std::string(40, '-'));
                logActivity(TL(3777, "Einlesen: %1", {shown}));
                scanFolders(folder, root, totals, folderFd);
                m_lastTotals = totals;
                ScanOutcome& outcome = m_results.outcome;
                if (m_rootError != 0) {
                    outcome.unreadableRoots.push_back(folder + ": " + systemErrorText(false, m_rootError));
                    outcome.unreadableFolders += std::max<std::int64_t>(0, totals.errors - 1);
                } else {
                    outcome.unreadableFolders += totals.errors;
                }
                if (totals.sizeSaturated) {
                    outcome.sizeSaturated = true;
                    logActivity(TL(
                        3791, "Die Summe der Größen übersteigt den größten Wert; gezeigt wird dieser Wert."));
                }

                if (!m_options.commandLineMode) {
                    finishTopList();
                    host().setTopListCaption(
                        TL(3723, "%1 größten Dateien von '%2'", {m_results.topList.size(), shown}));
                    m_results.junctionList.sort();
                    m_results.hardlinkList.sort();
                    host().refreshListIcons();
                }

                setRowSizeAndFiles(tree, root, totals.size, totals.files);
                tree.setFolders(root, totals.folders);

                if (totals.errors > 0) logActivity(TL(3773, "Zugriffsfehler: %1", {totals.errors}));
                logActivity(TL(3774, "Ordneranzahl: %1", {formatSize(SizeBytes, totals.folders, false)}));
                logActivity(TL(3775, "Dateianzahl: %1", {formatSize(SizeBytes, totals.files, false)}));
                logActivity(
                    TL(3776, "Dateigröße: %1 (%2)",
                       {formatSize(SizeAuto, totals.size, true), formatSize(SizeBytes, totals.size, true)}));
                if (stopRequested()) logActivity(TL(3778, "Der Vorgang wurde vom Anwender abgebrochen!"));
            }
            m_seen.clear();
            if (stopRequested()) host().setFiguresIncomplete(true);
            host().selectDrive(root);
        });
    return root;
}

// ---------------------------------------------------------------------------------------------
// Largest files

void ScanSession::offerTop(const EntryInfo& info) {
    if (m_topWanted <= 0) return;
    const std::uint64_t sequence = m_topSequence++;
    const auto worseFirst = [](const TopCandidate& a, const TopCandidate& b) {
        return betterTop(a.size, a.sequence, b.size, b.sequence);
    };
    if (m_top.size() < static_cast<std::size_t>(m_topWanted)) {
        m_top.push_back({info.size, sequence, makeFileRow(info, false)});
        std::push_heap(m_top.begin(), m_top.end(), worseFirst);
        return;
    }
    // A file as large as the smallest kept one was met later: it does not get in.
    if (info.size <= m_top.front().size) return;
    std::pop_heap(m_top.begin(), m_top.end(), worseFirst);
    m_top.back() = {info.size, sequence, makeFileRow(info, false)};
    std::push_heap(m_top.begin(), m_top.end(), worseFirst);
}

void ScanSession::finishTopList() {
    std::sort(m_top.begin(), m_top.end(), [](const TopCandidate& a, const TopCandidate& b) {
        return betterTop(a.size, a.sequence, b.size, b.sequence);
    });
    std::vector<FileRow> rows;
    rows.reserve(m_top.size());
    for (TopCandidate& c : m_top) {
        c.row.type = host().typeName(c.row.name);
        rows.push_back(std::move(c.row));
    }
    m_top.clear();
    m_results.topList.clear();
    m_results.topList.addAll(std::move(rows));
}

FileRow ScanSession::makeFileRow(const EntryInfo& info, bool withType) {
    FileRow row = fileRowFrom(info);
    row.path = m_path;
    if (withType) row.type = host().typeName(row.name);
    m_invalidDates.note(info, m_path);
    return row;
}

// ---------------------------------------------------------------------------------------------
// Folder walk

void ScanSession::scanFolders(const std::string& path, NodeId parentRow, ScanTotals& totals, int folderFd) {
    totals = {};
    m_rootError = 0;
    trapWith(
        {.routine = "Report_ScanFolders", .module = kModule}, [&] { return std::vector<TextValue>{path}; },
        [&] {
            try {
                walk(path, parentRow, totals, folderFd);
            } catch (const std::exception& e) {
                noteFailure("the scan of " + path + " failed: " + e.what());
                throw;
            } catch (...) {
                noteFailure("the scan of " + path + " failed");
                throw;
            }
        });
    // After a failure the reader may still hold open folders of this walk.
    while (m_depth > 0) {
        m_reader->close();
        --m_depth;
    }
    m_childTargets.clear();
    m_invalidDates.log();
}

void ScanSession::roomForFrame() {
    if (m_depth == m_frames.size()) m_frames.emplace_back();
}

ScanSession::Frame& ScanSession::pushFrame(NodeId row) {
    Frame& f = m_frames[m_depth++];
    f.row = row;
    f.totals = {};
    f.ownSize = 0;
    f.ownCount = 0;
    f.next = 0;
    f.pathLength = m_path.size();
    f.key = {};
    f.childRow = kNoNode;
    f.childKind = EntryKind::Folder;
    return f;
}

void ScanSession::openRoot(const std::string& path, int folderFd) {
    if (folderFd >= 0)
        m_reader->openRootAt(folderFd, path);
    else
        m_reader->openRoot(path);
}

void ScanSession::walk(const std::string& path, NodeId parentRow, ScanTotals& totals, int folderFd) {
    m_filesText = TL(3514, "Dateien");
    m_path = path;
    addTrailingSlash(m_path);
    m_walkTotals = {};
    m_reader->planReadAhead(
        {.folders = true, .links = m_options.enterJunctions, .plainFiles = m_options.commandLineMode});
    roomForFrame();
    openRoot(m_path, folderFd);
    pushFrame(parentRow);
    host().setStatusText(m_path);
    if (!awaitListing())
        finishFolder(false);
    else if (m_options.enterJunctions)
        m_frames[0].key = m_reader->folderKey();

    while (m_depth > 0) {
        Frame& f = m_frames[m_depth - 1];
        if (f.next >= m_reader->entryCount()) {
            finishFolder(true);
            continue;
        }
        pace();
        if (stopRequested()) {
            finishFolder(false);
            continue;
        }
        if (m_options.commandLineMode) { // plain files count only by their sizes: run by run
            PlainFiles plain;
            f.next = m_reader->passPlainFiles(f.next, plain);
            if (plain.count > 0) meetPlainFiles(plain);
            if (f.next >= m_reader->entryCount()) continue;
        }
        const std::size_t index = f.next++;
        const ListedEntry* entry = m_reader->entry(index);
        if (!entry) continue; // vanished since the listing, or the folder's error tells
        if (entry->info.kind == EntryKind::File)
            meetFile(entry->info);
        else
            meetFolder(index, *entry);
    }
    totals = m_walkTotals;
}

void ScanSession::meetFile(const EntryInfo& info) {
    Frame& f = m_frames[m_depth - 1];
    const std::int64_t size = entrySize(info);
    ++f.ownCount;
    ++f.totals.files;
    const std::uint32_t links = m_checkHardlinks && info.nlink > 1 ? info.nlink : 0;
    if (!m_options.addHardlinksOnlyOnce || links < 1 || m_seen.insert(hardlinkKey(info)).second) {
        f.ownSize = addSizes(f.ownSize, size, f.totals.sizeSaturated);
        f.totals.size = addSizes(f.totals.size, size, f.totals.sizeSaturated);
    }
    if (m_options.commandLineMode) return;
    if (m_options.createListTop) offerTop(info);
    if (m_options.createListHardlink && links > 0) {
        FileRow row = makeFileRow(info, true);
        row.links = links;
        row.id = hardlinkIdentity(info.ino);
        m_results.hardlinkList.add(std::move(row));
    }
}

void ScanSession::meetPlainFiles(const PlainFiles& plain) {
    Frame& f = m_frames[m_depth - 1];
    f.ownCount += plain.count;
    f.totals.files += plain.count;
    f.ownSize = addSizes(f.ownSize, plain.size, f.totals.sizeSaturated);
    f.totals.size = addSizes(f.totals.size, plain.size, f.totals.sizeSaturated);
    f.totals.sizeSaturated = f.totals.sizeSaturated || plain.saturated;
}

void ScanSession::readTarget(const ListedEntry& entry, const std::string& fullPath) {
    if (entry.info.kind == EntryKind::MountPoint) {
        std::string error;
        m_target = folderLinkTarget(fullPath, EntryKind::MountPoint, error);
    } else {
        m_target = entry.target;
    }
}

bool ScanSession::onCurrentPath(const HardlinkKey& key) const {
    for (std::size_t i = 0; i < m_depth; ++i)
        if (m_frames[i].key == key) return true;
    return false;
}

void ScanSession::meetFolder(std::size_t index, const ListedEntry& entry) {
    FolderTree& tree = m_results.tree;
    const EntryKind kind = entry.info.kind;
    const bool reparse = kind != EntryKind::Folder;
    // The full path (no "/" at the end) is needed for links only: a chain of folders thousands
    // deep would otherwise copy its whole path at each level.
    if (reparse) m_scratchPath.assign(m_path).append(entry.info.name);

    if (reparse && m_options.leaveOutJunctions && !m_options.enterJunctions) {
        // Left out of the tree, but still listed as a junction.
        if (m_options.createListJunction) {
            readTarget(entry, m_scratchPath);
            folderRowDone(kNoNode, kind, m_target, m_scratchPath);
        }
        return;
    }

    Frame& f = m_frames[m_depth - 1];
    ++f.totals.folders;
    const NodeId row = tree.addChild(f.row, entry.info.name);
    // Actions on the row check it.
    tree.setIdentity(row, {entry.info.dev, entry.info.ino, timeStamp(entry.info.birthTime)});
    if (m_options.folderColorFade) tree.setShade(row, shadeOfLevel(tree.node(row).level));

    bool enter = true;
    m_target.clear();
    if (reparse) {
        tree.setPicture(row, kind == EntryKind::MountPoint ? PictureMountPoint : PictureFolderLink);
        readTarget(entry, m_scratchPath);
        tree.setTooltip(row, " " + m_target + " ");
        enter = m_options.enterJunctions;
    } else {
        tree.setPicture(row, PictureFolder);
    }
    // A folder already on the path (a link to an ancestor, a bind mount of one) is listed only.
    if (enter && m_options.enterJunctions && onCurrentPath(entry.folderKey)) enter = false;

    if (!enter) { // listed with zero cells
        folderRowDone(row, kind, m_target, m_scratchPath);
        return;
    }

    f.childRow = row;
    f.childKind = kind;
    if (reparse) m_childTargets.push_back(m_target);
    const HardlinkKey key = entry.folderKey; // entry is the reader's and changes with the next call
    m_path.append(entry.info.name).push_back('/');
    roomForFrame(); // f may move
    m_reader->openChild(index, entry, m_path);
    Frame& child = pushFrame(row);
    child.key = key;
    host().setStatusText(m_path);
    if (!awaitListing()) finishFolder(false); // stopped while the folder was being read
}

void ScanSession::finishFolder(bool complete) {
    FolderTree& tree = m_results.tree;
    Frame& f = m_frames[m_depth - 1];
    if (complete) {
        // A folder that vanished after its parent was listed is no error: it is simply empty.
        // The root itself must be there, though.
        const int error = m_reader->error();
        if (error != 0 && (error != ENOENT || m_depth == 1)) {
            const std::string text = systemErrorText(true, error);
            tree.setPicture(f.row, PictureUnreadable);
            tree.setTooltip(f.row, text);
            logActivity("ERROR: " + text + " (" + m_path + ")");
            ++f.totals.errors;
            if (m_depth == 1) m_rootError = error;
            if (isResourceError(error))
                noteFailure("cannot read " + m_path + ": " + systemErrorText(false, error));
        }
        // The folder's own files get a row of their own only beside subfolder rows.
        if (f.ownCount > 0 && !tree.children(f.row).empty()) {
            const NodeId files = tree.addChild(f.row, m_filesText, FolderRowKind::OwnFiles);
            setRowSizeAndFiles(tree, files, f.ownSize, f.ownCount);
            tree.setPicture(files, PictureOwnFiles);
        }
    }
    m_reader->close();
    const ScanTotals child = f.totals;
    --m_depth;
    if (m_depth == 0) {
        m_walkTotals = child;
        return;
    }

    Frame& parent = m_frames[m_depth - 1];
    const NodeId row = parent.childRow;
    setRowSizeAndFiles(tree, row, child.size, child.files);
    updateChildPercents(tree, row);
    tree.setFolders(row, child.folders);
    // The row's children are final: sorted now, while the walk mostly waits for the reader.
    if (sortsAsItGoes()) tree.sortChildrenOf(row, m_results.levelSorts);
    parent.totals += child;
    if (parent.childKind != EntryKind::Folder) { // the child's full path, no "/" at the end
        m_scratchPath.assign(m_path, 0, m_path.size() - 1);
        folderRowDone(row, parent.childKind, m_childTargets.back(), m_scratchPath);
        m_childTargets.pop_back();
    } else {
        folderRowDone(row, EntryKind::Folder, {}, {});
    }
    m_path.resize(parent.pathLength);
    parent.childRow = kNoNode;
}

void ScanSession::folderRowDone(NodeId row, EntryKind kind, const std::string& target,
                                const std::string& fullPath) {
    if (row != kNoNode && m_results.tree.node(row).level == 1) host().fitTreeColumns(true);
    if (kind != EntryKind::Folder && m_options.createListJunction) {
        JunctionRow junction;
        junction.path = fullPath;
        junction.target = target;
        junction.type = kind == EntryKind::MountPoint ? 1 : 0;
        junction.picture = junction.type == 0 ? PictureFolderLink : PictureNone;
        m_results.junctionList.add(std::move(junction));
    }
}

// ---------------------------------------------------------------------------------------------
// Own files only

void ScanSession::scanOwnFiles(const std::string& path, NodeId parentRow, ScanTotals& totals, int folderFd) {
    totals = {};
    bool open = false;
    trapWith(
        {.routine = "Report_ScanFilesOnly", .module = kModule}, [&] { return std::vector<TextValue>{path}; },
        [&] {
            std::string folder = path;
            addTrailingSlash(folder);
            host().setStatusText(folder);
            m_reader->planReadAhead({.folders = false, .links = false});
            openRoot(folder, folderFd);
            open = true;
            if (!awaitListing()) return;
            std::int64_t ownSize = 0, ownCount = 0;
            const std::size_t count = m_reader->entryCount();
            for (std::size_t i = 0; i < count; ++i) {
                pace();
                if (stopRequested()) return; // the totals so far, no own-files row
                const ListedEntry* entry = m_reader->entry(i);
                if (!entry || (entry->info.attributes & AttrDirectory)) continue;
                const std::int64_t size = entrySize(entry->info);
                ownSize += size;
                ++ownCount;
                totals.size += size;
                ++totals.files;
            }
            m_reader->close();
            open = false;
            if (ownSize > 0 && ownCount > 0) {
                FolderTree& tree = m_results.tree;
                const NodeId files = tree.addChild(parentRow, TL(3514, "Dateien"), FolderRowKind::OwnFiles);
                setRowSizeAndFiles(tree, files, ownSize, ownCount);
                tree.setPicture(files, PictureOwnFiles);
            }
        });
    if (open) m_reader->close();
}
