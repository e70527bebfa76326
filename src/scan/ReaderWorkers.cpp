#include "scan/ReaderWorkers.h"

#include "foundation/files/PathAt.h"
#include "foundation/report/ExceptionFilter.h"
#include "scan/DirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace readahead_detail {

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Spare listings kept for reuse, and the entries their buffers may hold all together.
constexpr std::size_t kMaxSpareListings = 512;
constexpr std::size_t kMaxSpareEntries = 16 * 1024;
// Listings a thread takes from the shared spares at once, and keeps before it gives some back. A
// thread keeps only listings of few entries: the others go back at once, where the limits hold.
constexpr std::size_t kSpareBatch = 8;
constexpr std::size_t kMaxCachedSpares = 2 * kSpareBatch;
constexpr std::size_t kMaxCachedEntries = 64;
// A folder of at most this many subfolders gets their places made by the thread that reads it,
// out of the lock; those of more are made one by one as they are claimed.
constexpr std::size_t kChildPlacesAhead = 256;
// How far beyond the limits the workers may read folders that the walk needs before the farthest
// one read ahead: multiples of the limit of folders and of the limit of entries (which is what
// takes memory).
constexpr std::size_t kCatchUpListings = 4;
constexpr std::size_t kCatchUpEntries = 2;
// A folder taken while at most this many are read ahead of the walk is only listed: the walk, which
// would otherwise wait, describes its entries, and the worker goes on to the next folder. On a
// chain of folders, where each folder waits for the one above it, that halves the work of the one
// thread that can read.
constexpr std::size_t kWalkCloseBehind = 2;

// The folder at a place (O_PATH): below a root opened from a descriptor, from that folder by the
// names below it; else by its whole path.
int openPlace(const Position& place) {
    std::vector<const Position*> chain;
    for (const Position* p = &place; p; p = p->up.get())
        chain.push_back(p);
    const Position& root = *chain.back();
    if (!root.folder) return openFolderPath(place.path());
    std::string below;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        below.append((*it)->name).push_back('/');
    return openFolderPathAt(root.folder->get(), below);
}

// openat that fails with EXDEV instead of crossing onto another file system (nor mounts one that
// waits to be mounted automatically), where the kernel can tell; else plain openat.
int openatSameFileSystem(int dirfd, const char* name, int flags) {
    static std::atomic<bool> unsupported{false};
    if (!unsupported.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_XDEV;
        const long fd = ::syscall(SYS_openat2, dirfd, name, &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
        unsupported.store(true, std::memory_order_relaxed);
    }
    return ::openat(dirfd, name, flags);
}

// The longest name a string holds in itself, without allocating.
const std::size_t kNameInPlace = std::string().capacity();

// Describes entry i of l into out. Its name is put in only when the string holds it in itself: a
// longer one stays in l.names alone (out's name is empty), so that no entry allocates a name and
// no listing let go frees names one by one; the walk is handed such an entry with its name.
bool describeListed(int fd, const Listing& l, std::size_t i, ListedEntry& out, int& err) {
    const char* name = l.names.data() + l.order[i];
    if (!describeEntryFacts(fd, name, out, err)) return false;
    const std::size_t length = std::strlen(name);
    if (length <= kNameInPlace)
        out.info.name.assign(name, length);
    else
        out.info.name.clear();
    return true;
}

// Clears what a listing held for its last folder; its buffers stay for the next one.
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
    l.inFrontier = l.frontierHoldsFd = false;
    l.piecesHoldFd.store(false, std::memory_order_relaxed);
    l.walkNext = 0;
    l.state.store(0, std::memory_order_relaxed);
    l.owners.store(0, std::memory_order_relaxed);
    l.fd.store(-1, std::memory_order_relaxed);
    l.fdUsers.store(0, std::memory_order_relaxed);
}

// The entries a listing keeps room for, its pieces' included.
std::size_t heldEntries(const Listing& l) {
    std::size_t entries = l.entries.size();
    for (const auto& piece : l.ring)
        entries += piece->entries.size();
    return entries;
}

