// Handing over: a read folder goes to the walk by its state alone (release and acquire), the
// thread that read it claims its first subfolder to read next while the look-ahead has room, and
// what needs the lock follows (the frontier for its other subfolders, the list of folders with
// pieces to describe). Waking: the workers and the walk sleep on futex words.
#include "scan/ReaderWorkers.h"

#include <cerrno>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace readahead_detail {

bool sleepOn(const std::atomic<std::uint32_t>& word, std::uint32_t seen, int timeoutMs) {
    struct timespec limit {};
    if (timeoutMs >= 0) {
        limit.tv_sec = timeoutMs / 1000;
        limit.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
    }
    return ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
                     timeoutMs >= 0 ? &limit : nullptr, nullptr, 0) == 0 ||
           errno != ETIMEDOUT;
}

void wakeOne(std::atomic<std::uint32_t>& word) {
    word.fetch_add(1, std::memory_order_seq_cst);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void wakeAll(std::atomic<std::uint32_t>& word) {
    word.fetch_add(1, std::memory_order_seq_cst);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
              nullptr, 0);
}

void ReaderWorkers::ranShort(WorkersLock& lock) {
    serialOnly(lock) = true;
    keepNoDescriptors.store(true, std::memory_order_relaxed);
    wakeWalk();
}

void ReaderWorkers::wakeWorker() {
    if (idleWorkers.load(std::memory_order_seq_cst) > 0 && !waking.exchange(true, std::memory_order_seq_cst))
        wakeOne(workSignal);
}

void ReaderWorkers::wakeWalkFor(const Listing* l) {
    if (walkAwaits.load(std::memory_order_seq_cst) == l) wakeOne(walkSignal);
}

void ReaderWorkers::wakeWalk() {
    if (walkAwaits.load(std::memory_order_seq_cst) != nullptr) wakeOne(walkSignal);
}

bool ReaderWorkers::publish(SpareCache& cache, Listing* l, int fd, Listing*& fresh, Listing*& next,
                            int& nextDirfd) {
    const bool failed = l->resourceFailed;
    if (failed) { // read again by the walk, or the error stands: no children from it
        l->enterable.clear();
        l->children.clear();
        if (fd >= 0) {
            ::close(fd);
            openFds.fetch_sub(1, std::memory_order_relaxed);
            fd = -1;
        }
        // The workers take no folder from here on: the walk reads each one itself (this one again,
        // from the moment it is handed over).
        WorkersLock lock(mutex);
        ranShort(lock);
    }
    unpin(cache, l);
    if (fd >= 0) {
        // This thread's use until the lock decides, and the pieces' while they are left.
        l->fd.store(fd, std::memory_order_relaxed);
        l->fdUsers.store(l->pieced ? 2 : 1, std::memory_order_relaxed);
        l->piecesHoldFd.store(l->pieced, std::memory_order_relaxed);
    }
    if (!l->retried) foldersRead.fetch_add(1, std::memory_order_relaxed); // read once more: counts once
    // Its first subfolder is this thread's to read next: no other thread sees the folder yet, so it
    // is claimed without the lock, while the look-ahead has room enough for every worker.
    next = nullptr;
    const std::size_t room = claimAloneRoom.load(std::memory_order_relaxed);
    if (fresh && !l->enterable.empty() && !l->resourceFailed && !l->has(kDropped) &&
        !keepNoDescriptors.load(std::memory_order_relaxed) &&
        listingsAhead.load(std::memory_order_relaxed) + room <= limits.listings &&
        entriesAhead.load(std::memory_order_relaxed) + room * 16 <= limits.entries) {
        try {
            next = claimChild(fresh, l, 0, true);
            nextDirfd = take(next);
            describeClaim(next);
        } catch (...) { // out of memory: the child is claimed later, by a worker or the walk
        }
    }
    // What is needed of the listing from here on is taken now: once it is handed over, the walk may
    // read it once more (when its read ran short) and change it.
    const std::size_t count = l->count;
    const std::size_t children = l->enterable.size();
    const bool piecesForWorkers = l->pieced && (l->pieceCount > 1 || !l->walkDescribes);
    // Its entries count as read ahead until the walk enters it, which it may do from here on.
    const bool ahead = !l->has(kEntered);
    if (ahead) entriesAhead.fetch_add(count, std::memory_order_relaxed);
    const std::uint32_t before = l->state.fetch_or(kDone, std::memory_order_seq_cst);
    if (ahead && (before & (kEntered | kDropped))) entriesAhead.fetch_sub(count, std::memory_order_relaxed);
    if (failed)
        wakeWalk(); // it may wait for a folder no worker takes now
    else
        wakeWalkFor(l);
    if (next && (before & kDropped)) { // dropped before the walk could see it: so is its child
        std::atomic_ref(l->children[0]).store(nullptr, std::memory_order_relaxed);
        next->state.fetch_or(kDropped, std::memory_order_relaxed);
        listingsAhead.fetch_sub(1, std::memory_order_seq_cst);
        unpin(cache, next);
        letGo(cache, next); // this thread's
        letGo(cache, next); // the walk's
        next = nullptr;
    }
    const bool childrenLeft = l->nextChild.load(std::memory_order_relaxed) < children;
    if (!(before & kDropped) && (piecesForWorkers || childrenLeft)) return true;
    // Nothing for the lock to do: no descriptor to keep but for the pieces the walk describes.
    if (fd >= 0) unuseFd(l);
    if (before & kDropped) releasePiecesFd(l);
    letGo(cache, l);
    return false;
}

bool ReaderWorkers::publishLocked(WorkersLock& lock, Listing* l, const Listing* claimedAlone) {
    bool releaseFd = l->fd.load(std::memory_order_relaxed) >= 0;
    // The child this thread claimed alone may be the farthest ahead.
    if (const Horizon& farthest = horizon(lock);
        claimedAlone && (!farthest.place || comesBefore(farthest.rank(), claimedAlone->rank())))
        setHorizon(lock, *claimedAlone);
    if (!l->has(kDropped)) {
        try {
            if (l->pieced && (l->pieceCount > 1 || !l->walkDescribes)) {
                pieced(lock).push_back(l);
                l->owners.fetch_add(1, std::memory_order_relaxed); // the list's
                pieceWork.store(true, std::memory_order_relaxed);
            }
            if (l->nextChild.load(std::memory_order_relaxed) < l->enterable.size()) {
                enterFrontier(lock, l);
                l->frontierHoldsFd(lock) = releaseFd; // it keeps this thread's use of the descriptor
                releaseFd = false;
            }
        } catch (...) { // out of memory: the walk claims the children and describes the pieces
            ranShort(lock);
        }
    } else {
        releasePiecesFd(l);
    }
    return releaseFd;
}

} // namespace readahead_detail
