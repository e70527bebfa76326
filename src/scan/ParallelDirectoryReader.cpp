#include "scan/ParallelDirectoryReader.h"

#include "foundation/files/PathAt.h"
#include "scan/DirectoryListing.h"
#include "scan/SpinningMutex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <memory_resource>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t kDirentBufferSize = 64 * 1024;
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Spare listings kept for reuse, and the entries their buffers may hold all together.
constexpr std::size_t kMaxSpareListings = 512;
constexpr std::size_t kMaxSpareEntries = 16 * 1024;
// How long the walk spins for a listing before it sleeps.
constexpr auto kWalkSpin = std::chrono::microseconds(50);
// How far beyond the limits the workers may read folders that the walk needs before the farthest
// one read ahead: multiples of the limit of folders and of the limit of entries (which is what
// takes memory).
constexpr std::size_t kCatchUpListings = 4;
constexpr std::size_t kCatchUpEntries = 2;
// Closed folders let go of together.
constexpr std::size_t kCloseBatch = 16;
// How long the destructor waits for the workers to end before it leaves them to end on their own.
constexpr auto kWorkerEndWait = std::chrono::milliseconds(200);

enum class Stage : std::uint8_t {
    Queued,  // waits for a worker
    Reading, // a worker reads it
    Done,    // the listing is there and never changes again
};

} // namespace

// The walk's depth-first order of the folders waiting to be read.
struct ParallelDirectoryReader::PendingOrder {
    bool operator()(const Listing* a, const Listing* b) const;
};

// Where a folder stands in the walk's depth-first order: its slot among the folders its parent
// plans to enter, its name and its folder's key. A node is shared by everything read below it, so
// however deep the walk, each name and slot is held once, not once per folder below it.
struct ParallelDirectoryReader::Position {
    std::shared_ptr<Position> up; // nullptr: a root
    std::string name;             // the name in the folder above; a root: its whole path, "/" at the end
    std::uint32_t slot = 0;       // a root: the number of the root
    std::uint32_t depth = 0;      // a root: 0
    HardlinkKey key;              // the folder's (dev, ino), for the loop guard; a root's is set by
                                  // its read, before anything below it is made

    // Lets go of the chain above without recursing down a deep one.
    ~Position() {
        std::shared_ptr<Position> p = std::move(up);
        while (p && p.use_count() == 1)
            p = std::move(p->up);
    }

    // The folder's full path, "/" at the end.
    std::string path() const {
        std::vector<const Position*> chain;
        for (const Position* p = this; p; p = p->up.get())
            chain.push_back(p);
        std::string text;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            text += (*it)->name;
            if (text.empty() || text.back() != '/') text.push_back('/');
        }
        return text;
    }

    // Whether key is this folder's or one above it.
    bool onPath(const HardlinkKey& k) const {
        for (const Position* p = this; p; p = p->up.get())
            if (p->key == k) return true;
        return false;
    }
};

namespace {

// The slots from the node down to below (an ancestor of it, or nullptr for the root), top first.
std::vector<std::uint32_t> slotsBelow(const ParallelDirectoryReader::Position* node,
                                      const ParallelDirectoryReader::Position* above) {
    std::vector<std::uint32_t> slots;
    for (const auto* p = node; p != above; p = p->up.get())
        slots.push_back(p->slot);
    return {slots.rbegin(), slots.rend()};
}

} // namespace

// The room for one piece of a folder described in pieces.
struct ParallelDirectoryReader::Piece {
    std::vector<ListedEntry> entries;
    std::vector<std::uint8_t> described;      // 1: entries[i] holds entry i of the piece
    std::atomic<std::size_t> holds{SIZE_MAX}; // the number of the piece described here
};

// One folder, from the moment it is known to be wanted until the walk is done with it.
struct ParallelDirectoryReader::Listing {
    // What to read; set under the lock before a worker takes it.
    Listing* parent = nullptr;       // the folder it was planned in; nullptr: a root, a folder
                                     // the walk opened unplanned, or cut off from its parent
    Listing* openFrom = nullptr;     // the folder it is opened relative to (nullptr: a root)
    std::size_t slot = 0;            // position in parent->children
    std::uint64_t serial = 0;        // tells apart listings with the same place
    std::shared_ptr<Position> place; // where it stands; its name is the name in openFrom
    bool root = false;
    bool followLink = false;
    ReadAheadPlan plan;

