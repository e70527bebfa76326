#pragma once
// The parallel reader's workers and what they share with the walk: the frontier of folders whose
// subfolders are still to be read (in the walk's order), the limits of reading ahead, the spare
// listings, and the steps a worker takes to read a folder or describe a piece of one and hand it
// over. One is shared by the reader and all its worker threads; only ParallelDirectoryReader uses
// it.
//
// The lock is held only to claim the next folder and to put a read folder into the frontier (and
// on the rare ways: pieces, a folder the walk waits for, a shortage). A listing is handed over by
// its state bits alone (release and acquire), and the walk sleeps on the listing it waits for.
//
// No exception leaves a worker: where one runs short of memory it hands over what it holds as the
// walk can take it (a folder to read once more, a piece to describe, children to claim) and the
// workers take no folder any more, as when a read runs short. Letting a listing go never
// allocates, so dropping what was read ahead and ending the reader work when memory is gone.
#include "scan/DirectoryReader.h"
#include "scan/ReadAheadLimits.h"
#include "scan/ReadAheadListing.h"
#include "scan/SpinningMutex.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace readahead_detail {

// Sleeping on and waking a 32-bit word (futex), with a time limit in milliseconds (< 0: none).
void sleepOn(const std::atomic<std::uint32_t>& word, std::uint32_t seen, int timeoutMs);
void wakeOne(std::atomic<std::uint32_t>& word);
void wakeAll(std::atomic<std::uint32_t>& word);

struct ReaderWorkers {
    static constexpr std::size_t kDirentBufferSize = 64 * 1024; // getdents64 space of one reading thread

    SpinningMutex mutex;

    // Workers without work sleep on workSignal, which every waker moves on.
    std::atomic<std::uint32_t> workSignal{0};
    std::atomic<unsigned> idleWorkers{0};
    // A worker was woken and has not yet looked for work: no other is woken meanwhile. Cleared by
    // every worker that becomes idle or wakes up.
    std::atomic<bool> waking{false};
    std::atomic<bool> shutdown{false};
    unsigned liveWorkers = 0;          // under the lock
    std::condition_variable_any endCv; // a worker ended (with the lock)
    // The walk sleeps on walkSignal while it waits for walkAwaits (a listing, or a piece of it);
    // whoever finishes that moves the signal on.
    std::atomic<std::uint32_t> walkSignal{0};
    std::atomic<const Listing*> walkAwaits{nullptr};

    ReadAheadLimits limits;
    std::size_t wakeRoom = 1; // room in the look-ahead, in folders, before sleeping workers are woken
    // Room in the look-ahead, in folders, for a worker to claim the first subfolder of the folder it
    // read without the lock (a worker each, and one more).
    std::size_t claimAloneRoom = 2;
    ReadAheadPlan plan; // under the lock
    std::function<void(const std::string&)> readHook;
    // Under the lock: the folders with children to claim, the one whose next child comes first in
    // the walk's order last (FrontierOrder).
    std::vector<Listing*> frontier;
    std::atomic<bool> frontierWork{false}; // frontier or wanted not empty, looked at without the lock
    Listing* wanted = nullptr; // the walk waits for it and no thread took it yet: read first, beyond
                               // the limits (under the lock)
    std::atomic<std::size_t> listingsAhead{0}; // claimed by workers, not entered
    std::atomic<std::size_t> entriesAhead{0};  // entries of those read, not entered
    // The farthest in the walk's order of those claimed ahead of the walk (under the lock): a copy of
    // its place, as it may be long gone; once the walk has passed it nothing comes before it.
    struct Horizon {
        std::shared_ptr<Position> place;
        HeadSlots head{};
        std::uint64_t serial = 0;
        Rank rank() const { return {place.get(), &head, serial}; }
    } horizon;
    std::atomic<std::size_t> openFds{0}; // descriptors kept in listings
    std::atomic<std::uint64_t> serials{0};
    // Workers take no folder any more: the walk reads each one itself, when it enters it. Set when
    // no worker could be started, or when the system ran short while a worker read (under the lock;
    // ranShort).
    bool serialOnly = false;
    std::atomic<bool> keepNoDescriptors{false}; // set with serialOnly: no listing keeps its own open
    std::uint32_t roots = 0;
    std::atomic<std::size_t> foldersRead{0};
    std::vector<Listing*> pieced;       // under the lock: folders described in pieces with pieces left
    std::atomic<bool> pieceWork{false}; // pieced not empty, looked at without the lock
    // Let go under the lock, chained by retiredNext: given back by the thread after it.
    Listing* retired = nullptr;
    void retire(Listing* l) { l->retiredNext = std::exchange(retired, l); }

