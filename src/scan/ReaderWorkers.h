#pragma once
// The parallel reader's workers and what they share with the walk: the frontier of folders whose
// subfolders are still to be read (in the walk's order), the limits of reading ahead, the spare
// listings, and the steps a worker takes to read a folder or describe a piece of one and hand it
// over. One is shared by the reader and all its worker threads; only ParallelDirectoryReader uses
// it. Each step stands in a unit of its own:
//
//   ReaderClaims.cpp     claiming: which folder is read next, in the walk's order, within the limits
//   ReaderReads.cpp      reading: opening and listing a folder, planning its subfolders
//   ReaderDescribes.cpp  describing: the entries of a folder, whole or in pieces
//   ReaderHandOver.cpp   handing over: a read folder to the walk and its subfolders to the frontier
//   ReaderSpares.cpp     giving back: listings and descriptors no one needs any more
//   ReaderWorkers.cpp    the loop of a worker thread
//
// What only a holder of the lock may touch is Locked (ReaderLock.h), and the routines that touch it
// take the WorkersLock. The lock is held only to claim the next folder and to put a read folder into
// the frontier (and on the rare ways: pieces, a folder the walk waits for, a shortage). A listing is
// handed over by its state bits alone (release and acquire), and the walk sleeps on the listing it
// waits for.
//
// No exception leaves a worker: where one runs short of memory it hands over what it holds as the
// walk can take it (a folder to read once more, a piece to describe, children to claim) and the
// workers take no folder any more, as when a read runs short. Letting a listing go never
// allocates, so dropping what was read ahead and ending the reader work when memory is gone.
#include "scan/DirectoryListing.h"
#include "scan/DirectoryReader.h"
#include "scan/ReadAheadLimits.h"
#include "scan/ReadAheadListing.h"
#include "scan/ReaderLock.h"
#include "scan/SpareCache.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace readahead_detail {

// Sleeping on and waking a 32-bit word (futex), with a time limit in milliseconds (< 0: none).
// Returns false when the time ran out.
bool sleepOn(const std::atomic<std::uint32_t>& word, std::uint32_t seen, int timeoutMs);
void wakeOne(std::atomic<std::uint32_t>& word);
void wakeAll(std::atomic<std::uint32_t>& word);

struct ReaderWorkers {
    // getdents64 space of a reader beyond the workers (a worker has DirentBuffer::kThreadSize).
    static constexpr std::size_t kExtraDirentBufferSize = 16 * 1024;
    // Listings a thread takes from the shared spares at once (SpareCache). A reader beyond the
    // workers waits on the storage most of its time, so it keeps next to none.
    static constexpr std::size_t kSpareBatch = 8;
    static constexpr std::size_t kExtraSpareBatch = 1;
    // The walk is close behind the workers while at most this many folders are read ahead of it.
    // A folder taken then is only listed: the walk, which would otherwise wait, describes its
    // entries, and the worker goes on to the next folder. On a chain of folders, where each folder
    // waits for the one above it, that halves the work of the one thread that can read; and there
    // the walk spins for the next listing rather than sleep.
    static constexpr std::size_t kWalkCloseBehind = 2;

    SpinningMutex mutex;

    // --- Threads: sleeping, waking, ending -------------------------------------------------------
    // Workers without work sleep on workSignal, which every waker moves on.
    std::atomic<std::uint32_t> workSignal{0};
    std::atomic<unsigned> idleWorkers{0};
    // A worker was woken and has not yet looked for work: no other is woken meanwhile. Cleared by
    // every worker that becomes idle or wakes up.
    std::atomic<bool> waking{false};
    std::atomic<bool> shutdown{false};
    Locked<unsigned> liveWorkers;
    std::condition_variable_any endCv; // a worker ended (waited on with the lock)
    // The walk sleeps on walkSignal while it waits for walkAwaits (a listing, or a piece of it);
    // whoever finishes that moves the signal on.
    std::atomic<std::uint32_t> walkSignal{0};
    std::atomic<const Listing*> walkAwaits{nullptr};
    // Readers beyond the workers park on parkSignal while reads do not wait; it moves on when
    // they wait again and at shutdown.
    std::atomic<std::uint32_t> parkSignal{0};
    std::function<void(const std::string&)> readHook; // set before the first root