    // The listing: written by the worker that reads it, unchanged once Done.
    int error = 0;
    HardlinkKey key; // the folder's own (dev, ino); {0, 0} when it could not be opened
    std::vector<char> names;
    std::vector<std::uint32_t> order;
    std::vector<ListedEntry> entries;    // the first count are this folder's, the rest are spare
    std::vector<std::uint8_t> described; // 1: entries[i] holds entry i; 0: it could not be described
    std::size_t count = 0;
    std::vector<std::uint32_t> enterable; // entries the walk will open, in its order
    // The system ran short (descriptors, memory) while reading it: error tells which. The walk
    // reads such a folder once more on its own thread before the error stands.
    bool resourceFailed = false;
    bool retried = false;
    bool readAgain() const { return resourceFailed && !retried; } // the walk has yet to do so
    // Described in pieces (entries and described stay empty): piece p is entries p * pieceSize on,
    // held in ring[p % ring.size()] while p < walkPiece + ring.size(). Set before it is Done.
    bool pieced = false;
    std::size_t pieceSize = 0;
    std::size_t pieceCount = 0;
    std::vector<std::unique_ptr<Piece>> ring;
    // Under the lock.
    std::size_t nextPiece = 0;         // pieces before it are described or being described
    std::size_t walkPiece = 0;         // the walk is done with the pieces before it
    int describers = 0;                // threads describing a piece of it now
    std::size_t errorPiece = SIZE_MAX; // the piece whose failure error holds

    // Under the lock.
    Stage stage = Stage::Queued;
    PendingSet::iterator queuedAt;      // in pending while Queued
    bool entered = false;               // opened by the walk: no longer counts as read ahead
    bool dropped = false;               // the walk is done with it: freed once no worker needs it
    std::atomic<bool> cancelled{false}; // dropped; looked at by its worker without the lock
    std::atomic<bool> done{false};      // stage is Done; looked at by the walk without the lock
    int fd = -1;                        // kept open while children are still to be opened from it
    int pins = 0;                       // workers opening a child relative to fd
    Listing* pinned = nullptr;          // the folder whose fd this one's worker opens it from
    std::vector<Listing*> children;     // aligned with enterable; nullptr until made, after drop
    std::size_t nextChild = 0;          // children before this slot were made
    std::size_t walkNext = 0;           // children before this slot were passed by the walk
};

// As the slot sequences from the root down compare, a folder before everything below it; the
// same place (a folder the walk entered unplanned) by serial.
bool ParallelDirectoryReader::PendingOrder::operator()(const Listing* a, const Listing* b) const {
    const Position* x = a->place.get();
    const Position* y = b->place.get();
    if (x == y) return a->serial < b->serial;
    const Position* px = x;
    const Position* py = y;
    while (px->depth > py->depth)
        px = px->up.get();
    while (py->depth > px->depth)
        py = py->up.get();
    if (px == py) return x->depth < y->depth; // one lies below the other
    while (px->up != py->up) {
        px = px->up.get();
        py = py->up.get();
    }
    if (px->slot != py->slot) return px->slot < py->slot;
    // Two nodes in one slot (a planned folder and one entered unplanned): the slots below decide.
    const auto sx = slotsBelow(x, px->up.get()), sy = slotsBelow(y, py->up.get());
    if (sx != sy) return sx < sy;
    return a->serial < b->serial;
}

struct ParallelDirectoryReader::Shared {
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
    std::size_t spareEntries = 0;
    std::vector<Listing*> dropScratch;
    std::vector<Listing*> pieced; // folders described in pieces that still have pieces to describe

    ~Shared() {
        for (Listing* l : spare)
            delete l;
    }

    Listing* acquire() {
        Listing* l;
        if (spare.empty()) {
            l = new Listing;
        } else {
            l = spare.back();
            spare.pop_back();
            spareEntries -= l->entries.size();
        }
        l->serial = ++serials;
        return l;
    }

    void release(Listing* l) {
        if (spare.size() >= kMaxSpareListings || spareEntries + l->entries.size() > kMaxSpareEntries) {
            delete l;
            return;
        }
        l->parent = l->openFrom = l->pinned = nullptr;
        l->slot = l->nextChild = l->walkNext = l->count = 0;
        l->place.reset();
        l->root = l->followLink = false;
        l->error = 0;
        l->key = {};
        l->names.clear();
        l->order.clear();
        l->described.clear();
        l->enterable.clear();
        l->resourceFailed = l->retried = false;
        resetPieces(*l);
        l->ring.clear(); // a large folder's room is not kept among the spares
        l->children.clear();
        l->stage = Stage::Queued;
        l->entered = l->dropped = false;
        l->cancelled.store(false, std::memory_order_relaxed);
        l->done.store(false, std::memory_order_relaxed);
        l->pins = 0;
        spare.push_back(l); // entries keep their buffers
        spareEntries += l->entries.size();
    }

    // Wakes a sleeping worker when there is work for it: at once for the folder the walk waits
    // for, otherwise only while the look-ahead (or the catch-up beyond it) has room for a few
    // folders more, so that the walk does not pay for a wake-up with every folder it takes. Sent
    // by unlock.
    void wakeWorker() {
        if (idleWorkers == 0) return;
        if ((wanted && wanted->stage == Stage::Queued) || (!serialOnly && piecedWithWork()) ||
            (!pending.empty() && listingsAhead + wakeRoom <= limits.listings &&
             entriesAhead + wakeRoom * 16 <= limits.entries) ||
            (!withinLimits() && listingsAhead + wakeRoom <= kCatchUpListings * limits.listings &&
             entriesAhead + wakeRoom * 16 <= kCatchUpEntries * limits.entries && mayReadAhead()))
            wakeWorkerDue = true;
    }