    std::mutex spareMutex;       // the shared spares
    std::vector<Listing*> spare; // room for all it may hold is made at once
    std::size_t spareEntries = 0;

    ReaderWorkers();
    ~ReaderWorkers();

    // Makes room in a thread's cache for all it may hold, so that taking listings back never
    // allocates.
    static void prepareCache(SpareCache& cache);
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
    // One user less of l's descriptor; the last one closes it.
    void unuseFd(Listing* l);
    // A user more of l's descriptor, unless no one holds it any more: returns it, or -1.
    static int useFd(Listing* l);

    // The system ran short on a thread (under the lock): the workers take no folder from here on,
    // no listing keeps its descriptor, and the walk, which may wait for a folder no worker takes
    // now, is woken.
    void ranShort();

    // Wakes a sleeping worker, if there is one and none was woken that has not yet run.
    void wakeWorker();
    // Wakes the walk when it waits for l; when it waits at all.
    void wakeWalkFor(const Listing* l);
    void wakeWalk();

    static void resetPieces(Listing& l);

    // Whether a piece of l may be described now: one is left and its room is free.
    static bool pieceToDescribe(const Listing* l);

    // A folder described in pieces with a piece to describe now; drops those that are finished.
    // Under the lock.
    Listing* piecedWithWork();

    bool withinLimits() const {
        return listingsAhead.load(std::memory_order_seq_cst) < limits.listings &&
               entriesAhead.load(std::memory_order_seq_cst) < limits.entries;
    }

    // Whether a worker may claim the next child of the frontier's first folder (under the lock). The
    // limits hold the look-ahead; but when a slow read held back a folder's subfolders while the
    // other workers read past it, those subfolders are found only after the look-ahead filled with
    // folders the walk needs later. They are needed sooner, so they may be read beyond the limits
    // (to a bound), or else the walk would wait for each of them in turn.
    bool mayReadAhead() const;

    // Whether a worker may take something now (under the lock).
    bool hasWork();

    // The position of a folder in this slot of the folder at up.
    static std::shared_ptr<Position> below(const std::shared_ptr<Position>& up, std::size_t slot,
                                           std::string_view name, const HardlinkKey& key);

    // The place of the child in this slot of parent.
    static std::shared_ptr<Position> placeOfChild(const Listing& parent, std::size_t slot);
    // Makes the places of l's children ahead, on the thread that read it.
    static void makeChildPlaces(Listing& l);

    // Puts l into the frontier (under the lock).
    void enterFrontier(Listing* l);
    // Takes l out of the frontier, if it is there (under the lock). True when the frontier held
    // one of l's descriptor users, which the caller then lets go (unuseFd).
    bool leaveFrontier(Listing* l);
    void noteFrontierWork() {
        frontierWork.store(!frontier.empty() || wanted != nullptr, std::memory_order_seq_cst);
    }

    // Makes fresh the child in this slot of parent and claims it (under the lock, or before parent is
    // handed over): the slots before it are passed. ahead: claimed by a worker, so it counts as read
    // ahead. What the walk sees of it and its order needs is set here, and it holds parent (pin),
    // before the walk can see it; describeClaim sets the rest. fresh is taken (nullptr after it)
    // unless memory ran out, which throws before anything changed.
    Listing* claimChild(Listing*& fresh, Listing* parent, std::size_t slot, bool ahead);
    // Sets what a claimed child takes from its entry in the parent: its kind, its key, the plan. The
    // thread that claimed it does so once it holds the parent (pin), before anyone else looks at
    // them (a worker after the lock). In a folder described in pieces the entry may not be described yet: the
    // listing told it is a folder, which is all a plan without links needs.
    void describeClaim(Listing* c);

    // Makes fresh a folder the walk enters that no plan holds: the entry in this slot of the folder
    // at up, read from openFrom's descriptor when it has one (nullptr: by path). Under the lock.
    // fresh is taken as by claimChild.
    Listing* makeUnplanned(Listing*& fresh, Listing* openFrom, const std::shared_ptr<Position>& up,
                           std::size_t slot, const ListedEntry& entry, const ReadAheadPlan& plan);