    // --- Claiming (ReaderClaims.cpp) ------------------------------------------------------------
    ReadAheadLimits limits;
    std::size_t wakeRoom = 1; // room in the look-ahead, in folders, before sleeping workers are woken
    // Room in the look-ahead, in folders, for a worker to claim the first subfolder of the folder it
    // read without the lock (a worker each, and one more).
    std::atomic<std::size_t> claimAloneRoom{2};
    Locked<ReadAheadPlan> plan;
    // The folders with children to claim, the one whose next child comes first in the walk's order
    // last (FrontierOrder).
    Locked<std::vector<Listing*>> frontier;
    std::atomic<bool> frontierWork{false}; // frontier or wanted not empty, looked at without the lock
    // The walk waits for it and no thread took it yet: read first, beyond the limits.
    Locked<Listing*> wanted{nullptr};
    std::atomic<std::size_t> listingsAhead{0}; // claimed by workers, not entered
    std::atomic<std::size_t> entriesAhead{0};  // entries of those read, not entered
    // The farthest in the walk's order of those claimed ahead of the walk: a copy of its place, as
    // it may be long gone; once the walk has passed it nothing comes before it.
    struct Horizon {
        std::shared_ptr<Position> place;
        HeadSlots head{};
        std::uint64_t serial = 0;
        Rank rank() const { return {place.get(), &head, serial}; }
    };
    Locked<Horizon> horizon;
    std::atomic<std::uint64_t> serials{0};
    Locked<std::uint32_t> roots{0};
    // Workers take no folder any more: the walk reads each one itself, when it enters it. Set when
    // no worker could be started, or when the system ran short while a worker read (ranShort).
    Locked<bool> serialOnly{false};
    std::atomic<bool> keepNoDescriptors{false}; // set with serialOnly: no listing keeps its own open

