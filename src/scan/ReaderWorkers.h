#pragma once
// The parallel reader's workers and what they share with the walk: the queue of folders to read in
// the walk's order, the limits of reading ahead, the spare listings, and the steps a worker takes
// to read a folder or describe a piece of one and hand it over. One is shared by the reader and all
// its worker threads; only ParallelDirectoryReader uses it.
#include "scan/DirectoryReader.h"
#include "scan/ReadAheadLimits.h"
#include "scan/ReadAheadListing.h"
#include "scan/SpinningMutex.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace readahead_detail {

struct ReaderWorkers {
    static constexpr std::size_t kDirentBufferSize = 64 * 1024; // getdents64 space of one reading thread

    SpinningMutex mutex;
    std::condition_variable_any workCv; // workers: a folder may be read, or the end
    std::condition_variable_any walkCv; // the walk: the listing it waits for is there
    std::condition_variable_any idleCv; // workers went idle or ended
    bool shutdown = false;
    unsigned liveWorkers = 0;
    unsigned idleWorkers = 0;
    const Listing* walkAwaits = nullptr; // the walk sleeps until this listing is there
    bool wakeWorkerDue = false;          // decided under the lock, sent by unlock
    bool wakeWalkDue = false;
    unsigned idleWatchers = 0; // callers of waitUntilIdle

    ReadAheadLimits limits;
    std::size_t wakeRoom = 1; // room in the look-ahead, in folders, before sleeping workers are woken
    ReadAheadPlan plan;
    std::function<void(const std::string&)> readHook;
    std::pmr::unsynchronized_pool_resource pendingNodes; // no allocation per queued folder
    PendingSet pending{&pendingNodes};                   // every Queued listing
    Listing* wanted = nullptr;           // the walk waits for it: read first, beyond the limits
    std::size_t listingsAhead = 0;       // Reading or Done, not entered
    std::size_t entriesAhead = 0;        // entries of Done listings not entered
    const Listing* horizon = nullptr;    // the farthest in the walk's order of those read ahead;
                                         // nullptr once the walk got to it or passed it
    std::atomic<std::size_t> openFds{0}; // descriptors kept in listings
    std::uint64_t serials = 0;
    // Workers take no folder any more: the walk reads each one itself, when it enters it. Set when
    // no worker could be started, or when the system ran short while a worker read.
    bool serialOnly = false;
    std::atomic<bool> keepNoDescriptors{false}; // set with serialOnly: no listing keeps its own open
    std::uint32_t roots = 0;
    std::size_t foldersRead = 0;

    std::vector<Listing*> spare;
    // The places of listings let go, freed by a worker outside the lock: the walk, which lets go
    // of most listings, is what every thread waits for.
    std::vector<std::shared_ptr<Position>> unusedPlaces;
    std::size_t spareEntries = 0;
    std::vector<Listing*> dropScratch;
    std::vector<Listing*> pieced; // folders described in pieces that still have pieces to describe

    ~ReaderWorkers();

    Listing* acquire();

    void release(Listing* l);

    // Wakes a sleeping worker when there is work for it: at once for the folder the walk waits
    // for, otherwise only while the look-ahead (or the catch-up beyond it) has room for a few
    // folders more, so that the walk does not pay for a wake-up with every folder it takes. Sent
    // by unlock.
    void wakeWorker();

    // Releases the lock, then sends the wake-ups decided under it: a thread woken earlier would run
    // straight into the held lock.
    void unlock(std::unique_lock<SpinningMutex>& lock);
    // unlock for the walk, which all the others wait for: a worker that is awake wakes another as
    // it takes its next folder, so the walk wakes one only when fewer than two are awake, or for
    // the folder it waits for itself.
    void unlockForWalk(std::unique_lock<SpinningMutex>& lock);

    static void resetPieces(Listing& l);

    // Whether a piece of l may be described now: one is left and its room is free.
    static bool pieceToDescribe(const Listing* l);

    // A folder described in pieces with a piece to describe now; drops those that are finished.
    Listing* piecedWithWork();

    bool withinLimits() const { return listingsAhead < limits.listings && entriesAhead < limits.entries; }