    // Releases the lock, then sends the wake-ups decided under it: a thread woken earlier would run
    // straight into the held lock.
    void unlock(std::unique_lock<SpinningMutex>& lock) {
        const bool worker = wakeWorkerDue, walk = wakeWalkDue;
        wakeWorkerDue = wakeWalkDue = false;
        lock.unlock();
        if (worker) workCv.notify_one();
        if (walk) walkCv.notify_one();
    }

    static void resetPieces(Listing& l) {
        l.pieced = false;
        l.pieceSize = l.pieceCount = l.nextPiece = l.walkPiece = 0;
        l.describers = 0;
        l.errorPiece = SIZE_MAX;
        for (auto& piece : l.ring)
            piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
    }

    // Whether a piece of l may be described now: one is left and its room is free.
    static bool pieceToDescribe(const Listing* l) {
        return l->pieced && !l->dropped && l->nextPiece < l->pieceCount &&
               l->nextPiece < l->walkPiece + l->ring.size();
    }

    // A folder described in pieces with a piece to describe now; drops those that are finished.
    Listing* piecedWithWork() {
        for (std::size_t i = 0; i < pieced.size();) {
            Listing* l = pieced[i];
            if (l->dropped || !l->pieced || l->nextPiece >= l->pieceCount) {
                pieced[i] = pieced.back();
                pieced.pop_back();
                continue;
            }
            if (pieceToDescribe(l)) return l;
            ++i;
        }
        return nullptr;
    }

    bool withinLimits() const { return listingsAhead < limits.listings && entriesAhead < limits.entries; }

    // Whether a worker may read the first queued folder ahead of the walk. The limits hold the
    // look-ahead; but when a slow read held back a folder's subfolders while the other workers read
    // past it, those subfolders are found only after the look-ahead filled with folders the walk
    // needs later. They are needed sooner, so they may be read beyond the limits (to a bound), or
    // else the walk would wait for each of them in turn.
    bool mayReadAhead() const {
        if (pending.empty()) return false;
        if (withinLimits()) return true;
        return horizon && listingsAhead < kCatchUpListings * limits.listings &&
               entriesAhead < kCatchUpEntries * limits.entries && PendingOrder{}(*pending.begin(), horizon);
    }

    // Whether a worker may take a folder now.
    bool hasWork() {
        return (wanted && wanted->stage == Stage::Queued) || (!serialOnly && piecedWithWork()) ||
               mayReadAhead();
    }

    void queue(Listing* l) { l->queuedAt = pending.insert(l).first; }

    // The position of a folder in this slot of parent.
    static std::shared_ptr<Position> below(Listing* parent, std::size_t slot, std::string_view name,
                                           const HardlinkKey& key) {
        auto p = std::make_shared<Position>();
        p->up = parent->place;
        p->name = name;
        p->slot = static_cast<std::uint32_t>(slot);
        p->depth = parent->place->depth + 1;
        p->key = key;
        return p;
    }

    // Makes the child in this slot of parent and queues it. In a folder described in pieces the
    // entry may not be described yet: the listing told it is a folder, which is all a plan without
    // links needs.
    Listing* makeChild(Listing* parent, std::size_t slot) {
        const std::uint32_t index = parent->enterable[slot];
        Listing* c = acquire();
        c->parent = c->openFrom = parent;
        c->slot = slot;
        if (parent->pieced) {
            c->place = below(parent, slot, parent->names.data() + parent->order[index], {});
        } else {
            const ListedEntry& e = parent->entries[index];
            c->place = below(parent, slot, e.info.name, e.folderKey);
            c->followLink = e.info.kind == EntryKind::FolderLink;
            c->key = e.folderKey;
        }
        c->plan = parent->plan;
        parent->children[slot] = c;
        queue(c);
        wakeWorker();
        return c;
    }

    // Children are made one after the other as workers take them, so only the last one made can
    // still be queued; this makes the next one when none of them is.
    void continueChildren(Listing* parent) {
        const std::size_t n = parent->nextChild;
        if (n >= parent->enterable.size()) return;
        if (n > 0 && parent->children[n - 1] && parent->children[n - 1]->stage == Stage::Queued) return;
        makeChild(parent, n);
        parent->nextChild = n + 1;
    }

    bool childrenToOpen(const Listing* l) const {
        const std::size_t n = l->nextChild;
        return n < l->enterable.size() ||
               (n > 0 && l->children[n - 1] && l->children[n - 1]->stage == Stage::Queued);
    }

    // Closes the descriptor l keeps open (l->fd >= 0).
    void closeKept(Listing* l) {
        ::close(l->fd);
        l->fd = -1;
        openFds.fetch_sub(1, std::memory_order_relaxed);
    }

    // Holds the descriptor of the folder l is opened from open while l is read. Returns it, or -1
    // when that folder keeps none (l is then opened by path).
    int pin(Listing* l) {
        Listing* from = l->openFrom;
        if (!from || from->fd < 0) return -1;
        ++from->pins;
        l->pinned = from;
        return from->fd;
    }