    bool withinLimits() const {
        return listingsAhead.load(std::memory_order_seq_cst) < limits.listings &&
               entriesAhead.load(std::memory_order_seq_cst) < limits.entries;
    }
    // Whether a worker may claim the next child of the frontier's first folder. The limits hold the
    // look-ahead; but when a slow read held back a folder's subfolders while the other workers read
    // past it, those subfolders are found only after the look-ahead filled with folders the walk
    // needs later. They are needed sooner, so they may be read beyond the limits (to a bound), or
    // else the walk would wait for each of them in turn. While reads wait for the storage, the
    // readers beyond the workers keep that bound filled, so the limits and the bound stay as they
    // are then. Measured from a cold cache: with twice the limit of folders while reads waited (and
    // the bound with it) a tree of 400,000 files held up to 3,700 folders ahead and was read no
    // faster in most runs; without reading beyond the limits a system folder took 2.5 times as long.
    bool mayReadAhead(const WorkersLock& lock) const;
    // Whether a worker may take something now.
    bool hasWork(WorkersLock& lock);
    void noteFrontierWork(const WorkersLock& lock) {
        frontierWork.store(!frontier(lock).empty() || wanted(lock) != nullptr, std::memory_order_seq_cst);
    }
    // Puts l into the frontier.
    void enterFrontier(WorkersLock& lock, Listing* l);
    // Takes l out of the frontier, if it is there. True when the frontier held one of l's descriptor
    // users, which the caller then lets go (unuseFd).
    bool leaveFrontier(WorkersLock& lock, Listing* l);
    void setHorizon(WorkersLock& lock, const Listing& l);
    // Makes fresh the child in this slot of parent and claims it, by the one thread that may claim
    // parent's children now (the lock's holder, or the thread that read parent before it is handed
    // over): the slots before it are passed. ahead: claimed by a worker, so it counts as read ahead.
    // What the walk sees of it and its order needs is set here, and it holds parent (pin), before the
    // walk can see it; describeClaim sets the rest. fresh is taken (nullptr after it) unless memory
    // ran out, which throws before anything changed.
    Listing* claimChild(Listing*& fresh, Listing* parent, std::size_t slot, bool ahead);
    // Sets what a claimed child takes from its entry in the parent: its kind, its key, the plan. The
    // thread that claimed it does so once it holds the parent (pin), before anyone else looks at
    // them (a worker after the lock). In a folder described in pieces the entry may not be described
    // yet: the listing told it is a folder, which is all a plan without links needs.
    void describeClaim(Listing* c);
    // Makes fresh a folder the walk enters that no plan holds: the entry in this slot of the folder
    // at up, read from openFrom's descriptor when it has one (nullptr: by path). fresh is taken as by
    // claimChild.
    Listing* makeUnplanned(WorkersLock& lock, Listing*& fresh, Listing* openFrom,
                           const std::shared_ptr<Position>& up, std::size_t slot, const ListedEntry& entry,
                           const ReadAheadPlan& plan);
    // Holds the folder l is opened from, and its descriptor if it keeps one, until l is read: taken
    // when l is claimed, so that the folder does not let go of its descriptor before l is opened.
    void pin(Listing* l);
    // The calling thread, the one that claimed l or holds the lock, takes l to read it and holds the
    // folder it is opened from. Returns that folder's descriptor, or -1 (l is then opened by path).
    int take(Listing* l);
    // A worker takes the folder the walk waits for, else claims the next child in the walk's order
    // (made from fresh, which it then takes) while the limits allow (claimed then true: describeClaim
    // follows after the lock), and takes it: dirfd gets what take gives. nullptr when there is
    // nothing to do now, or when memory ran out for the claim (ranShort).
    Listing* pick(WorkersLock& lock, Listing*& fresh, int& dirfd, bool& claimed);
    // The position of a folder in this slot of the folder at up.
    static std::shared_ptr<Position> below(const std::shared_ptr<Position>& up, std::size_t slot,
                                           std::string_view name, const HardlinkKey& key);
    // The place of the child in this slot of parent.
    static std::shared_ptr<Position> placeOfChild(const Listing& parent, std::size_t slot);
    // Makes the places of l's children ahead, on the thread that read it.
    static void makeChildPlaces(Listing& l);