// A listing (a large folder's entries or room for its pieces) that would hold too much among the
// spares.
bool tooLargeToKeep(const Listing& l) {
    return heldEntries(l) > kMaxSpareEntries / 4;
}

} // namespace

void sleepOn(const std::atomic<std::uint32_t>& word, std::uint32_t seen, int timeoutMs) {
    struct timespec limit {};
    if (timeoutMs >= 0) {
        limit.tv_sec = timeoutMs / 1000;
        limit.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
    }
    ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
              timeoutMs >= 0 ? &limit : nullptr, nullptr, 0);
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

ReaderWorkers::ReaderWorkers() {
    spare.reserve(kMaxSpareListings);
}

ReaderWorkers::~ReaderWorkers() {
    for (Listing* l : spare)
        delete l;
}

void ReaderWorkers::prepareCache(SpareCache& cache) {
    // A cache holds at most kMaxCachedSpares, and one more until recycle gives some back.
    cache.reserve(kMaxCachedSpares + 1);
}

Listing* ReaderWorkers::acquire(SpareCache& cache) {
    if (cache.empty()) {
        std::lock_guard lock(spareMutex);
        const std::size_t n = std::min(kSpareBatch, spare.size());
        for (std::size_t i = 0; i < n; ++i) {
            Listing* l = spare.back();
            spare.pop_back();
            spareEntries -= heldEntries(*l);
            cache.push_back(l);
        }
    }
    Listing* l;
    if (cache.empty()) {
        l = new Listing;
    } else {
        l = cache.back();
        cache.pop_back();
        reset(*l); // here, on the thread that makes a listing, not on the walk that let it go
    }
    return l;
}

void ReaderWorkers::recycle(SpareCache& cache, Listing* l) {
    if (tooLargeToKeep(*l)) {
        delete l;
        return;
    }
    cache.push_back(l);
    if (heldEntries(*l) > kMaxCachedEntries)
        returnSpares(cache, cache.size() - 1);
    else if (cache.size() > kMaxCachedSpares)
        returnSpares(cache, kSpareBatch);
}

void ReaderWorkers::recycleChain(SpareCache& cache, Listing* chain) {
    while (chain)
        recycle(cache, std::exchange(chain, chain->retiredNext));
}