    // Holds the folder l is opened from, and its descriptor if it keeps one, until l is read (under
    // the lock): taken when l is claimed, so that the folder does not let go of its descriptor before
    // l is opened.
    void pin(Listing* l);
    // The calling thread takes l to read it (under the lock) and holds the folder it is opened from.
    // Returns that folder's descriptor, or -1 (l is then opened by path).
    int take(Listing* l);
    // Lets go of the folder l was opened from.
    void unpin(SpareCache& cache, Listing* l);

    void setHorizon(const Listing& l); // under the lock

    // The walk is done with l: it and everything read ahead below it go (on the walk's thread).
    void drop(SpareCache& cache, Listing* top);

    // A piece to describe, unless the walk waits for a folder to be read. nullptr: none now.
    Listing* pickPiece();

    // A worker takes the folder the walk waits for, else claims the next child in the walk's order
    // (made from fresh, which it then takes) while the limits allow (claimed then true: describeClaim
    // follows after the lock), and takes it: dirfd gets what take gives. nullptr when there is
    // nothing to do now, or when memory ran out for the claim (ranShort). Under the lock.
    Listing* pick(Listing*& fresh, int& dirfd, bool& claimed);

    // Reads the folder; runs without the lock. dirfd: the descriptor of l->openFrom, or -1 to open
    // it by path. Returns the folder's descriptor when children will be opened from it, else -1.
    int read(Listing& l, int dirfd, std::vector<char>& buffer);

    // Whether the folder's entries are described in pieces: many entries (or few that the walk
    // describes, in one piece), a listing that went well, and a kind known from the listing for
    // each, so the folders to enter can be planned without describing them (links are entered only
    // when described, so a plan with links reads whole).
    bool mayDescribeInPieces(const Listing& l, std::size_t n) const;

    // Prepares the listing for description in pieces; the folder's descriptor stays open for the
    // pieces (publish keeps it). The folders to enter are planned from the kinds the listing gave:
    // one that turns out to be a mount point is passed by, as is one that vanished.
    int readInPieces(Listing& l, std::size_t n, int& fd);

    // Describes piece p of l into its room from the folder's descriptor fd; runs without the lock.
    // Returns the first failure other than a vanished entry, 0 when none.
    static int describePiece(Listing& l, std::size_t p, int fd);

    // Describes piece p of l (taken under the lock) on this thread, and hands it over under the
    // lock again. A worker (onWalk false) that runs short of memory leaves the piece to the walk
    // (ranShort); on the walk the failure stands as the folder's error.
    void describeHere(std::unique_lock<SpinningMutex>& lock, Listing* l, std::size_t p, bool onWalk);

    // Hands a described piece over (under the lock).
    void pieceDescribed(Listing* l, std::size_t p, int error);
    // The pieces no longer need l's descriptor.
    void releasePiecesFd(Listing* l);

    // read, then the room for the children, with running out of memory turned into a resource
    // failure of the folder.
    int readGuarded(Listing& l, int dirfd, std::vector<char>& buffer);

    // Hands the listing over, without the lock: from here on the walk may take it. fd is what read
    // gave. Before that, while the look-ahead has room, the thread claims its first subfolder from
    // fresh: next, to read next (with nextDirfd as take gave it); else next is nullptr. True when the
    // lock has more to do with it (publishLocked, then unuseFd when it says so and letGo); else the
    // reading thread's references are let go here. Allocates nothing but for that claim, whose
    // failure leaves the child to be claimed later.
    bool publish(SpareCache& cache, Listing* l, int fd, Listing*& fresh, Listing*& next, int& nextDirfd);
    // What needs the lock: the frontier, the pieces, and the horizon for the child the thread
    // claimed alone (nullptr: none). True when the reading thread's use of l's descriptor is
    // to be let go (it was not handed to the frontier). When memory runs out for the frontier or
    // the pieces, the walk claims l's children and describes its pieces itself (ranShort).
    bool publishLocked(Listing* l, const Listing* claimedAlone);

    // The loop of one worker thread. s outlives the reader when a worker stuck in a read (a hung
    // mount) is left to end on its own.
    static void work(std::shared_ptr<ReaderWorkers> s);
};

} // namespace readahead_detail