    // --- Reading (ReaderReads.cpp) --------------------------------------------------------------
    std::atomic<std::size_t> openFds{0}; // descriptors kept in listings
    std::atomic<std::size_t> foldersRead{0};
    // Reads that wait for the storage (a cache that does not hold the tree, a network file system):
    // then readersWhenWaiting read at once, more than the workers, to keep the storage busy. The
    // read of a root sets readersWhenWaiting from the storage the root lies on, and readsAlwaysWait
    // for a network file system. Else every fourth read of a thread counts (noteRead): one that was
    // slow and read from a device meanwhile raises waitScore much, one that did not lowers it a
    // little, so that a few folders missing from a warm cache do not count, and readsWait holds
    // from a score of kScoreWaiting until it is down to 0 again. While it holds the walk starts the
    // readers beyond the workers (extraReaders). They end when they find no work; while reads do
    // not wait they park, and end only when reads have not waited again for kExtraReaderPark. A
    // tree that is partly in the cache goes from waiting to not waiting and back many times:
    // starting the readers anew each time had the walk start a thousand threads in one scan of a
    // tree of 400,000 files of which every other top folder was cached, and take longer than for a
    // tree not cached at all.
    std::atomic<std::size_t> readersWhenWaiting{0};
    std::atomic<bool> readsAlwaysWait{false};
    std::atomic<int> waitScore{0};
    std::atomic<bool> readsWait{false};
    static constexpr int kScoreOfAWait = 8;
    static constexpr int kScoreWaiting = 16;
    static constexpr int kMostScore = 64;
    static constexpr auto kExtraReaderPark = std::chrono::seconds(1);
    std::atomic<unsigned> extraReaders{0}; // started beyond the workers and not ended
    std::atomic<std::size_t> workers{1};   // the workers that always run
    Locked<std::size_t> forcedReaders{0};  // tests: the readers when reads wait, and they always do
    // Whether more than the workers read at once while reads wait.
    bool moreReadersHelp() const {
        return readersWhenWaiting.load(std::memory_order_relaxed) > workers.load(std::memory_order_relaxed);
    }
    // Reads the folder; runs without the lock. dirfd: the descriptor of l->openFrom, or -1 to open
    // it by path. Returns the folder's descriptor when children will be opened from it, else -1.
    int read(Listing& l, int dirfd, const DirentBuffer& buffer);
    // read, then the room for the children, with running out of memory turned into a resource
    // failure of the folder.
    int readGuarded(Listing& l, int dirfd, const DirentBuffer& buffer);
    // Whether the folder's entries are described in pieces: many entries (or few that the walk
    // describes, in one piece), a listing that went well, and a kind known from the listing for
    // each, so the folders to enter can be planned without describing them (links are entered only
    // when described, so a plan with links reads whole).
    bool mayDescribeInPieces(const Listing& l, std::size_t n) const;
    // Prepares the listing for description in pieces; the folder's descriptor stays open for the
    // pieces (publish keeps it). The folders to enter are planned from the kinds the listing gave:
    // one that turns out to be a mount point is passed by, as is one that vanished.
    int readInPieces(Listing& l, std::size_t n, int& fd);
    // The blocks the calling thread read from devices so far.
    static long blocksReadHere();
    // A worker's read ended: slow, it waited for the storage when the thread read from a device
    // since it last looked (blocksSeen, which it updates); blocks read count only what went to a
    // device, so a read slowed by a busy processor is no wait.
    void noteRead(bool slow, long& blocksSeen);
    // Reads wait from now on: readers beyond the workers that parked go on.
    void noteReadsWait();
    // For a reader beyond the workers while reads do not wait: parks until they wait again (true)
    // or kExtraReaderPark passed or the reader shuts down (false: the reader ends).
    bool parkUntilReadsWait();
    // A new root: whether its reads wait is found anew.
    void startRoot();
    // Decides how many read when reads wait, from the storage the root open as fd lies on.
    void decideReaders(int fd);

    // --- Describing (ReaderDescribes.cpp) -------------------------------------------------------
    Locked<std::vector<Listing*>> pieced; // folders described in pieces with pieces left
    std::atomic<bool> pieceWork{false};   // pieced not empty, looked at without the lock
    // Describes entry i of l in full into scratch, then keeps it in out, a folder link's text and
    // key in links. Throws when memory runs out for them.
    static bool describeListed(int fd, const Listing& l, std::size_t i, KeptEntry& out,
                               std::vector<KeptLink>& links, ListedEntry& scratch, int& err);
    static void resetPieces(Listing& l); // a listing no other thread sees
    // Whether a piece of l may be described now: one is left and its room is free.
    static bool pieceToDescribe(WorkersLock& lock, Listing* l);
    // A folder described in pieces with a piece to describe now; drops those that are finished.
    Listing* piecedWithWork(WorkersLock& lock);
    // A piece to describe, unless the walk waits for a folder to be read. nullptr: none now.
    Listing* pickPiece(WorkersLock& lock);
    // Describes piece p of l into its room from the folder's descriptor fd; runs without the lock.
    // Returns the first failure other than a vanished entry, 0 when none.
    static int describePiece(Listing& l, std::size_t p, int fd);
    // Describes piece p of l (taken under the lock) on this thread, letting go of the lock meanwhile,
    // and hands it over under the lock again. A worker (onWalk false) that runs short of memory leaves
    // the piece to the walk (ranShort); on the walk the failure stands as the folder's error.
    void describeHere(WorkersLock& lock, Listing* l, std::size_t p, bool onWalk);
    // Hands a described piece over.
    void pieceDescribed(WorkersLock& lock, Listing* l, std::size_t p, int error);
    // The pieces no longer need l's descriptor.
    void releasePiecesFd(Listing* l);

