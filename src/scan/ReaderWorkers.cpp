#include "scan/ReaderWorkers.h"

#include "foundation/files/PathAt.h"
#include "foundation/report/ExceptionFilter.h"
#include "scan/DirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace readahead_detail {

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Spare listings kept for reuse, and the entries their buffers may hold all together.
constexpr std::size_t kMaxSpareListings = 512;
constexpr std::size_t kMaxSpareEntries = 16 * 1024;
// A folder of at most this many subfolders gets their places made by the worker that reads it, out
// of the lock; those of more are made one by one as their listings are.
constexpr std::size_t kChildPlacesAhead = 256;
// Places of listings let go that wait for a worker to free them.
constexpr std::size_t kMaxUnusedPlaces = 4096;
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

} // namespace

ReaderWorkers::~ReaderWorkers() {
    for (Listing* l : spare)
        delete l;
}

Listing* ReaderWorkers::acquire() {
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

void ReaderWorkers::release(Listing* l) {
    if (spare.size() >= kMaxSpareListings || spareEntries + l->entries.size() > kMaxSpareEntries) {
        delete l;
        return;
    }
    l->parent = l->openFrom = l->pinned = nullptr;
    l->slot = l->nextChild = l->walkNext = l->count = 0;
    if (serialOnly || unusedPlaces.size() >= kMaxUnusedPlaces) // no worker frees them now
        l->place.reset();
    else
        unusedPlaces.push_back(std::move(l->place));
    l->root = l->followLink = l->plannedByType = l->walkDescribes = false;
    l->error = 0;
    l->key = {};
    l->head = {};
    l->names.clear();
    l->order.clear();
    l->described.clear();
    l->enterable.clear();
    l->childPlaces.clear();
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

void ReaderWorkers::wakeWorker() {
    if (idleWorkers == 0) return;
    if ((wanted && wanted->stage == Stage::Queued) || (!serialOnly && piecedWithWork()) ||
        (!pending.empty() && listingsAhead + wakeRoom <= limits.listings &&
         entriesAhead + wakeRoom * 16 <= limits.entries) ||
        (!withinLimits() && listingsAhead + wakeRoom <= kCatchUpListings * limits.listings &&
         entriesAhead + wakeRoom * 16 <= kCatchUpEntries * limits.entries && mayReadAhead()))
        wakeWorkerDue = true;
}

void ReaderWorkers::unlock(std::unique_lock<SpinningMutex>& lock) {
    const bool worker = wakeWorkerDue, walk = wakeWalkDue;
    wakeWorkerDue = wakeWalkDue = false;
    lock.unlock();
    if (worker) workCv.notify_one();
    if (walk) walkCv.notify_one();
}

void ReaderWorkers::unlockForWalk(std::unique_lock<SpinningMutex>& lock) {
    if (wakeWorkerDue && idleWorkers + 2 <= liveWorkers && !(wanted && wanted->stage == Stage::Queued))
        wakeWorkerDue = false;
    unlock(lock);
}

void ReaderWorkers::resetPieces(Listing& l) {
    l.pieced = false;
    l.pieceSize = l.pieceCount = l.nextPiece = l.walkPiece = 0;
    l.describers = 0;
    l.errorPiece = SIZE_MAX;
    for (auto& piece : l.ring)
        piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
}

bool ReaderWorkers::pieceToDescribe(const Listing* l) {
    return l->pieced && !l->dropped && l->nextPiece < l->pieceCount &&
           l->nextPiece < l->walkPiece + l->ring.size();
}

Listing* ReaderWorkers::piecedWithWork() {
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

bool ReaderWorkers::mayReadAhead() const {
    if (pending.empty()) return false;
    if (withinLimits()) return true;
    return horizon && listingsAhead < kCatchUpListings * limits.listings &&
           entriesAhead < kCatchUpEntries * limits.entries && PendingOrder{}(*pending.begin(), horizon);
}

bool ReaderWorkers::hasWork() {
    return (wanted && wanted->stage == Stage::Queued) || (!serialOnly && piecedWithWork()) || mayReadAhead();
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

Listing* ReaderWorkers::makeUnplanned(Listing* openFrom, const std::shared_ptr<Position>& up,
                                      std::size_t slot, const ListedEntry& entry, const ReadAheadPlan& plan) {
    Listing* l = acquire();
    l->openFrom = openFrom;
    l->place = below(up, slot, entry.info.name, entry.folderKey);
    l->headFromPlace();
    l->followLink = entry.info.kind == EntryKind::FolderLink;
    l->key = entry.folderKey;
    l->plan = plan;
    queue(l);
    return l;
}

std::shared_ptr<Position> ReaderWorkers::placeOfChild(const Listing& parent, std::size_t slot) {
    const std::uint32_t index = parent.enterable[slot];
    if (parent.pieced) return below(parent.place, slot, parent.names.data() + parent.order[index], {});
    const ListedEntry& e = parent.entries[index];
    return below(parent.place, slot, e.info.name, e.folderKey);
}

void ReaderWorkers::makeChildPlaces(Listing& l) {
    if (l.enterable.size() > kChildPlacesAhead) return;
    l.childPlaces.resize(l.enterable.size());
    for (std::size_t slot = 0; slot < l.enterable.size(); ++slot)
        l.childPlaces[slot] = placeOfChild(l, slot);
}

Listing* ReaderWorkers::makeChild(Listing* parent, std::size_t slot) {
    const std::uint32_t index = parent->enterable[slot];
    Listing* c = acquire();
    c->parent = c->openFrom = parent;
    c->slot = slot;
    c->place = slot < parent->childPlaces.size() ? std::move(parent->childPlaces[slot])
                                                 : placeOfChild(*parent, slot);
    c->headBelow(*parent);
    if (parent->pieced) {
        c->plannedByType = true;
    } else {
        const ListedEntry& e = parent->entries[index];
        c->followLink = e.info.kind == EntryKind::FolderLink;
        c->key = e.folderKey;
    }
    c->plan = parent->plan;
    // The walk looks at a child without the lock once it sees parent's listing.
    std::atomic_ref(parent->children[slot]).store(c, std::memory_order_release);
    queue(c);
    wakeWorker();
    return c;
}

void ReaderWorkers::continueChildren(Listing* parent) {
    const std::size_t n = parent->nextChild;
    if (n >= parent->enterable.size()) return;
    if (n > 0 && parent->children[n - 1] && parent->children[n - 1]->stage == Stage::Queued) return;
    makeChild(parent, n);
    parent->nextChild = n + 1;
}

bool ReaderWorkers::childrenToOpen(const Listing* l) const {
    const std::size_t n = l->nextChild;
    return n < l->enterable.size() ||
           (n > 0 && l->children[n - 1] && l->children[n - 1]->stage == Stage::Queued);
}

void ReaderWorkers::closeKept(Listing* l) {
    ::close(l->fd);
    l->fd = -1;
    openFds.fetch_sub(1, std::memory_order_relaxed);
}

int ReaderWorkers::pin(Listing* l) {
    Listing* from = l->openFrom;
    if (!from || from->fd < 0) return -1;
    ++from->pins;
    l->pinned = from;
    return from->fd;
}

void ReaderWorkers::settle(Listing* l) {
    if (l->describers > 0) return; // its descriptor is in use, and so is its room
    const bool piecesLeft = !l->dropped && l->pieced && l->nextPiece < l->pieceCount;
    if (l->fd >= 0 && l->pins == 0 && !piecesLeft && (l->dropped || !childrenToOpen(l))) closeKept(l);
    if (l->dropped && l->stage != Stage::Reading && l->pins == 0) release(l);
}

void ReaderWorkers::drop(Listing* top) {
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

Listing* ReaderWorkers::pickPiece() {
    if (serialOnly || (wanted && wanted->stage == Stage::Queued)) return nullptr;
    return piecedWithWork();
}

Listing* ReaderWorkers::pick() {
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
    l->walkDescribes = l->entered || listingsAhead <= kWalkCloseBehind;
    pin(l);
    if (l->parent) continueChildren(l->parent);
    return l;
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
    for (auto& piece : l.ring)
        piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
    if (l.plan.folders)
        for (std::size_t i = 0; i < n; ++i)
            if (entryTypeAt(l.names, l.order[i]) == DT_DIR)
                l.enterable.push_back(static_cast<std::uint32_t>(i));
    makeChildPlaces(l);
    openFds.fetch_add(1, std::memory_order_relaxed);
    return std::exchange(fd, -1);
}

int ReaderWorkers::describePiece(Listing& l, std::size_t p) {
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

void ReaderWorkers::describeHere(std::unique_lock<SpinningMutex>& lock, Listing* l, std::size_t p) {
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

void ReaderWorkers::pieceDescribed(Listing* l, std::size_t p, int error) {
    --l->describers;
    if (error != 0 && p < l->errorPiece) { // the walk's order decides which failure counts
        l->errorPiece = p;
        l->error = error;
    }
    l->ring[p % l->ring.size()]->holds.store(p, std::memory_order_release);
    if (walkAwaits == l) wakeWalkDue = true;
    settle(l);
}

int ReaderWorkers::readGuarded(Listing& l, int dirfd, std::vector<char>& buffer) {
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

void ReaderWorkers::publish(Listing* l, int fd) {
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
    // The room for the children is there before the listing is: the walk looks at it without the
    // lock once it sees the listing.
    if (!l->dropped && !l->enterable.empty()) l->children.assign(l->enterable.size(), nullptr);
    l->stage = Stage::Done;
    l->done.store(true, std::memory_order_release);
    if (!l->retried) ++foldersRead; // a folder read once more counts once
    if (l->dropped) {
        settle(l);
        return;
    }
    if (!l->entered) entriesAhead += l->count;
    if (l->pieced && (l->pieceCount > 1 || !l->walkDescribes)) { // else the walk describes it
        pieced.push_back(l);
        wakeWorker();
    }
    if (!l->enterable.empty()) continueChildren(l);
    settle(l);
    if (l == walkAwaits) wakeWalkDue = true;
}

void ReaderWorkers::work(std::shared_ptr<ReaderWorkers> s) {
    const ThreadFaultStack faultStack;
    ::pthread_setname_np(::pthread_self(), "quolmar-reader");
    std::vector<char> buffer(kDirentBufferSize);
    std::vector<std::shared_ptr<Position>> unusedPlaces; // freed here, outside the lock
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
        unusedPlaces.swap(s->unusedPlaces);
        s->unlock(lock);
        unusedPlaces.clear();
        const int fd = s->readGuarded(*l, dirfd, buffer);
        lock.lock();
        s->publish(l, fd);
    }
    --s->liveWorkers;
    s->idleCv.notify_all();
}

} // namespace readahead_detail