void ReaderWorkers::returnSpares(SpareCache& cache, std::size_t keep) {
    // Those the shared spares have no room for move down to cache[keep], and on, and are deleted
    // once the lock is let go.
    std::size_t surplus = keep;
    {
        std::lock_guard lock(spareMutex);
        for (std::size_t i = keep; i < cache.size(); ++i) {
            Listing* l = cache[i];
            const std::size_t entries = heldEntries(*l);
            if (spare.size() >= kMaxSpareListings || spareEntries + entries > kMaxSpareEntries) {
                cache[surplus++] = l;
                continue;
            }
            spare.push_back(l); // within the room made at the start
            spareEntries += entries;
        }
    }
    for (std::size_t i = keep; i < surplus; ++i)
        delete cache[i];
    cache.resize(keep);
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

void ReaderWorkers::ranShort() {
    serialOnly = true;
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

void ReaderWorkers::resetPieces(Listing& l) {
    l.pieced = false;
    l.pieceSize = l.pieceCount = l.nextPiece = l.walkPiece = 0;
    l.describers = 0;
    l.errorPiece = SIZE_MAX;
    for (auto& piece : l.ring) {
        piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
        piece->leftToWalk = false;
    }
}

bool ReaderWorkers::pieceToDescribe(const Listing* l) {
    return l->pieced && !l->has(kDropped) && l->nextPiece < l->pieceCount &&
           l->nextPiece < l->walkPiece + l->ring.size();
}

Listing* ReaderWorkers::piecedWithWork() {
    for (std::size_t i = 0; i < pieced.size();) {
        Listing* l = pieced[i];
        if (l->has(kDropped) || l->nextPiece >= l->pieceCount) {
            pieced[i] = pieced.back();
            pieced.pop_back();
            // The list's reference; the walk or a describer holds another while it needs it.
            if (l->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) retire(l);
            continue;
        }
        if (pieceToDescribe(l)) return l;
        ++i;
    }
    pieceWork.store(!pieced.empty(), std::memory_order_relaxed);
    return nullptr;
}

namespace {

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

bool ReaderWorkers::mayReadAhead() const {
    if (frontier.empty()) return false;
    if (withinLimits()) return true;
    if (!horizon.place ||
        listingsAhead.load(std::memory_order_relaxed) >= kCatchUpListings * limits.listings ||
        entriesAhead.load(std::memory_order_relaxed) >= kCatchUpEntries * limits.entries)
        return false;
    const Listing* first = frontier.back();
    return childBefore(*first, first->nextChild.load(std::memory_order_relaxed), horizon.rank());
}

bool ReaderWorkers::hasWork() {
    if (wanted && !wanted->has(kTaken)) return !serialOnly;
    return !serialOnly && (piecedWithWork() || mayReadAhead());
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
    return below(parent.place, slot, name, parent.pieced ? HardlinkKey{} : parent.entries[index].folderKey);
}

void ReaderWorkers::makeChildPlaces(Listing& l) {
    if (l.enterable.size() > kChildPlacesAhead) return;
    l.childPlaces.resize(l.enterable.size());
    for (std::size_t slot = 0; slot < l.enterable.size(); ++slot)
        l.childPlaces[slot] = placeOfChild(l, slot);
}

void ReaderWorkers::enterFrontier(Listing* l) {
    const FrontierOrder before;
    // Mostly the folder just read is the deepest: its children come first.
    if (frontier.empty() || before(l, frontier.back())) {
        frontier.push_back(l);
    } else {
        const auto at = std::upper_bound(frontier.begin(), frontier.end(), l,
                                         [&](const Listing* a, const Listing* b) { return before(b, a); });
        frontier.insert(at, l);
    }
    l->inFrontier = true; // once it is there: a failed insertion leaves the frontier as it was
    noteFrontierWork();
}

bool ReaderWorkers::leaveFrontier(Listing* l) {
    if (!l->inFrontier) return false;
    l->inFrontier = false;
    const auto at = std::find(frontier.rbegin(), frontier.rend(), l);
    frontier.erase(std::next(at).base());
    noteFrontierWork();
    return std::exchange(l->frontierHoldsFd, false);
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
        const ListedEntry& e = parent.entries[parent.enterable[c->slot]];
        c->followLink = e.info.kind == EntryKind::FolderLink;
        c->key = e.folderKey;
    }
    c->plan = parent.plan;
}

Listing* ReaderWorkers::makeUnplanned(Listing*& fresh, Listing* openFrom, const std::shared_ptr<Position>& up,
                                      std::size_t slot, const ListedEntry& entry, const ReadAheadPlan& plan) {
    std::shared_ptr<Position> place = below(up, slot, entry.info.name, entry.folderKey);
    Listing* l = std::exchange(fresh, nullptr);
    l->serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
    l->openFrom = openFrom;
    l->place = std::move(place);
    l->headFromPlace();
    l->followLink = entry.info.kind == EntryKind::FolderLink;
    l->key = entry.folderKey;
    l->plan = plan;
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
    l->walkDescribes = l->has(kEntered) || listingsAhead.load(std::memory_order_relaxed) <= kWalkCloseBehind;
    pin(l); // a claimed folder holds it since its claim; one read once more holds it again
    return l->pinnedFd ? l->pinned->fd.load(std::memory_order_relaxed) : -1;
}

void ReaderWorkers::unpin(SpareCache& cache, Listing* l) {
    Listing* from = std::exchange(l->pinned, nullptr);
    if (!from) return;
    if (std::exchange(l->pinnedFd, false)) unuseFd(from);
    letGo(cache, from);
}

Listing* ReaderWorkers::pickPiece() {
    if (serialOnly || !pieceWork.load(std::memory_order_relaxed) || (wanted && !wanted->has(kTaken)))
        return nullptr;
    return piecedWithWork();
}

void ReaderWorkers::setHorizon(const Listing& l) {
    horizon.place = l.place;
    horizon.head = l.head;
    horizon.serial = l.serial;
}

Listing* ReaderWorkers::pick(Listing*& fresh, int& dirfd, bool& claimed) {
    if (serialOnly) return nullptr;
    if (wanted && !wanted->has(kTaken)) {
        Listing* l = std::exchange(wanted, nullptr);
        noteFrontierWork();
        dirfd = take(l);
        return l;
    }
    if (!fresh || !mayReadAhead()) return nullptr;
    Listing* parent = frontier.back();
    const std::size_t slot = parent->nextChild.load(std::memory_order_relaxed);
    Listing* c = nullptr;
    try {
        c = claimChild(fresh, parent, slot, true);
    } catch (...) { // out of memory: the walk claims the child itself
        ranShort();
        return nullptr;
    }
    claimed = true;
    if (!horizon.place || comesBefore(horizon.rank(), c->rank())) setHorizon(*c);
    dirfd = take(c);
    // c holds the descriptor now, so the frontier's hold is never the last one here.
    if (slot + 1 >= parent->enterable.size() && leaveFrontier(parent)) unuseFd(parent);
    return c;
}

int ReaderWorkers::read(Listing& l, int dirfd, std::vector<char>& buffer) {
    if (readHook) readHook(l.place->path());
    int fd = -1;
    const char* name = l.place->name.c_str();
    if (l.root) {
        const int pathFd = openPlace(*l.place);
        if (pathFd >= 0) {
            fd = ::openat(pathFd, ".", kListFlags); // the permission to read is checked here
            const int err = errno;
            ::close(pathFd);
            errno = err;
        }
    } else {
        const int flags = kListFlags | (l.followLink ? 0 : O_NOFOLLOW);
        const auto openIn = [&](int at) {
            return l.plannedByType ? openatSameFileSystem(at, name, flags) : ::openat(at, name, flags);
        };
        if (dirfd >= 0) {
            fd = openIn(dirfd);
        } else {
            const int holderFd = openPlace(*l.place->up);
            if (holderFd >= 0) {
                fd = openIn(holderFd);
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
        if (l.has(kDropped)) { // no one will look at the rest
            l.count = i;
            break;
        }
        int err = 0;
        if (describeListed(fd, l, i, l.entries[i], err))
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
    makeChildPlaces(l);
    std::size_t open = openFds.load(std::memory_order_relaxed);
    do {
        if (l.enterable.empty() || open >= limits.descriptors ||
            keepNoDescriptors.load(std::memory_order_relaxed))
            return -1; // closer closes it
    } while (!openFds.compare_exchange_weak(open, open + 1, std::memory_order_relaxed));
    closer.fd = -1;
    return fd;
}

bool ReaderWorkers::mayDescribeInPieces(const Listing& l, std::size_t n) const {
    // One the walk describes is one piece, so it keeps no descriptor while the walk is below it.
    const bool split = n > limits.splitEntries || (l.walkDescribes && n > 0 && n <= limits.pieceEntries);
    if (!split || l.error != 0 || l.plan.links || keepNoDescriptors.load(std::memory_order_relaxed))
        return false;
    for (std::uint32_t offset : l.order)
        if (entryTypeAt(l.names, offset) == DT_UNKNOWN) return false;
    return true;
}

int ReaderWorkers::readInPieces(Listing& l, std::size_t n, int& fd) {
    l.count = n;
    l.pieced = true;
    l.pieceSize = limits.pieceEntries;
    l.pieceCount = (n + l.pieceSize - 1) / l.pieceSize;
    const std::size_t slots = std::min(limits.piecesAhead, l.pieceCount);
    while (l.ring.size() < slots)
        l.ring.push_back(std::make_unique<Piece>());
    l.ring.resize(slots);
    // The room of the largest piece, now: describing a piece then allocates nothing for its room,
    // so a piece that runs short of memory still tells which of its entries were described.
    const std::size_t room = std::min(l.pieceSize, n);
    for (auto& piece : l.ring) {
        piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
        if (piece->entries.size() < room) piece->entries.resize(room);
        piece->described.reserve(room);
    }
    if (l.plan.folders)
        for (std::size_t i = 0; i < n; ++i)
            if (entryTypeAt(l.names, l.order[i]) == DT_DIR)
                l.enterable.push_back(static_cast<std::uint32_t>(i));
    makeChildPlaces(l);
    openFds.fetch_add(1, std::memory_order_relaxed);
    return std::exchange(fd, -1);
}

int ReaderWorkers::describePiece(Listing& l, std::size_t p, int fd) {
    Piece& piece = *l.ring[p % l.ring.size()];
    const std::size_t begin = p * l.pieceSize;
    const std::size_t end = std::min(l.count, begin + l.pieceSize);
    piece.described.assign(end - begin, 0); // within the room readInPieces made
    int error = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (l.has(kDropped)) break; // no one will look at the rest
        int err = 0;
        if (describeListed(fd, l, i, piece.entries[i - begin], err))
            piece.described[i - begin] = 1;
        else if (err != ENOENT && error == 0)
            error = err;
    }
    return error;
}

void ReaderWorkers::describeHere(std::unique_lock<SpinningMutex>& lock, Listing* l, std::size_t p,
                                 bool onWalk) {
    ++l->describers;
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
        l->ring[p % l->ring.size()]->leftToWalk = true;
        ranShort();
        if (l->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) retire(l);
        wakeWalkFor(l);
        return;
    }
    // On the walk: its entries stay undescribed, and the failure stands.
    pieceDescribed(l, p, shortOfMemory ? ENOMEM : error);
}

void ReaderWorkers::pieceDescribed(Listing* l, std::size_t p, int error) {
    --l->describers;
    if (error != 0 && p < l->errorPiece) { // the walk's order decides which failure counts
        l->errorPiece = p;
        l->error = error;
    }
    l->ring[p % l->ring.size()]->holds.store(p, std::memory_order_release);
    // The last piece described: the descriptor is no longer needed for them.
    if (l->describers == 0 && l->nextPiece >= l->pieceCount) releasePiecesFd(l);
    if (l->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) retire(l);
    wakeWalkFor(l);
}

void ReaderWorkers::releasePiecesFd(Listing* l) {
    if (l->piecesHoldFd.exchange(false, std::memory_order_acq_rel)) unuseFd(l);
}

int ReaderWorkers::readGuarded(Listing& l, int dirfd, std::vector<char>& buffer) {
    int fd = -1;
    try {
        fd = read(l, dirfd, buffer);
        // The room for the children is there before the listing is: the walk looks at it without
        // the lock once it sees the listing.
        if (!l.enterable.empty()) l.children.assign(l.enterable.size(), nullptr);
        return fd;
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
            openFds.fetch_sub(1, std::memory_order_relaxed);
        }
        l.error = ENOMEM;
        l.resourceFailed = true;
        l.count = 0;
        l.enterable.clear();
        l.childPlaces.clear();
        resetPieces(l);
        return -1;
    }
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
        std::lock_guard lock(mutex);
        ranShort();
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
    if (fresh && !l->enterable.empty() && !l->resourceFailed && !l->has(kDropped) &&
        !keepNoDescriptors.load(std::memory_order_relaxed) &&
        listingsAhead.load(std::memory_order_relaxed) + claimAloneRoom <= limits.listings &&
        entriesAhead.load(std::memory_order_relaxed) + claimAloneRoom * 16 <= limits.entries) {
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

bool ReaderWorkers::publishLocked(Listing* l, const Listing* claimedAlone) {
    bool releaseFd = l->fd.load(std::memory_order_relaxed) >= 0;
    // The child this thread claimed alone may be the farthest ahead.
    if (claimedAlone && (!horizon.place || comesBefore(horizon.rank(), claimedAlone->rank())))
        setHorizon(*claimedAlone);
    if (!l->has(kDropped)) {
        try {
            if (l->pieced && (l->pieceCount > 1 || !l->walkDescribes)) {
                pieced.push_back(l);
                l->owners.fetch_add(1, std::memory_order_relaxed); // the list's
                pieceWork.store(true, std::memory_order_relaxed);
            }
            if (l->nextChild.load(std::memory_order_relaxed) < l->enterable.size()) {
                enterFrontier(l);
                l->frontierHoldsFd = releaseFd; // it keeps this thread's use of the descriptor
                releaseFd = false;
            }
        } catch (...) { // out of memory: the walk claims the children and describes the pieces
            ranShort();
        }
    } else {
        releasePiecesFd(l);
    }
    return releaseFd;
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
            std::lock_guard lock(mutex);
            if (wanted == l) {
                wanted = nullptr;
                noteFrontierWork();
            }
            untaken = !l->has(kTaken); // and no thread takes it now
            releaseFd = leaveFrontier(l);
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

void ReaderWorkers::work(std::shared_ptr<ReaderWorkers> s) {
    const ThreadFaultStack faultStack;
    ::pthread_setname_np(::pthread_self(), "quolmar-reader");
    std::vector<char> buffer;
    SpareCache cache;
    Listing* fresh = nullptr; // to make the next claimed folder from
    std::unique_lock lock(s->mutex, std::defer_lock);
    // Out of memory for the next listing to make: the walk reads on alone.
    const auto refill = [&] {
        if (fresh) return;
        try {
            fresh = s->acquire(cache);
        } catch (...) {
            lock.lock();
            s->ranShort();
            lock.unlock();
        }
    };
    try {
        buffer.resize(kDirentBufferSize);
        prepareCache(cache);
    } catch (...) { // no room to read in: this worker ends at once
        lock.lock();
        s->ranShort();
        --s->liveWorkers;
        s->endCv.notify_all();
        return;
    }
    refill();
    Listing* published = nullptr; // handed over; what needs the lock is still to do
    Listing* next = nullptr;      // claimed alone, to read next
    int nextDirfd = -1;
    lock.lock();
    for (;;) {
        const std::uint32_t signal = s->workSignal.load(std::memory_order_seq_cst);
        const bool releaseFd = published && s->publishLocked(published, next);
        Listing* piece = nullptr;
        Listing* l = std::exchange(next, nullptr);
        int dirfd = nextDirfd;
        bool claimed = false; // from the frontier: describeClaim is still to do
        if (!l && !s->shutdown.load(std::memory_order_relaxed) && !(piece = s->pickPiece()))
            l = s->pick(fresh, dirfd, claimed);
        // Work left for another: one sleeping worker is woken, which wakes the next in turn.
        const bool more = (piece || l) && s->idleWorkers.load(std::memory_order_seq_cst) > 0 && s->hasWork();
        if (piece) s->describeHere(lock, piece, piece->nextPiece++, false);
        Listing* retired = std::exchange(s->retired, nullptr);
        lock.unlock();
        if (more) s->wakeWorker();
        s->recycleChain(cache, retired);
        if (published) {
            if (releaseFd) s->unuseFd(published);
            s->letGo(cache, published); // this thread's reference
            published = nullptr;
        }
        refill();
        if (claimed) s->describeClaim(l); // it holds the parent, whose listing no longer changes
        for (; l; l = std::exchange(next, nullptr)) {
            const int fd = s->readGuarded(*l, dirfd, buffer);
            if (s->publish(cache, l, fd, fresh, next, nextDirfd)) {
                published = l; // the lock has more to do with it before its child is read
                break;
            }
            refill();
            dirfd = nextDirfd;
        }
        if (!l && !piece && !published) {
            if (s->shutdown.load(std::memory_order_relaxed)) break;
            // Nothing to do: sleep until a waker moves the signal on (also if it did since it was
            // read before looking for work).
            s->idleWorkers.fetch_add(1, std::memory_order_seq_cst);
            // A wake sent while no worker was idle is taken up here: the look below sees its work.
            s->waking.store(false, std::memory_order_seq_cst);
            lock.lock();
            const bool work = s->hasWork() || s->shutdown.load(std::memory_order_relaxed);
            lock.unlock();
            if (!work) sleepOn(s->workSignal, signal, -1);
            s->idleWorkers.fetch_sub(1, std::memory_order_seq_cst);
            s->waking.store(false, std::memory_order_seq_cst);
        }
        lock.lock();
    }
    if (fresh) s->recycle(cache, fresh);
    s->returnSpares(cache, 0);
    lock.lock();
    --s->liveWorkers;
    s->endCv.notify_all();
}

} // namespace readahead_detail