    // --- Handing over (ReaderHandOver.cpp) ------------------------------------------------------
    // Hands the listing over, without the lock: from here on the walk may take it. fd is what read
    // gave. Before that, while the look-ahead has room, the thread claims its first subfolder from
    // fresh: next, to read next (with nextDirfd as take gave it); else next is nullptr. True when the
    // lock has more to do with it (publishLocked, then unuseFd when it says so and letGo); else the
    // reading thread's references are let go here. Allocates nothing but for that claim, whose
    // failure leaves the child to be claimed later.
    bool publish(SpareCache& cache, Listing* l, int fd, Listing*& fresh, Listing*& next, int& nextDirfd);
    // What needs the lock: the frontier, the pieces, and the horizon for the child the thread
    // claimed alone (nullptr: none). True when the reading thread's use of l's descriptor is to be
    // let go (it was not handed to the frontier). When memory runs out for the frontier or the
    // pieces, the walk claims l's children and describes its pieces itself (ranShort).
    bool publishLocked(WorkersLock& lock, Listing* l, const Listing* claimedAlone);
    // The system ran short on a thread: the workers take no folder from here on, no listing keeps
    // its descriptor, and the walk, which may wait for a folder no worker takes now, is woken.
    void ranShort(WorkersLock& lock);
    // Wakes a sleeping worker, if there is one and none was woken that has not yet run.
    void wakeWorker();
    // Wakes the walk when it waits for l; when it waits at all.
    void wakeWalkFor(const Listing* l);
    void wakeWalk();

    // --- Giving back (ReaderSpares.cpp) ---------------------------------------------------------
    std::mutex spareMutex;       // the shared spares
    std::vector<Listing*> spare; // room for all it may hold is made at once
    std::size_t spareEntries = 0;
    // Let go under the lock, chained by retiredNext: given back by the thread after it.
    Locked<Listing*> retired{nullptr};
    void retire(WorkersLock& lock, Listing* l) { l->retiredNext = std::exchange(retired(lock), l); }
    // Takes the chain of retired listings, to give back after the lock.
    Listing* takeRetired(WorkersLock& lock) { return std::exchange(retired(lock), nullptr); }

    ReaderWorkers();
    ~ReaderWorkers();
    // Makes room in a thread's cache for all it may hold, so that taking listings back never
    // allocates.
    static void prepareCache(SpareCache& cache, std::size_t batch);
    // A listing to make: from the thread's cache, which is refilled from the shared spares. Throws
    // when memory ran out.
    Listing* acquire(SpareCache& cache);
    // Takes back a listing no one needs any more, into the thread's cache.
    void recycle(SpareCache& cache, Listing* l);
    // Takes back a chain of retired listings.
    void recycleChain(SpareCache& cache, Listing* chain);
    // Gives the cache back to the shared spares, but for keep listings.
    void returnSpares(SpareCache& cache, std::size_t keep);
    // Drops one reference; the last one gives the listing back.
    void letGo(SpareCache& cache, Listing* l) {
        if (l->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) recycle(cache, l);
    }
    // Drops one reference under the lock; the last one retires the listing.
    void letGoLocked(WorkersLock& lock, Listing* l) {
        if (l->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) retire(lock, l);
    }
    // One user less of l's descriptor; the last one closes it.
    void unuseFd(Listing* l);
    // A user more of l's descriptor, unless no one holds it any more: returns it, or -1.
    static int useFd(Listing* l);
    // Lets go of the folder l was opened from.
    void unpin(SpareCache& cache, Listing* l);
    // The walk is done with l: it and everything read ahead below it go (on the walk's thread).
    void drop(SpareCache& cache, Listing* top);

    // --- The loop (ReaderWorkers.cpp) -----------------------------------------------------------
    // The loop of one worker thread. s outlives the reader when a worker stuck in a read (a hung
    // mount) is left to end on its own. An extra reader (beyond the workers, while reads wait) ends
    // when it found no work for a while.
    static void work(std::shared_ptr<ReaderWorkers> s, bool extra);
};

} // namespace readahead_detail
