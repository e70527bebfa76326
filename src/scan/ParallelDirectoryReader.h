#pragma once
// The reader that reads ahead: worker threads open the folders the walk will enter, list and
// describe their entries (the same steps as the one-thread reader) and hand each folder over as a
// finished listing that no one changes any more. The walk takes the listings in its own depth-first
// order, so it sees exactly what the one-thread reader would show it.
//
// Workers read the folder that comes first in the walk's order among those not yet claimed, so the
// walk seldom waits; a worker that finds subfolders goes on with the first of them itself while the
// look-ahead has room. The workers' lock is held only to claim a folder and to offer the subfolders
// of one just read; a listing is handed over by its state alone, the walk enters a claimed folder
// without the lock, and it sleeps on the one listing it waits for. Only so many folders and entries are read
// before the walk enters them (ReadAheadLimits); the folder the walk waits for is read beyond that, and so
// are folders found late that the walk needs before the farthest one read ahead (up to a few times the
// limits), so what is read ahead is always the walk's next folders and memory stays flat however large the
// tree. Closing a folder drops whatever was read ahead below it, and a worker reading a
// dropped folder gives up at its next entry.
//
// Descriptors: a read folder keeps its own open while children of it are still to be opened, up to
// a limit; beyond that its children are opened by path.
//
// A deep walk holds little per level: once the walk has entered the last folder a folder of few
// entries plans, the folder's listing goes back and only its entries after that one stay, packed,
// until the walk comes back to them (the folder is folded).
//
// A folder of many entries is not described whole: once its names are listed, the walk can go
// through it while workers describe the pieces ahead of it, and a piece's room is reused as soon as
// the walk has passed it, so such a folder costs little memory however large it is.
//
// While the reads wait for the storage (a cache that does not hold the tree yet, a network file
// system), more readers than processors read at once, as many as the storage answers well
// (ReadsInFlight); they end once they find no more work.
//
// When no worker thread can be started, or the system runs short of descriptors or memory while a
// worker reads, the workers stop and the walk reads each folder itself as it enters it (a folder
// that ran short is read once more that way); only an error that stands then reaches the walk.
#include "foundation/files/UniqueFd.h"
#include "scan/DirectoryListing.h"
#include "scan/DirectoryReader.h"
#include "scan/KeptEntry.h"
#include "scan/ReadAheadLimits.h"
#include "scan/ReaderLock.h"
#include "scan/SpareCache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace readahead_detail {
struct Listing;
struct Piece;
struct Position;
struct ReaderWorkers;
} // namespace readahead_detail

class ParallelDirectoryReader final : public DirectoryReader {
public:
    static constexpr unsigned kMaxThreads = 16;

    // threads 0: defaultThreadCount(); more than kMaxThreads: kMaxThreads. The workers start with
    // the first root. Limits of 0 count as 1.
    explicit ParallelDirectoryReader(unsigned threads = 0, const ReadAheadLimits& limits = {});
    // Drops all listings and ends the workers; a worker stuck in a read (a hung mount) is left to
    // end on its own.
    ~ParallelDirectoryReader() override;
    ParallelDirectoryReader(const ParallelDirectoryReader&) = delete;
    ParallelDirectoryReader& operator=(const ParallelDirectoryReader&) = delete;

    // The processors this process may run on, 1 to kMaxThreads.
    static unsigned defaultThreadCount();
    unsigned threadCount() const { return m_threadCount; }

    void planReadAhead(const ReadAheadPlan& plan) override;
    void openRoot(const std::string& path) override;
    void openRootAt(int folderFd, const std::string& path) override;
    void openChild(std::size_t index, const ListedEntry& entry, const std::string& path) override;
    void close() override;
    // Spins some microseconds before it sleeps, also for timeoutMs 0: a listing being read is
    // usually there by then.
    bool waitListing(int timeoutMs) override;

    std::size_t entryCount() const override;
    const ListedEntry* entry(std::size_t index) override;
    std::size_t passPlainFiles(std::size_t index, PlainFiles& sum) override;
    int error() const override;
    HardlinkKey folderKey() override;