    // Closes the descriptor once no child will be opened from it, and frees a dropped listing once
    // no worker needs it.
    void settle(Listing* l) {
        if (l->describers > 0) return; // its descriptor is in use, and so is its room
        const bool piecesLeft = !l->dropped && l->pieced && l->nextPiece < l->pieceCount;
        if (l->fd >= 0 && l->pins == 0 && !piecesLeft && (l->dropped || !childrenToOpen(l))) closeKept(l);
        if (l->dropped && l->stage != Stage::Reading && l->pins == 0) release(l);
    }

    // The walk is done with l: it and everything read ahead below it go.
    void drop(Listing* top) {
        dropScratch.clear();
        dropScratch.push_back(top);
        while (!dropScratch.empty()) {
            Listing* l = dropScratch.back();
            dropScratch.pop_back();
            for (Listing*& c : l->children) {
                if (!c) continue;
                c->parent = nullptr;
                dropScratch.push_back(c);
                c = nullptr;
            }
            if (!l->entered) {
                if (l->stage != Stage::Queued) --listingsAhead;
                if (l->stage == Stage::Done) entriesAhead -= l->count;
            }
            if (l->stage == Stage::Queued) pending.erase(l->queuedAt);
            if (l == wanted) wanted = nullptr;
            if (l == horizon) horizon = nullptr;
            l->dropped = true;
            l->cancelled.store(true, std::memory_order_relaxed);
            settle(l);
        }
        wakeWorker();
    }

    // A piece to describe, unless the walk waits for a folder to be read. nullptr: none now.
    Listing* pickPiece() {
        if (serialOnly || (wanted && wanted->stage == Stage::Queued)) return nullptr;
        return piecedWithWork();
    }

    // A worker takes the folder the walk waits for, else the first one in the walk's order while
    // the limits allow. nullptr when there is nothing to do now.
    Listing* pick() {
        if (serialOnly) return nullptr;
        Listing* l = nullptr;
        if (wanted && wanted->stage == Stage::Queued)
            l = wanted;
        else if (mayReadAhead())
            l = *pending.begin();
        if (!l) return nullptr;
        pending.erase(l->queuedAt);
        l->stage = Stage::Reading;
        if (!l->entered) {
            ++listingsAhead;
            if (!horizon || PendingOrder{}(horizon, l)) horizon = l;
        }
        pin(l);
        if (l->parent) continueChildren(l->parent);
        return l;
    }

    // Reads the folder; runs on a worker without the lock. dirfd: the descriptor of l->openFrom, or
    // -1 to open it by path. Returns the folder's descriptor when children will be opened from it
    // (publish keeps it in the listing), else -1.
    int read(Listing& l, int dirfd, std::vector<char>& buffer) {
        if (readHook) readHook(l.place->path());
        int fd = -1;
        const char* name = l.place->name.c_str();
        if (l.root) {
            const int pathFd = openFolderPath(l.place->name);
            if (pathFd >= 0) {
                fd = ::openat(pathFd, ".", kListFlags); // the permission to read is checked here
                const int err = errno;
                ::close(pathFd);
                errno = err;
            }
        } else {
            const int flags = kListFlags | (l.followLink ? 0 : O_NOFOLLOW);
            if (dirfd >= 0) {
                fd = ::openat(dirfd, name, flags);
            } else {
                const int holderFd = openFolderPath(l.place->up->path());
                if (holderFd >= 0) {
                    fd = ::openat(holderFd, name, flags);
                    const int err = errno;
                    ::close(holderFd);
                    errno = err;
                }
            }
        }
        if (fd < 0) {
            l.error = errno ? errno : EIO;
            l.key = {};
            l.resourceFailed = isResourceError(l.error);
            return -1;
        }
        struct Closer { // closes the descriptor when reading fails with an exception
            int fd;
            ~Closer() {
                if (fd >= 0) ::close(fd);
            }
        } closer{fd};
        if (l.root) {
            struct stat st;
            if (::fstat(fd, &st) == 0)
                l.key = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
            l.place->key = l.key;
        }

        l.error = listFolderNames(fd, buffer, l.names, l.order);
        if (isResourceError(l.error)) l.resourceFailed = true;
        const std::size_t n = l.order.size();
        if (mayDescribeInPieces(l, n)) return readInPieces(l, n, closer.fd);
        if (l.entries.size() < n) l.entries.resize(n);
        l.described.assign(n, 0);
        l.count = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (l.cancelled.load(std::memory_order_relaxed)) { // no one will look at the rest
                l.count = i;
                break;
            }
            int err = 0;
            if (describeEntry(fd, l.names.data() + l.order[i], l.entries[i], err))
                l.described[i] = 1;
            else if (err != ENOENT && l.error == 0) // ENOENT: gone since the listing
                l.error = err;
        }