    // Whether a worker may read the first queued folder ahead of the walk. The limits hold the
    // look-ahead; but when a slow read held back a folder's subfolders while the other workers read
    // past it, those subfolders are found only after the look-ahead filled with folders the walk
    // needs later. They are needed sooner, so they may be read beyond the limits (to a bound), or
    // else the walk would wait for each of them in turn.
    bool mayReadAhead() const;

    // Whether a worker may take a folder now.
    bool hasWork();

    void queue(Listing* l) { l->queuedAt = pending.insert(l).first; }

    // The position of a folder in this slot of the folder at up.
    static std::shared_ptr<Position> below(const std::shared_ptr<Position>& up, std::size_t slot,
                                           std::string_view name, const HardlinkKey& key);

    // The place of the child in this slot of parent.
    static std::shared_ptr<Position> placeOfChild(const Listing& parent, std::size_t slot);
    // Makes the places of l's children ahead, on the worker that read it.
    static void makeChildPlaces(Listing& l);

    // Makes the child in this slot of parent and queues it. In a folder described in pieces the
    // entry may not be described yet: the listing told it is a folder, which is all a plan without
    // links needs.
    Listing* makeChild(Listing* parent, std::size_t slot);

    // Makes and queues a folder the walk enters that no plan holds: the entry in this slot of the
    // folder at up, read from openFrom's descriptor when it has one (nullptr: by path).
    Listing* makeUnplanned(Listing* openFrom, const std::shared_ptr<Position>& up, std::size_t slot,
                           const ListedEntry& entry, const ReadAheadPlan& plan);

    // Children are made one after the other as workers take them, so only the last one made can
    // still be queued; this makes the next one when none of them is.
    void continueChildren(Listing* parent);

    bool childrenToOpen(const Listing* l) const;

    // Closes the descriptor l keeps open (l->fd >= 0).
    void closeKept(Listing* l);

    // Holds the descriptor of the folder l is opened from open while l is read. Returns it, or -1
    // when that folder keeps none (l is then opened by path).
    int pin(Listing* l);

    // Closes the descriptor once no child will be opened from it, and frees a dropped listing once
    // no worker needs it.
    void settle(Listing* l);

    // The walk is done with l: it and everything read ahead below it go.
    void drop(Listing* top);

    // A piece to describe, unless the walk waits for a folder to be read. nullptr: none now.
    Listing* pickPiece();

    // A worker takes the folder the walk waits for, else the first one in the walk's order while
    // the limits allow. nullptr when there is nothing to do now.
    Listing* pick();

    // Reads the folder; runs on a worker without the lock. dirfd: the descriptor of l->openFrom, or
    // -1 to open it by path. Returns the folder's descriptor when children will be opened from it
    // (publish keeps it in the listing), else -1.
    int read(Listing& l, int dirfd, std::vector<char>& buffer);

    // Whether the folder's entries are described in pieces: many entries (or few that the walk
    // describes, in one piece), a listing that went well,
    // and a kind known from the listing for each, so the folders to enter can be planned without
    // describing them (links are entered only when described, so a plan with links reads whole).
    bool mayDescribeInPieces(const Listing& l, std::size_t n) const;

    // Prepares the listing for description in pieces; the folder's descriptor stays open for the
    // pieces (publish keeps it). The folders to enter are planned from the kinds the listing gave:
    // one that turns out to be a mount point is passed by, as is one that vanished.
    int readInPieces(Listing& l, std::size_t n, int& fd);

    // Describes piece p of l (taken under the lock) into its room; runs without the lock.
    // Returns the first failure other than a vanished entry, 0 when none.
    static int describePiece(Listing& l, std::size_t p);

    // Describes piece p of l on this thread, taken and handed over under the lock.
    void describeHere(std::unique_lock<SpinningMutex>& lock, Listing* l, std::size_t p);

    // Hands a described piece over (under the lock).
    void pieceDescribed(Listing* l, std::size_t p, int error);

    // read, with running out of memory turned into a resource failure of the folder.
    int readGuarded(Listing& l, int dirfd, std::vector<char>& buffer);

    // The worker hands the listing over (under the lock); fd is what read gave.
    void publish(Listing* l, int fd);

    // The loop of one worker thread. s outlives the reader when a worker stuck in a read (a hung
    // mount) is left to end on its own.
    static void work(std::shared_ptr<ReaderWorkers> s);
};

} // namespace readahead_detail
