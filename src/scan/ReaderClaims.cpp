// Claiming: which folder a reader takes next. Folders are claimed in the walk's order from the
// frontier (the folders whose subfolders are still to be claimed), within the limits of the
// look-ahead; the folder the walk waits for comes before all of them.
#include "scan/ReaderWorkers.h"

#include <algorithm>

namespace readahead_detail {

namespace {

// A folder of at most this many subfolders gets their places made by the thread that reads it,
// out of the lock; those of more are made one by one as they are claimed.
constexpr std::size_t kChildPlacesAhead = 256;
// How far beyond the limits the workers may read folders that the walk needs before the farthest
// one read ahead: multiples of the limit of folders and of the limit of entries (which is what
// takes memory).
constexpr std::size_t kCatchUpListings = 4;
constexpr std::size_t kCatchUpEntries = 2;

// Whether the child in this slot of parent comes before the horizon in the walk's order.
bool childBefore(const Listing& parent, std::size_t slot, const Rank& horizon) {
    const Rank p = parent.rank();
    switch (relate(p, horizon)) {
    case Relation::Before:
        return true;
    case Relation::Above: // the horizon lies below a child of parent
        return slot <= slotAt(horizon, p.place->depth + 1);
    default:
        return false;
    }
}

} // namespace

bool ReaderWorkers::mayReadAhead(const WorkersLock& lock) const {
    const std::vector<Listing*>& open = frontier(lock);
    if (open.empty()) return false;
    if (withinLimits()) return true;
    const Horizon& farthest = horizon(lock);
    if (!farthest.place ||
        listingsAhead.load(std::memory_order_relaxed) >= kCatchUpListings * limits.listings ||
        entriesAhead.load(std::memory_order_relaxed) >= kCatchUpEntries * limits.entries)
        return false;
    const Listing* first = open.back();
    return childBefore(*first, first->nextChild.load(std::memory_order_relaxed), farthest.rank());
}

bool ReaderWorkers::hasWork(WorkersLock& lock) {
    if (serialOnly(lock)) return false;
    if (const Listing* w = wanted(lock); w && !w->has(kTaken)) return true;
    return piecedWithWork(lock) || mayReadAhead(lock);
}

std::shared_ptr<Position> ReaderWorkers::below(const std::shared_ptr<Position>& up, std::size_t slot,
                                               std::string_view name, const HardlinkKey& key) {
    auto p = std::make_shared<Position>();
    p->up = up;
    p->name = name;
    p->slot = static_cast<std::uint32_t>(slot);
    p->depth = up->depth + 1;
    p->key = key;
    return p;
}

std::shared_ptr<Position> ReaderWorkers::placeOfChild(const Listing& parent, std::size_t slot) {
    const std::uint32_t index = parent.enterable[slot];
    const char* name = parent.names.data() + parent.order[index];
    if (parent.pieced) return below(parent.place, slot, name, {});
    const KeptEntry& e = parent.keptFolder(index);
    return below(parent.place, slot, name, keptFolderKey(e, keptLinkOf(e, parent.links)));
}

void ReaderWorkers::makeChildPlaces(Listing& l) {
    if (l.enterable.size() > kChildPlacesAhead) return;
    l.childPlaces.resize(l.enterable.size());
    for (std::size_t slot = 0; slot < l.enterable.size(); ++slot)
        l.childPlaces[slot] = placeOfChild(l, slot);
}

void ReaderWorkers::enterFrontier(WorkersLock& lock, Listing* l) {
    std::vector<Listing*>& open = frontier(lock);
    const FrontierOrder before;
    // Mostly the folder just read is the deepest: its children come first.
    if (open.empty() || before(l, open.back())) {
        open.push_back(l);
    } else {
        const auto at = std::upper_bound(open.begin(), open.end(), l,
                                         [&](const Listing* a, const Listing* b) { return before(b, a); });
        open.insert(at, l);
    }
    l->inFrontier(lock) = true; // once it is there: a failed insertion leaves the frontier as it was
    noteFrontierWork(lock);
}

bool ReaderWorkers::leaveFrontier(WorkersLock& lock, Listing* l) {
    if (!l->inFrontier(lock)) return false;
    l->inFrontier(lock) = false;
    std::vector<Listing*>& open = frontier(lock);
    const auto at = std::find(open.rbegin(), open.rend(), l);
    open.erase(std::next(at).base());
    noteFrontierWork(lock);
    return std::exchange(l->frontierHoldsFd(lock), false);
}

Listing* ReaderWorkers::claimChild(Listing*& fresh, Listing* parent, std::size_t slot, bool ahead) {
    // The place first: the one step that may run short of memory.
    std::shared_ptr<Position> place = slot < parent->childPlaces.size() ? std::move(parent->childPlaces[slot])
                                                                        : placeOfChild(*parent, slot);
    Listing* c = std::exchange(fresh, nullptr);
    c->serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
    c->countedAhead = ahead;
    c->parent = c->openFrom = parent;
    c->slot = slot;
    c->place = std::move(place);
    c->headBelow(*parent);
    c->owners.store(1, std::memory_order_relaxed); // the walk's, until it lets go of it
    // The claim holds parent and counts as read ahead before the walk can see it: from then on the
    // walk may let go of parent, or drop the claim, without the lock.
    pin(c);
    if (ahead) listingsAhead.fetch_add(1, std::memory_order_seq_cst);
    // The walk looks at a child without the lock once it sees parent's listing.
    std::atomic_ref(parent->children[slot]).store(c, std::memory_order_release);
    parent->nextChild.store(
        std::max(parent->nextChild.load(std::memory_order_relaxed), static_cast<std::uint32_t>(slot + 1)),
        std::memory_order_release);
    return c;
}

void ReaderWorkers::describeClaim(Listing* c) {
    const Listing& parent = *c->pinned; // the walk may cut c off from its parent meanwhile
    if (parent.pieced) {
        c->plannedByType = true;
    } else {
        const KeptEntry& e = parent.keptFolder(parent.enterable[c->slot]);
        c->followLink = e.kind == EntryKind::FolderLink;
        c->key = keptFolderKey(e, keptLinkOf(e, parent.links));
    }
    c->plan = parent.plan;
}

Listing* ReaderWorkers::makeUnplanned(WorkersLock& lock, Listing*& fresh, Listing* openFrom,
                                      const std::shared_ptr<Position>& up, std::size_t slot,
                                      const ListedEntry& entry, const ReadAheadPlan& readPlan) {
    (void)lock; // no reader may claim a child of openFrom meanwhile
    std::shared_ptr<Position> place = below(up, slot, entry.info.name, entry.folderKey);
    Listing* l = std::exchange(fresh, nullptr);
    l->serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
    l->openFrom = openFrom;
    l->place = std::move(place);
    l->headFromPlace();
    l->followLink = entry.info.kind == EntryKind::FolderLink;
    l->key = entry.folderKey;
    l->plan = readPlan;
    l->owners.store(1, std::memory_order_relaxed);
    return l;
}

void ReaderWorkers::pin(Listing* l) {
    Listing* from = l->openFrom;
    if (!from || l->pinned) return;
    from->owners.fetch_add(1, std::memory_order_relaxed);
    l->pinned = from;
    l->pinnedFd = useFd(from) >= 0;
}

int ReaderWorkers::take(Listing* l) {
    l->state.fetch_or(kTaken, std::memory_order_relaxed);
    l->owners.fetch_add(1, std::memory_order_relaxed); // the reading thread's
    // Not while reads wait: the walk would wait for the storage on its own, one entry after another.
    l->walkDescribes =
        !readsWait.load(std::memory_order_relaxed) &&
        (l->has(kEntered) || listingsAhead.load(std::memory_order_relaxed) <= kWalkCloseBehind);
    pin(l); // a claimed folder holds it since its claim; one read once more holds it again
    return l->pinnedFd ? l->pinned->fd.load(std::memory_order_relaxed) : -1;
}

void ReaderWorkers::setHorizon(WorkersLock& lock, const Listing& l) {
    Horizon& farthest = horizon(lock);
    farthest.place = l.place;
    farthest.head = l.head;
    farthest.serial = l.serial;
}

Listing* ReaderWorkers::pick(WorkersLock& lock, Listing*& fresh, int& dirfd, bool& claimed) {
    if (serialOnly(lock)) return nullptr;
    if (Listing* w = wanted(lock); w && !w->has(kTaken)) {
        wanted(lock) = nullptr;
        noteFrontierWork(lock);
        dirfd = take(w);
        return w;
    }
    if (!fresh || !mayReadAhead(lock)) return nullptr;
    Listing* parent = frontier(lock).back();
    const std::size_t slot = parent->nextChild.load(std::memory_order_relaxed);
    Listing* c = nullptr;
    try {
        c = claimChild(fresh, parent, slot, true);
    } catch (...) { // out of memory: the walk claims the child itself
        ranShort(lock);
        return nullptr;
    }
    claimed = true;
    if (const Horizon& farthest = horizon(lock); !farthest.place || comesBefore(farthest.rank(), c->rank()))
        setHorizon(lock, *c);
    dirfd = take(c);
    // c holds the descriptor now, so the frontier's hold is never the last one here.
    if (slot + 1 >= parent->enterable.size() && leaveFrontier(lock, parent)) unuseFd(parent);
    return c;
}

} // namespace readahead_detail