        // The walk's own rule of which folders it enters.
        if (l.plan.folders) {
            for (std::size_t i = 0; i < l.count; ++i) {
                if (!l.described[i]) continue;
                const ListedEntry& e = l.entries[i];
                if (e.info.kind == EntryKind::File) continue;
                bool enter = e.info.kind == EntryKind::Folder || l.plan.links;
                if (enter && l.plan.links && l.place->onPath(e.folderKey))
                    enter = false; // already on the path: a loop
                if (enter) l.enterable.push_back(static_cast<std::uint32_t>(i));
            }
        }
        std::size_t open = openFds.load(std::memory_order_relaxed);
        do {
            if (l.enterable.empty() || open >= limits.descriptors ||
                keepNoDescriptors.load(std::memory_order_relaxed))
                return -1; // closer closes it
        } while (!openFds.compare_exchange_weak(open, open + 1, std::memory_order_relaxed));
        closer.fd = -1;
        return fd;
    }

    // Whether the folder's entries are described in pieces: many entries, a listing that went well,
    // and a kind known from the listing for each, so the folders to enter can be planned without
    // describing them (links are entered only when described, so a plan with links reads whole).
    bool mayDescribeInPieces(const Listing& l, std::size_t n) const {
        if (n <= limits.splitEntries || l.error != 0 || l.plan.links ||
            keepNoDescriptors.load(std::memory_order_relaxed))
            return false;
        for (std::uint32_t offset : l.order)
            if (entryTypeAt(l.names, offset) == DT_UNKNOWN) return false;
        return true;
    }

    // Prepares the listing for description in pieces; the folder's descriptor stays open for the
    // pieces (publish keeps it). The folders to enter are planned from the kinds the listing gave:
    // one that turns out to be a mount point is passed by, as is one that vanished.
    int readInPieces(Listing& l, std::size_t n, int& fd) {
        l.count = n;
        l.pieced = true;
        l.pieceSize = limits.pieceEntries;
        l.pieceCount = (n + l.pieceSize - 1) / l.pieceSize;
        const std::size_t slots = std::min(limits.piecesAhead, l.pieceCount);
        while (l.ring.size() < slots)
            l.ring.push_back(std::make_unique<Piece>());
        l.ring.resize(slots);
        for (auto& piece : l.ring)
            piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
        if (l.plan.folders)
            for (std::size_t i = 0; i < n; ++i)
                if (entryTypeAt(l.names, l.order[i]) == DT_DIR)
                    l.enterable.push_back(static_cast<std::uint32_t>(i));
        openFds.fetch_add(1, std::memory_order_relaxed);
        return std::exchange(fd, -1);
    }

    // Describes piece p of l (taken under the lock) into its room; runs without the lock.
    // Returns the first failure other than a vanished entry, 0 when none.
    static int describePiece(Listing& l, std::size_t p) {
        Piece& piece = *l.ring[p % l.ring.size()];
        const std::size_t begin = p * l.pieceSize;
        const std::size_t end = std::min(l.count, begin + l.pieceSize);
        if (piece.entries.size() < end - begin) piece.entries.resize(end - begin);
        piece.described.assign(end - begin, 0);
        int error = 0;
        for (std::size_t i = begin; i < end; ++i) {
            if (l.cancelled.load(std::memory_order_relaxed)) break; // no one will look at the rest
            int err = 0;
            if (describeEntry(l.fd, l.names.data() + l.order[i], piece.entries[i - begin], err))
                piece.described[i - begin] = 1;
            else if (err != ENOENT && error == 0)
                error = err;
        }
        return error;
    }

    // Describes piece p of l on this thread, taken and handed over under the lock.
    void describeHere(std::unique_lock<SpinningMutex>& lock, Listing* l, std::size_t p) {
        ++l->describers;
        unlock(lock);
        int error = ENOMEM;
        try {
            error = describePiece(*l, p);
        } catch (...) { // out of memory: the piece's entries stay undescribed
        }
        lock.lock();
        pieceDescribed(l, p, error);
    }

    // Hands a described piece over (under the lock).
    void pieceDescribed(Listing* l, std::size_t p, int error) {
        --l->describers;
        if (error != 0 && p < l->errorPiece) { // the walk's order decides which failure counts
            l->errorPiece = p;
            l->error = error;
        }
        l->ring[p % l->ring.size()]->holds.store(p, std::memory_order_release);
        if (walkAwaits == l) wakeWalkDue = true;
        settle(l);
    }

    // read, with running out of memory turned into a resource failure of the folder.
    int readGuarded(Listing& l, int dirfd, std::vector<char>& buffer) {
        try {
            return read(l, dirfd, buffer);
        } catch (...) {
            l.error = ENOMEM;
            l.resourceFailed = true;
            l.count = 0;
            l.enterable.clear();
            return -1;
        }
    }

    // The worker hands the listing over (under the lock); fd is what read gave.
    void publish(Listing* l, int fd) {
        l->fd = fd;
        if (l->resourceFailed) { // read again by the walk, or the error stands: no children from it
            if (walkAwaits) wakeWalkDue = true; // it may wait for a folder no worker takes now
            serialOnly = true;
            keepNoDescriptors.store(true, std::memory_order_relaxed);
            l->enterable.clear();
            if (fd >= 0) closeKept(l);
        }
        if (Listing* from = l->pinned) {
            l->pinned = nullptr;
            --from->pins;
            settle(from);
        }
        l->stage = Stage::Done;
        l->done.store(true, std::memory_order_release);
        if (!l->retried) ++foldersRead; // a folder read once more counts once
        if (l->dropped) {
            settle(l);
            return;
        }
        if (!l->entered) entriesAhead += l->count;
        if (l->pieced) {
            pieced.push_back(l);
            wakeWorker();
        }
        if (!l->enterable.empty()) {
            l->children.assign(l->enterable.size(), nullptr);
            continueChildren(l);
        }
        settle(l);
        if (l == walkAwaits) wakeWalkDue = true;
    }

    static void work(std::shared_ptr<Shared> s) {
        ::pthread_setname_np(::pthread_self(), "quolmar-reader");
        std::vector<char> buffer(kDirentBufferSize);
        std::unique_lock lock(s->mutex);
        for (;;) {
            Listing* l = nullptr;
            Listing* piece = nullptr;
            while (!s->shutdown && !(piece = s->pickPiece()) && !(l = s->pick())) {
                if (s->wakeWorkerDue || s->wakeWalkDue) { // send them before sleeping
                    s->unlock(lock);
                    lock.lock();
                    continue;
                }
                ++s->idleWorkers;
                if (s->idleWatchers > 0) s->idleCv.notify_all();
                s->workCv.wait(lock);
                --s->idleWorkers;
            }
            // Work made while this worker held the lock (a folder's children, pieces) may be
            // for this worker alone: another is woken only for what is left now that it took its
            // share, or else a deep chain of folders would pay a wake-up for nothing at each level.
            s->wakeWorkerDue = false;
            s->wakeWorker();
            if (piece) {
                s->describeHere(lock, piece, piece->nextPiece++);
                continue;
            }
            if (!l) break;
            const int dirfd = l->pinned ? l->pinned->fd : -1;
            s->unlock(lock);
            const int fd = s->readGuarded(*l, dirfd, buffer);
            lock.lock();
            s->publish(l, fd);
        }
        --s->liveWorkers;
        s->idleCv.notify_all();
    }
};

