// Describing: the entries of a folder the way the walk sees them. A folder of many entries is
// described in pieces while the walk goes through it: several readers describe pieces at once, and
// only so many are held ahead of the walk, in a ring of rooms the walk frees as it passes them.
#include "scan/ReaderWorkers.h"

#include "scan/DirectoryListing.h"

#include <cerrno>
#include <cstring>

namespace readahead_detail {

bool ReaderWorkers::describeListed(int fd, const Listing& l, std::size_t i, KeptEntry& out,
                                   std::vector<KeptLink>& links, ListedEntry& scratch, int& err) {
    if (!describeEntryFacts(fd, l.names.data() + l.order[i], scratch, err)) return false;
    keepEntry(scratch, out, links);
    return true;
}

void ReaderWorkers::resetPieces(Listing& l) {
    l.pieced = false;
    l.pieceSize = l.pieceCount = 0;
    l.nextPiece.unshared() = l.walkPiece.unshared() = 0;
    l.describers.unshared() = 0;
    l.errorPiece.unshared() = SIZE_MAX;
    for (auto& piece : l.ring) {
        piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
        piece->leftToWalk.unshared() = false;
    }
}

bool ReaderWorkers::pieceToDescribe(WorkersLock& lock, Listing* l) {
    const std::size_t next = l->nextPiece(lock);
    return l->pieced && !l->has(kDropped) && next < l->pieceCount &&
           next < l->walkPiece(lock) + l->ring.size();
}

Listing* ReaderWorkers::piecedWithWork(WorkersLock& lock) {
    std::vector<Listing*>& list = pieced(lock);
    for (std::size_t i = 0; i < list.size();) {
        Listing* l = list[i];
        if (l->has(kDropped) || l->nextPiece(lock) >= l->pieceCount) {
            list[i] = list.back();
            list.pop_back();
            letGoLocked(lock, l); // the list's; the walk or a describer holds another while it needs it
            continue;
        }
        if (pieceToDescribe(lock, l)) return l;
        ++i;
    }
    pieceWork.store(!list.empty(), std::memory_order_relaxed);
    return nullptr;
}

Listing* ReaderWorkers::pickPiece(WorkersLock& lock) {
    if (serialOnly(lock) || !pieceWork.load(std::memory_order_relaxed)) return nullptr;
    if (const Listing* w = wanted(lock); w && !w->has(kTaken)) return nullptr;
    return piecedWithWork(lock);
}

int ReaderWorkers::describePiece(Listing& l, std::size_t p, int fd) {
    Piece& piece = *l.ring[p % l.ring.size()];
    const std::size_t begin = p * l.pieceSize;
    const std::size_t end = std::min(l.count, begin + l.pieceSize);
    piece.links.clear();
    // Within the room readInPieces made: only a run of plain files may need more.
    EntryKeeper keeper(piece.entries, piece.described, l.plan.plainFiles ? &piece.plainRuns : nullptr,
                       static_cast<std::uint32_t>(begin));
    int error = 0;
    KeptEntry kept;
    ListedEntry scratch;
    for (std::size_t i = begin; i < end; ++i) {
        if (l.has(kDropped)) break; // no one will look at the rest
        int err = 0;
        const bool described = describeListed(fd, l, i, kept, piece.links, scratch, err);
        if (!described && err != ENOENT && error == 0) error = err;
        keeper.add(described ? &kept : nullptr);
    }
    return error;
}

void ReaderWorkers::describeHere(WorkersLock& lock, Listing* l, std::size_t p, bool onWalk) {
    ++l->describers(lock);
    l->owners.fetch_add(1, std::memory_order_relaxed);
    const int fd = useFd(l); // held by the pieces left, this one among them
    lock.unlock();
    int error = 0;
    bool shortOfMemory = false;
    try {
        error = describePiece(*l, p, fd);
    } catch (...) {
        shortOfMemory = true;
    }
    if (fd >= 0) unuseFd(l);
    lock.lock();
    if (shortOfMemory && !onWalk) {
        // The walk describes it on its own thread; until then it counts as a describer, so the
        // pieces keep the descriptor.
        l->ring[p % l->ring.size()]->leftToWalk(lock) = true;
        ranShort(lock);
        letGoLocked(lock, l);
        wakeWalkFor(l);
        return;
    }
    // On the walk: its entries stay undescribed, and the failure stands.
    pieceDescribed(lock, l, p, shortOfMemory ? ENOMEM : error);
}

void ReaderWorkers::pieceDescribed(WorkersLock& lock, Listing* l, std::size_t p, int error) {
    --l->describers(lock);
    if (error != 0 && p < l->errorPiece(lock)) { // the walk's order decides which failure counts
        l->errorPiece(lock) = p;
        l->error = error;
    }
    l->ring[p % l->ring.size()]->holds.store(p, std::memory_order_release);
    // The last piece described: the descriptor is no longer needed for them.
    if (l->describers(lock) == 0 && l->nextPiece(lock) >= l->pieceCount) releasePiecesFd(l);
    letGoLocked(lock, l);
    wakeWalkFor(l);
}

void ReaderWorkers::releasePiecesFd(Listing* l) {
    if (l->piecesHoldFd.exchange(false, std::memory_order_acq_rel)) unuseFd(l);
}

} // namespace readahead_detail
