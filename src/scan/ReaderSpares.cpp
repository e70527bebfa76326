// Giving back: the listings no thread needs any more go to a spare list for the next folders, and
// the descriptors listings keep are closed by their last user.
#include "scan/ReaderWorkers.h"

#include <algorithm>
#include <unistd.h>

namespace readahead_detail {

namespace {

// Spare listings kept for reuse, and the entries their buffers may hold all together. Room for
// more entries held memory (16,384 of them about 1 MB at the peak of a system folder's scan) and
// saved no time: a large folder's room is allocated in one piece, at a fraction of reading it.
constexpr std::size_t kMaxSpareListings = 512;
constexpr std::size_t kMaxSpareEntries = 4 * 1024;
// A thread keeps only listings of few entries: the others go back at once, where the limits hold.
constexpr std::size_t kMaxCachedEntries = 64;

// Clears what a listing held for its last folder; its buffers stay for the next one. No other
// thread sees it.
void reset(Listing& l) {
    l.parent = l.openFrom = l.pinned = nullptr;
    l.pinnedFd = false;
    l.slot = l.count = 0;
    l.place.reset();
    l.head = {};
    l.root = l.followLink = l.plannedByType = l.walkDescribes = l.countedAhead = false;
    l.error = 0;
    l.key = {};
    l.names.clear();
    l.order.clear();
    l.described.clear();
    l.enterable.clear();
    l.childPlaces.clear();
    l.resourceFailed = l.retried = false;
    ReaderWorkers::resetPieces(l);
    l.children.clear();
    l.nextChild.store(0, std::memory_order_relaxed);
    l.inFrontier.unshared() = l.frontierHoldsFd.unshared() = false;
    l.piecesHoldFd.store(false, std::memory_order_relaxed);
    l.walkNext = 0;
    l.state.store(0, std::memory_order_relaxed);
    l.owners.store(0, std::memory_order_relaxed);
    l.fd.store(-1, std::memory_order_relaxed);
    l.fdUsers.store(0, std::memory_order_relaxed);
}

// The entries a listing keeps room for, its pieces' included.
std::size_t heldEntries(const Listing& l) {
    std::size_t entries = l.entries.capacity();
    for (const auto& piece : l.ring)
        entries += piece->entries.capacity();
    return entries;
}

// A listing (a large folder's entries or room for its pieces) that would hold too much among the
// spares.
bool tooLargeToKeep(const Listing& l) {
    return heldEntries(l) > kMaxSpareEntries / 4;
}

} // namespace

ReaderWorkers::ReaderWorkers() {
    spare.reserve(kMaxSpareListings);
}

ReaderWorkers::~ReaderWorkers() {
    // No thread is left. The list of folders with pieces still holds its references when the workers
    // stopped pruning it (the system ran short), and listings let go under the lock may be waiting
    // to be given back.
    for (Listing* l : pieced.unshared()) {
        releasePiecesFd(l);
        if (l->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete l;
    }
    for (Listing* l = retired.unshared(); l;)
        delete std::exchange(l, l->retiredNext);
    for (Listing* l : spare)
        delete l;
}

void ReaderWorkers::prepareCache(SpareCache& cache, std::size_t batch) {
    // A cache holds at most two batches, and one more until recycle gives some back.
    cache.batch = std::max<std::size_t>(batch, 1);
    cache.held.reserve(2 * cache.batch + 1);
}

Listing* ReaderWorkers::acquire(SpareCache& cache) {
    std::vector<Listing*>& held = cache.held;
    if (held.empty()) {
        std::lock_guard lock(spareMutex);
        const std::size_t n = std::min(cache.batch, spare.size());
        for (std::size_t i = 0; i < n; ++i) {
            Listing* l = spare.back();
            spare.pop_back();
            spareEntries -= heldEntries(*l);
            held.push_back(l);
        }
    }
    Listing* l;
    if (held.empty()) {
        l = new Listing;
    } else {
        l = held.back();
        held.pop_back();
        reset(*l); // here, on the thread that makes a listing, not on the walk that let it go
    }
    return l;
}

void ReaderWorkers::recycle(SpareCache& cache, Listing* l) {
    if (tooLargeToKeep(*l)) {
        delete l;
        return;
    }
    cache.held.push_back(l);
    if (heldEntries(*l) > kMaxCachedEntries)
        returnSpares(cache, cache.held.size() - 1);
    else if (cache.held.size() > 2 * cache.batch)
        returnSpares(cache, cache.batch);
}

void ReaderWorkers::recycleChain(SpareCache& cache, Listing* chain) {
    while (chain)
        recycle(cache, std::exchange(chain, chain->retiredNext));
}

void ReaderWorkers::returnSpares(SpareCache& cache, std::size_t keep) {
    // Those the shared spares have no room for move down to held[keep], and on, and are deleted
    // once the lock is let go.
    std::vector<Listing*>& held = cache.held;
    std::size_t surplus = keep;
    {
        std::lock_guard lock(spareMutex);
        for (std::size_t i = keep; i < held.size(); ++i) {
            Listing* l = held[i];
            const std::size_t entries = heldEntries(*l);
            if (spare.size() >= kMaxSpareListings || spareEntries + entries > kMaxSpareEntries) {
                held[surplus++] = l;
                continue;
            }
            spare.push_back(l); // within the room made at the start
            spareEntries += entries;
        }
    }
    for (std::size_t i = keep; i < surplus; ++i)
        delete held[i];
    held.resize(keep);
}

void ReaderWorkers::unuseFd(Listing* l) {
    if (l->fdUsers.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const int fd = l->fd.exchange(-1, std::memory_order_acq_rel);
    if (fd < 0) return;
    ::close(fd);
    openFds.fetch_sub(1, std::memory_order_relaxed);
}

int ReaderWorkers::useFd(Listing* l) {
    int users = l->fdUsers.load(std::memory_order_relaxed);
    do {
        if (users <= 0) return -1;
    } while (!l->fdUsers.compare_exchange_weak(users, users + 1, std::memory_order_acq_rel));
    const int fd = l->fd.load(std::memory_order_acquire);
    if (fd < 0) l->fdUsers.fetch_sub(1, std::memory_order_acq_rel); // shed meanwhile: by path
    return fd;
}

void ReaderWorkers::unpin(SpareCache& cache, Listing* l) {
    Listing* from = std::exchange(l->pinned, nullptr);
    if (!from) return;
    if (std::exchange(l->pinnedFd, false)) unuseFd(from);
    letGo(cache, from);
}

void ReaderWorkers::drop(SpareCache& cache, Listing* top) {
    top->walkStackNext = nullptr;
    for (Listing* todo = top; todo;) {
        Listing* l = std::exchange(todo, todo->walkStackNext);
        const std::uint32_t before = l->state.fetch_or(kDropped, std::memory_order_acq_rel);
        if (!(before & kEntered)) {
            if (l->countedAhead) listingsAhead.fetch_sub(1, std::memory_order_relaxed);
            if (before & kDone) entriesAhead.fetch_sub(l->count, std::memory_order_relaxed);
        }
        bool releaseFd = false;
        bool untaken = false;
        // One no thread took yet, or one whose children may still be claimed: the lock decides.
        if (!(before & kTaken) ||
            ((before & kDone) && l->nextChild.load(std::memory_order_acquire) < l->enterable.size())) {
            WorkersLock lock(mutex);
            if (wanted(lock) == l) {
                wanted(lock) = nullptr;
                noteFrontierWork(lock);
            }
            untaken = !l->has(kTaken); // and no thread takes it now
            releaseFd = leaveFrontier(lock, l);
        }
        if (releaseFd) unuseFd(l);
        if (untaken) unpin(cache, l); // the folder it was to be opened from
        if (before & kDone) {
            if (l->pieced) releasePiecesFd(l);
            // Children claimed and not entered go too; no more are claimed now.
            const std::size_t claimed =
                std::min<std::size_t>(l->nextChild.load(std::memory_order_acquire), l->children.size());
            for (std::size_t k = 0; k < claimed; ++k) {
                Listing* c = std::atomic_ref(l->children[k]).exchange(nullptr, std::memory_order_acquire);
                if (!c) continue;
                c->parent = nullptr;
                c->walkStackNext = std::exchange(todo, c);
            }
        }
        letGo(cache, l); // the walk's reference
    }
}

} // namespace readahead_detail