// ---------------------------------------------------------------------------------------------

unsigned ParallelDirectoryReader::defaultThreadCount() {
    unsigned n = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const unsigned allowed = static_cast<unsigned>(CPU_COUNT(&set));
        if (allowed > 0 && (n == 0 || allowed < n)) n = allowed;
    }
    // The walk's own thread takes one processor.
    return std::clamp(n > 1 ? n - 1 : 1u, 1u, kMaxThreads);
}

ParallelDirectoryReader::ParallelDirectoryReader(unsigned threads, const ReadAheadLimits& limits)
    : m_shared(std::make_shared<Shared>()),
      m_threadCount(threads == 0 ? defaultThreadCount() : std::min(threads, kMaxThreads)) {
    ReadAheadLimits& l = m_shared->limits;
    l = limits;
    l.listings = std::max<std::size_t>(l.listings, 1);
    l.entries = std::max<std::size_t>(l.entries, 1);
    l.descriptors = std::max<std::size_t>(l.descriptors, 1);
    l.pieceEntries = std::max<std::size_t>(l.pieceEntries, 1);
    l.piecesAhead = std::max<std::size_t>(l.piecesAhead, 2);
    m_shared->wakeRoom = std::clamp<std::size_t>(l.listings / 8, 1, 32);
}

ParallelDirectoryReader::~ParallelDirectoryReader() {
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    while (!m_stack.empty()) {
        m_closed.push_back(m_stack.back().listing);
        m_stack.pop_back();
    }
    letClosedGo();
    s.shutdown = true;
    s.workCv.notify_all();
    const bool ended = s.idleCv.wait_for(lock, kWorkerEndWait, [&] { return s.liveWorkers == 0; });
    lock.unlock();
    for (std::thread& t : m_threads) {
        if (ended)
            t.join();
        else
            t.detach(); // it holds the shared state and frees it when it ends
    }
}

void ParallelDirectoryReader::startWorkers() {
    if (m_started) return;
    m_started = true;
    m_walkBuffer.resize(kDirentBufferSize);
    std::lock_guard lock(m_shared->mutex);
    m_threads.reserve(m_threadCount);
    for (unsigned i = 0; i < m_threadCount; ++i) {
        try {
            m_threads.emplace_back(&Shared::work, m_shared);
        } catch (const std::system_error&) { // no more threads allowed: go on with those there are
            break;
        }
        ++m_shared->liveWorkers; // the new worker waits for the lock before it counts itself idle
    }
    if (m_threads.empty()) m_shared->serialOnly = true;
}

void ParallelDirectoryReader::setReadHook(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->readHook = std::move(hook);
}