    // For tests: from now on reads wait for the storage, and readers read at once; 0: whether they
    // wait is found from the reads again.
    void assumeReadsWait(std::size_t readers);
    std::size_t readersNow() const; // the workers and the readers beyond them that run now
    // For tests. The hook runs on a worker before it opens a folder (full path, "/" at the end) and
    // may block there as a hung mount would; set it before the first root.
    void setReadHook(std::function<void(const std::string&)> hook);
    // Waits until no worker reads and none may start a read now.
    void waitUntilIdle();
    std::size_t foldersRead() const;     // folders listed so far, all roots
    std::size_t listingsAhead() const;   // read (or being read) but not yet entered
    std::size_t openDescriptors() const; // held by listings now
    std::size_t depth() const { return m_stack.size(); }
    std::size_t listingsHeld() const; // the walk's open folders that still hold their listing

private:
    // ReadAheadListing.h and ReaderWorkers.h.
    using Listing = readahead_detail::Listing;
    using Piece = readahead_detail::Piece;
    using Position = readahead_detail::Position;
    using ReaderWorkers = readahead_detail::ReaderWorkers;
    struct Open {
        Listing* listing = nullptr; // nullptr: folded
        bool ready = false;         // its listing is there
        std::uint32_t after = 0;    // the entry after the folder the walk entered last
        // Folded: what is left of the folder once its listing went back. Its entries from `after`
        // on are packed in m_tails from offset tail (a run of plain files as one); those before it
        // are not asked for any more.
        std::uint32_t count = 0;
        std::uint32_t slots = 0; // the folders it had planned (the slot of one entered unplanned)
        int error = 0;
        std::size_t tail = 0;
        std::shared_ptr<Position> place{};
    };

    // Starts the workers, once, and throws nothing: when no thread starts, the walk reads alone.
    void startWorkers();
    // Starts readers beyond the workers while reads wait for the storage, up to the number decided
    // for it.
    void startExtraReaders() const;
    void openRootFrom(const std::string& path, std::shared_ptr<const UniqueFd> folder);
    bool awaitTop(int timeoutMs) const; // timeoutMs < 0: no limit
    // Reads the listing on the walk's thread (it holds the lock, and lets go of it while reading): a
    // folder no worker will take, or one whose read ran short of resources.
    void readHere(WorkersLock& lock, Listing* l) const;
    void shedDescriptors(WorkersLock& lock) const; // lets go of what the walk's listings keep open
    const Listing* ready() const; // the innermost folder once its listing is there; nullptr: none
                                  // or folded
    // Folds the folder above the innermost one when the walk needs no more of its listing than its
    // last few entries.
    void foldAbove();
    // Whether foldAbove may fold that folder now.
    bool foldDue() const;
    // The listing of the folder at index of parent that the walk enters, planned or not.
    Listing* childToEnter(Listing* parent, std::size_t index, const ListedEntry& entry);
    // Claims (with the lock) the planned child at slot that no worker claimed, or makes the
    // unplanned one (planned false), for a worker to read at once.
    Listing* claimForWalk(Listing* parent, std::size_t slot, bool planned, const ListedEntry& entry);
    // The walk opens child: it no longer counts as read ahead (told to the workers in batches).
    void enter(Listing* child);
    // Tells the workers of the folders entered since the last time, and wakes one when that made
    // room enough in the look-ahead.
    void handOverLeftAhead() const;
    // The packed item of a folded folder at entry index (nullptr: none begins there).
    const char* foldedItem(const Open& o, std::size_t index);
    const ListedEntry* foldedEntry(const Open& o, std::size_t index);
    std::size_t passFoldedRun(const Open& o, std::size_t index, PlainFiles& sum);
    // Entry index of l, kept as e beside links, as the walk is handed it: in m_handedOut, with its
    // name from the listing's names.
    const ListedEntry* handOut(const Listing& l, std::size_t index, const KeptEntry& e,
                               const std::vector<KeptLink>& links);
    // The piece of a folder described in pieces that holds entry index, once it is described
    // (by this thread when no worker has taken it).
    const Piece& awaitPiece(Listing* l, std::size_t index) const;

    std::shared_ptr<ReaderWorkers> m_shared;
    unsigned m_threadCount;
    std::vector<std::thread> m_threads;
    mutable std::vector<Open> m_stack;             // the walk's open folders, innermost last
    mutable readahead_detail::SpareCache m_spares; // listings the walk let go, for reuse
    mutable DirentBuffer m_walkBuffer;             // getdents64 space for reads on the walk's thread
    std::vector<char> m_tails;                     // the entries folded folders keep, outermost first
    ListedEntry m_handedOut;                       // the entry last handed out, with its name
    KeptLink m_foldedLink;                         // room to unpack a folded folder link's text and key
    // Entered since the workers were last told: folders, those of them read ahead, their entries.
    mutable struct {
        std::uint32_t folders = 0;
        std::size_t listings = 0;
        std::size_t entries = 0;
    } m_leftAhead;
    mutable bool m_shed = false; // shedDescriptors ran
    bool m_started = false;      // startWorkers ran
};