void ParallelDirectoryReader::planReadAhead(const ReadAheadPlan& plan) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->plan = plan;
}

void ParallelDirectoryReader::openRoot(const std::string& path) {
    startWorkers();
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    letClosedGo();
    Listing* l = s.acquire();
    l->root = true;
    l->place = std::make_shared<Position>();
    l->place->name = path;
    l->place->slot = s.roots++;
    l->plan = s.plan;
    l->entered = true;
    s.queue(l);
    s.wanted = l;
    m_stack.push_back({l, false});
    s.wakeWorker();
    s.unlock(lock);
}

void ParallelDirectoryReader::openChild(std::size_t index, const ListedEntry& entry,
                                        const std::string& /*path*/) {
    ready();
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    letClosedGo(); // a closed sibling first: it is still among parent's children
    Listing* parent = m_stack.back().listing;

    // Children planned before this entry that the walk passed by will not be opened any more.
    const auto& enterable = parent->enterable;
    const std::size_t slot = static_cast<std::size_t>(
        std::lower_bound(enterable.begin(), enterable.end(), static_cast<std::uint32_t>(index)) -
        enterable.begin());
    const bool planned = slot < enterable.size() && enterable[slot] == index;
    for (std::size_t k = parent->walkNext; k < std::min(slot, parent->nextChild); ++k) {
        if (Listing* skipped = parent->children[k]) {
            parent->children[k] = nullptr;
            skipped->parent = nullptr;
            s.drop(skipped);
        }
    }
    parent->nextChild = std::max(parent->nextChild, slot);
    parent->walkNext = std::max(parent->walkNext, planned ? slot + 1 : slot);

    Listing* child = nullptr;
    if (planned) {
        if (!parent->children[slot]) {
            s.makeChild(parent, slot);
            parent->nextChild = std::max(parent->nextChild, slot + 1);
        }
        child = parent->children[slot];
    } else {
        // The walk enters a folder the plan left out: read it now, before everything else.
        child = s.acquire();
        child->openFrom = parent;
        child->place = Shared::below(parent, slot, entry.info.name, entry.folderKey);
        child->followLink = entry.info.kind == EntryKind::FolderLink;
        child->key = entry.folderKey;
        child->plan = parent->plan;
        s.queue(child);
    }
    s.continueChildren(parent);

    child->entered = true;
    if (child == s.horizon) s.horizon = nullptr;
    if (child->stage != Stage::Queued) --s.listingsAhead;
    if (child->stage == Stage::Done) s.entriesAhead -= child->count;
    const bool done = child->stage == Stage::Done;
    if (!done) s.wanted = child;
    // One that ran short of resources is read again by awaitTop.
    m_stack.push_back({child, done && !child->readAgain()});
    s.wakeWorker();
    s.unlock(lock);
}

void ParallelDirectoryReader::close() {
    if (m_stack.empty()) return;
    m_closed.push_back(m_stack.back().listing);
    m_stack.pop_back();
    // Closed folders are let go in batches, or with the next call that takes the lock anyway; the
    // end of a root lets everything go at once, which ends all reading ahead for it.
    if (m_stack.empty() || m_closed.size() >= kCloseBatch) {
        Shared& s = *m_shared;
        std::unique_lock lock(s.mutex);
        letClosedGo();
        s.unlock(lock);
    }
}

void ParallelDirectoryReader::letClosedGo() {
    for (Listing* l : m_closed) { // innermost first: a parent goes after its children
        if (l->parent) {
            l->parent->children[l->slot] = nullptr;
            l->parent = nullptr;
        }
        m_shared->drop(l);
    }
    m_closed.clear();
}

bool ParallelDirectoryReader::waitListing(int timeoutMs) {
    return awaitTop(timeoutMs);
}

bool ParallelDirectoryReader::awaitTop(int timeoutMs) const {
    if (m_stack.empty()) return true;
    Open& top = m_stack.back();
    if (top.ready) return true;
    Listing* l = top.listing;
    // A listing being read now is usually there within microseconds: spin a little before sleeping.
    const auto spinEnd = std::chrono::steady_clock::now() + kWalkSpin;
    for (int i = 0;; ++i) {
        if (l->done.load(std::memory_order_acquire)) {
            if (l->readAgain()) break; // read it once more here
            top.ready = true;
            return true;
        }
        if (i % 64 == 63 && std::chrono::steady_clock::now() >= spinEnd) break;
        spinPause();
    }
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    const auto isDone = [l] { return l->stage == Stage::Done && !l->readAgain(); };
    // Whether the walk must read it itself: no worker will take it, or a worker's read ran short.
    const auto readsItself = [&] {
        return (s.serialOnly && l->stage == Stage::Queued) || (l->stage == Stage::Done && l->readAgain());
    };
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (readsItself()) readHere(lock, l);
        if (isDone() || timeoutMs == 0) break;
        if (s.wakeWorkerDue) { // the worker must be on its way before the walk sleeps
            s.unlock(lock);
            lock.lock();
            continue;
        }
        const auto woken = [&] { return isDone() || readsItself(); };
        s.walkAwaits = l;
        if (timeoutMs < 0)
            s.walkCv.wait(lock, woken);
        else
            s.walkCv.wait_until(lock, deadline, woken);
        s.walkAwaits = nullptr;
        if (timeoutMs > 0 && !woken()) break;
    }
    top.ready = isDone();
    if (top.ready && s.wanted == l) s.wanted = nullptr;
    s.unlock(lock);
    return top.ready;
}

void ParallelDirectoryReader::shedDescriptors() const {
    Shared& s = *m_shared;
    std::vector<Listing*> todo;
    for (const Open& o : m_stack)
        todo.push_back(o.listing);
    while (!todo.empty()) {
        Listing* l = todo.back();
        todo.pop_back();
        if (l->fd >= 0 && l->pins == 0 && l->describers == 0 && !(l->pieced && l->nextPiece < l->pieceCount))
            s.closeKept(l);
        for (Listing* c : l->children)
            if (c && c->stage == Stage::Done) todo.push_back(c);
    }
}

void ParallelDirectoryReader::readHere(std::unique_lock<SpinningMutex>& lock, Listing* l) const {
    Shared& s = *m_shared;
    if (!m_shed && s.keepNoDescriptors.load(std::memory_order_relaxed)) {
        // The system ran short: what listings keep open goes first, so this read has room.
        m_shed = true;
        shedDescriptors();
    }
    if (l->stage == Stage::Queued) {
        s.pending.erase(l->queuedAt);
    } else { // read before, but the system ran short: once more from the start
        l->retried = true;
        l->resourceFailed = false;
        l->error = 0;
        l->names.clear();
        l->order.clear();
        l->described.clear();
        l->enterable.clear();
        l->children.clear();
        l->count = 0;
        l->done.store(false, std::memory_order_relaxed);
        if (l->fd >= 0) s.closeKept(l);
    }
    l->stage = Stage::Reading;
    const int dirfd = s.pin(l);
    lock.unlock();
    const int fd = s.readGuarded(*l, dirfd, m_walkBuffer);
    lock.lock();
    s.publish(l, fd);
    if (l->resourceFailed) l->retried = true; // the error stands
}

const ParallelDirectoryReader::Listing* ParallelDirectoryReader::ready() const {
    if (m_stack.empty()) return nullptr;
    if (!m_stack.back().ready) awaitTop(-1);
    return m_stack.back().listing;
}

std::size_t ParallelDirectoryReader::entryCount() const {
    const Listing* l = ready();
    return l ? l->count : 0;
}

const ListedEntry* ParallelDirectoryReader::entry(std::size_t index) {
    const Listing* l = ready();
    if (!l || index >= l->count) return nullptr;
    if (l->pieced) {
        const Piece& piece = awaitPiece(const_cast<Listing*>(l), index);
        const std::size_t at = index % l->pieceSize;
        return piece.described[at] ? &piece.entries[at] : nullptr;
    }
    if (!l->described[index]) return nullptr;
    return &l->entries[index];
}

const ParallelDirectoryReader::Piece& ParallelDirectoryReader::awaitPiece(Listing* l,
                                                                          std::size_t index) const {
    const std::size_t p = index / l->pieceSize;
    Piece& piece = *l->ring[p % l->ring.size()];
    if (p == l->walkPiece && piece.holds.load(std::memory_order_acquire) == p) return piece;
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    if (p > l->walkPiece) { // the rooms of the pieces passed are free again
        l->walkPiece = p;
        s.wakeWorker();
    }
    while (piece.holds.load(std::memory_order_acquire) != p) {
        if (l->nextPiece <= p) { // no one has taken it (or one before it): describe it here
            s.describeHere(lock, l, l->nextPiece++);
            continue;
        }
        s.walkAwaits = l;
        s.walkCv.wait(lock, [&] { return piece.holds.load(std::memory_order_acquire) == p; });
        s.walkAwaits = nullptr;
    }
    s.unlock(lock);
    return piece;
}

int ParallelDirectoryReader::error() const {
    const Listing* l = ready();
    return l ? l->error : 0;
}

HardlinkKey ParallelDirectoryReader::folderKey() {
    const Listing* l = ready();
    return l ? l->key : HardlinkKey{};
}

void ParallelDirectoryReader::waitUntilIdle() {
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    letClosedGo();
    if (s.wakeWorkerDue) {
        s.unlock(lock);
        lock.lock();
    }
    ++s.idleWatchers;
    s.idleCv.wait(lock, [&] { return s.idleWorkers == s.liveWorkers && !s.hasWork(); });
    --s.idleWatchers;
}

std::size_t ParallelDirectoryReader::foldersRead() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->foldersRead;
}

std::size_t ParallelDirectoryReader::listingsAhead() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->listingsAhead;
}

std::size_t ParallelDirectoryReader::openDescriptors() const {
    return m_shared->openFds.load(std::memory_order_relaxed);
}
