#include "scan/ParallelDirectoryReader.h"

#include "scan/ReadAheadListing.h"
#include "scan/ReaderWorkers.h"
#include "scan/SpinningMutex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <utility>

using namespace readahead_detail;

namespace {

// How long the walk spins for a listing before it sleeps.
constexpr auto kWalkSpin = std::chrono::microseconds(50);
// How many entries ahead of the one the walk takes are fetched into its cache.
constexpr std::size_t kPrefetchAhead = 4;
// Asks for the memory of an entry that will soon be read.
void prefetch(const ListedEntry& e) {
    const char* p = reinterpret_cast<const char*>(&e);
    for (std::size_t at = 0; at < sizeof e; at += 64)
        __builtin_prefetch(p + at);
}

// Closed folders let go of together.
constexpr std::size_t kCloseBatch = 16;
// How long the destructor waits for the workers to end before it leaves them to end on their own.
constexpr auto kWorkerEndWait = std::chrono::milliseconds(200);
// A folder is folded only when at most this many entries are left after the folder the walk
// entered: they are found by going through the packed ones before them.
constexpr std::size_t kFoldEntries = 16;

// An entry as a folded folder keeps it: this head, the folder key of a folder link, the name and
// the link text.
struct PackedHead {
    std::int64_t size;
    std::uint64_t dev;
    std::uint64_t ino;
    std::int64_t seconds[3]; // write, birth, access
    std::uint32_t nanoseconds[3];
    std::uint32_t attributes;
    std::uint32_t nlink;
    std::uint32_t targetLength;
    std::uint16_t nameLength;
    EntryKind kind;
    std::uint8_t flags;
};
constexpr std::uint8_t kPackedDescribed = 1;
constexpr std::uint8_t kPackedLinkKey = 2;
constexpr std::uint8_t kPackedTimeValid = 4; // << 0, 1, 2: write, birth, access

void pack(std::vector<char>& out, const ListedEntry* e) {
    PackedHead h{};
    if (e) {
        const EntryInfo& i = e->info;
        h.size = i.size;
        h.dev = i.dev;
        h.ino = i.ino;
        const FileTime* times[3] = {&i.writeTime, &i.birthTime, &i.accessTime};
        for (int t = 0; t < 3; ++t) {
            h.seconds[t] = times[t]->seconds;
            h.nanoseconds[t] = times[t]->nanoseconds;
            if (times[t]->valid) h.flags |= kPackedTimeValid << t;
        }
        h.attributes = i.attributes;
        h.nlink = i.nlink;
        h.targetLength = static_cast<std::uint32_t>(e->target.size());
        h.nameLength = static_cast<std::uint16_t>(i.name.size());
        h.kind = i.kind;
        h.flags |= kPackedDescribed;
        if (i.kind == EntryKind::FolderLink) h.flags |= kPackedLinkKey;
    }
    const char* head = reinterpret_cast<const char*>(&h);
    out.insert(out.end(), head, head + sizeof h);
    if (!e) return;
    if (h.flags & kPackedLinkKey) {
        const char* key = reinterpret_cast<const char*>(&e->folderKey);
        out.insert(out.end(), key, key + sizeof e->folderKey);
    }
    out.insert(out.end(), e->info.name.begin(), e->info.name.end());
    out.insert(out.end(), e->target.begin(), e->target.end());
}

// The packed entry at p into out (reusing its strings); returns the byte after it. described is
// false for an entry that could not be described.
const char* unpack(const char* p, ListedEntry* out, bool& described) {
    PackedHead h;
    std::memcpy(&h, p, sizeof h);
    p += sizeof h;
    described = h.flags & kPackedDescribed;
    const std::size_t keyLength = (h.flags & kPackedLinkKey) ? sizeof(HardlinkKey) : 0;
    if (out && described) {
        EntryInfo& i = out->info;
        i.size = h.size;
        i.dev = h.dev;
        i.ino = h.ino;
        FileTime* times[3] = {&i.writeTime, &i.birthTime, &i.accessTime};
        for (int t = 0; t < 3; ++t)
            *times[t] = {h.seconds[t], h.nanoseconds[t], (h.flags & (kPackedTimeValid << t)) != 0};
        i.attributes = h.attributes;
        i.nlink = h.nlink;
        i.kind = h.kind;
        if (keyLength)
            std::memcpy(&out->folderKey, p, keyLength);
        else if (h.kind == EntryKind::File)
            out->folderKey = {};
        else
            out->folderKey = {h.dev, h.ino};
        i.name.assign(p + keyLength, h.nameLength);
        out->target.assign(p + keyLength + h.nameLength, h.targetLength);
    }
    return p + keyLength + h.nameLength + h.targetLength;
}

// The walk takes the lock ahead of the workers: everything waits for the walk, and it would
// otherwise queue behind every worker that hands over a folder.
std::unique_lock<SpinningMutex> lockForWalk(SpinningMutex& mutex) {
    mutex.lockAhead();
    return {mutex, std::adopt_lock};
}

} // namespace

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
    : m_shared(std::make_shared<ReaderWorkers>()),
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
    ReaderWorkers& s = *m_shared;
    auto lock = lockForWalk(s.mutex);
    while (!m_stack.empty()) {
        if (m_stack.back().listing) m_closed.push_back(m_stack.back().listing);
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
    m_walkBuffer.resize(ReaderWorkers::kDirentBufferSize);
    std::lock_guard lock(m_shared->mutex);
    m_threads.reserve(m_threadCount);
    for (unsigned i = 0; i < m_threadCount; ++i) {
        try {
            m_threads.emplace_back(&ReaderWorkers::work, m_shared);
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
    openRootFrom(path, nullptr);
}

void ParallelDirectoryReader::openRootAt(int folderFd, const std::string& path) {
    // A copy of its own: the workers may still read below the root after the caller let go.
    openRootFrom(path,
                 std::make_shared<const UniqueFd>(::openat(folderFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)));
}

void ParallelDirectoryReader::openRootFrom(const std::string& path, std::shared_ptr<const UniqueFd> folder) {
    startWorkers();
    ReaderWorkers& s = *m_shared;
    auto lock = lockForWalk(s.mutex);
    letClosedGo();
    Listing* l = s.acquire();
    l->root = true;
    l->place = std::make_shared<Position>();
    l->place->name = path;
    l->place->folder = std::move(folder);
    l->place->slot = s.roots++;
    l->headFromPlace();
    l->plan = s.plan;
    l->entered = true;
    s.queue(l);
    s.wanted = l;
    m_stack.push_back({.listing = l});
    s.wakeWorker();
    s.unlock(lock);
}

void ParallelDirectoryReader::openChild(std::size_t index, const ListedEntry& entry,
                                        const std::string& /*path*/) {
    ready();
    ReaderWorkers& s = *m_shared;
    Listing* child =
        m_stack.back().listing && !foldDue() ? readChild(m_stack.back().listing, index) : nullptr;
    if (child) {
        // Its listing is there: entered without the lock, which the workers would otherwise take
        // turns with for every folder. They are told with the next call that takes it.
        m_stack.back().after = static_cast<std::uint32_t>(index + 1);
        m_entered.push_back(child);
        m_stack.push_back({.listing = child, .ready = true});
        if (m_entered.size() >= kCloseBatch) {
            auto lock = lockForWalk(s.mutex);
            letClosedGo();
            s.unlockForWalk(lock);
        }
        return;
    }
    auto lock = lockForWalk(s.mutex);
    letClosedGo(); // a closed sibling first: it is still among parent's children
    foldAbove();
    Open& top = m_stack.back();
    top.after = static_cast<std::uint32_t>(index + 1);
    Listing* parent = top.listing;
    // A folded folder has entered all it planned, so this one was not planned.
    child = parent ? childToEnter(parent, index, entry)
                   : s.makeUnplanned(nullptr, top.place, top.slots, entry, s.plan);

    markEntered(child);
    const bool done = child->stage == Stage::Done;
    if (!done) s.wanted = child;
    // One that ran short of resources is read again by awaitTop.
    m_stack.push_back({.listing = child, .ready = done && !child->readAgain()});
    s.wakeWorker();
    s.unlockForWalk(lock);
}

void ParallelDirectoryReader::markEntered(Listing* child) {
    ReaderWorkers& s = *m_shared;
    child->entered = true;
    if (child == s.horizon) s.horizon = nullptr;
    if (child->stage != Stage::Queued) --s.listingsAhead;
    if (child->stage == Stage::Done) s.entriesAhead -= child->count;
}

namespace {

// The slot among parent's planned children of the entry at index (enterable.size() when it has none
// to its right).
std::size_t slotOf(const readahead_detail::Listing* parent, std::size_t index) {
    const auto& enterable = parent->enterable;
    return static_cast<std::size_t>(
        std::lower_bound(enterable.begin(), enterable.end(), static_cast<std::uint32_t>(index)) -
        enterable.begin());
}

} // namespace

ParallelDirectoryReader::Listing* ParallelDirectoryReader::readChild(Listing* parent,
                                                                     std::size_t index) const {
    const std::size_t slot = slotOf(parent, index);
    if (slot >= parent->enterable.size() || parent->enterable[slot] != index) return nullptr;
    // Made by a worker under the lock; parent's listing, and so the room of its children, is there.
    Listing* child = std::atomic_ref(parent->children[slot]).load(std::memory_order_acquire);
    if (!child || !child->done.load(std::memory_order_acquire) || child->readAgain()) return nullptr;
    return child;
}

void ParallelDirectoryReader::passTo(Listing* parent, std::size_t slot, bool planned) {
    ReaderWorkers& s = *m_shared;
    // Children planned before this entry that the walk passed by will not be opened any more.
    for (std::size_t k = parent->walkNext; k < std::min(slot, parent->nextChild); ++k) {
        if (Listing* skipped = parent->children[k]) {
            parent->children[k] = nullptr;
            skipped->parent = nullptr;
            s.drop(skipped);
        }
    }
    parent->nextChild = std::max(parent->nextChild, slot);
    parent->walkNext = std::max(parent->walkNext, planned ? slot + 1 : slot);
}

ParallelDirectoryReader::Listing* ParallelDirectoryReader::childToEnter(Listing* parent, std::size_t index,
                                                                        const ListedEntry& entry) {
    ReaderWorkers& s = *m_shared;
    const auto& enterable = parent->enterable;
    const std::size_t slot = slotOf(parent, index);
    const bool planned = slot < enterable.size() && enterable[slot] == index;
    passTo(parent, slot, planned);

    Listing* child = nullptr;
    if (planned) {
        if (!parent->children[slot]) {
            s.makeChild(parent, slot);
            parent->nextChild = std::max(parent->nextChild, slot + 1);
        }
        child = parent->children[slot];
    } else {
        // The walk enters a folder the plan left out: read it now, before everything else.
        child = s.makeUnplanned(parent, parent->place, slot, entry, parent->plan);
    }
    s.continueChildren(parent);
    return child;
}

bool ParallelDirectoryReader::foldDue() const {
    if (m_stack.size() < 2) return false;
    const Open& o = m_stack[m_stack.size() - 2];
    const Listing* p = o.listing; // read, so what is looked at here no longer changes
    return p && (p->enterable.empty() || p->enterable.back() < o.after) &&
           p->count - std::min<std::size_t>(o.after, p->count) <= kFoldEntries;
}

void ParallelDirectoryReader::foldAbove() {
    // The innermost folder is ready (the walk took entries from it), so its read no longer needs
    // the folder above: that one is folded when nothing else may still need its listing.
    if (m_stack.size() < 2) return;
    Open& o = m_stack[m_stack.size() - 2];
    Listing* p = o.listing;
    Listing* c = m_stack.back().listing;
    // Of a folder described in pieces only one of a single piece, described.
    const auto onePiece = [](const Listing* l) {
        return l->pieceCount == 1 && l->ring[0]->holds.load(std::memory_order_acquire) == 0;
    };
    if (!p || !c || !m_stack.back().ready || c->stage != Stage::Done || (p->pieced && !onePiece(p)) ||
        p->walkNext < p->enterable.size() || p->pins > 0 || p->describers > 0 ||
        p->count - std::min<std::size_t>(o.after, p->count) > kFoldEntries || p->count > UINT32_MAX)
        return;
    ReaderWorkers& s = *m_shared;
    if (c->parent == p) {
        p->children[c->slot] = nullptr;
        c->parent = nullptr;
    }
    if (c->openFrom == p) c->openFrom = nullptr; // read already; read again only by path
    if (p->parent) {
        p->parent->children[p->slot] = nullptr;
        p->parent = nullptr;
    }
    o.count = static_cast<std::uint32_t>(p->count);
    o.slots = static_cast<std::uint32_t>(p->enterable.size());
    o.error = p->error;
    o.place = p->place;
    o.tail = m_tails.size();
    for (std::size_t i = o.after; i < p->count; ++i) {
        if (p->pieced) {
            const Piece& piece = *p->ring[0];
            pack(m_tails, piece.described[i] ? &piece.entries[i] : nullptr);
        } else {
            pack(m_tails, p->described[i] ? &p->entries[i] : nullptr);
        }
    }
    if (p->fd >= 0) s.closeKept(p);
    if (s.wanted == p) s.wanted = nullptr; // the walk may not have cleared it (it took it unlocked)
    o.listing = nullptr;
    p->dropped = true;
    s.settle(p); // lets it go
}

const ListedEntry* ParallelDirectoryReader::foldedEntry(const Open& o, std::size_t index) {
    if (index < o.after || index >= o.count) return nullptr;
    const char* p = m_tails.data() + o.tail;
    bool described = false;
    for (std::size_t i = o.after; i < index; ++i)
        p = unpack(p, nullptr, described);
    unpack(p, &m_unpacked, described);
    return described ? &m_unpacked : nullptr;
}

void ParallelDirectoryReader::close() {
    if (m_stack.empty()) return;
    Open& top = m_stack.back();
    if (top.listing) {
        m_closed.push_back(top.listing);
    } else {
        m_tails.resize(top.tail);
        top.place.reset();
    }
    m_stack.pop_back();
    // Closed folders are let go in batches, or with the next call that takes the lock anyway; the
    // end of a root lets everything go at once, which ends all reading ahead for it.
    if (m_stack.empty() || m_closed.size() >= kCloseBatch) {
        ReaderWorkers& s = *m_shared;
        auto lock = lockForWalk(s.mutex);
        letClosedGo();
        s.unlockForWalk(lock);
    }
}

void ParallelDirectoryReader::letClosedGo() {
    // The folders entered without the lock first: what the walk did, in its order.
    for (Listing* child : m_entered) {
        Listing* parent = child->parent; // the walk is still in it, or closed it since
        passTo(parent, child->slot, true);
        m_shared->continueChildren(parent);
        markEntered(child);
    }
    if (!m_entered.empty()) m_shared->wakeWorker();
    m_entered.clear();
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
    ReaderWorkers& s = *m_shared;
    auto lock = lockForWalk(s.mutex);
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
    s.unlockForWalk(lock);
    return top.ready;
}

void ParallelDirectoryReader::shedDescriptors() const {
    ReaderWorkers& s = *m_shared;
    std::vector<Listing*> todo;
    for (const Open& o : m_stack)
        if (o.listing) todo.push_back(o.listing);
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
    ReaderWorkers& s = *m_shared;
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
        l->childPlaces.clear();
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
    if (!m_stack.empty() && !m_stack.back().listing) return m_stack.back().count;
    const Listing* l = ready();
    return l ? l->count : 0;
}

const ListedEntry* ParallelDirectoryReader::entry(std::size_t index) {
    if (!m_stack.empty() && !m_stack.back().listing) return foldedEntry(m_stack.back(), index);
    const Listing* l = ready();
    if (!l || index >= l->count) return nullptr;
    if (l->pieced) {
        const Piece& piece = awaitPiece(const_cast<Listing*>(l), index);
        const std::size_t at = index % l->pieceSize;
        return piece.described[at] ? &piece.entries[at] : nullptr;
    }
    // The entries were written on other processors: the walk would wait for each one's memory in
    // turn, so the next ones are fetched while it looks at this one.
    if (index == 0)
        for (std::size_t i = 1; i < kPrefetchAhead && i < l->count; ++i)
            prefetch(l->entries[i]);
    if (index + kPrefetchAhead < l->count) prefetch(l->entries[index + kPrefetchAhead]);
    if (!l->described[index]) return nullptr;
    return &l->entries[index];
}

const ParallelDirectoryReader::Piece& ParallelDirectoryReader::awaitPiece(Listing* l,
                                                                          std::size_t index) const {
    const std::size_t p = index / l->pieceSize;
    Piece& piece = *l->ring[p % l->ring.size()];
    if (p == l->walkPiece && piece.holds.load(std::memory_order_acquire) == p) return piece;
    ReaderWorkers& s = *m_shared;
    auto lock = lockForWalk(s.mutex);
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
    s.unlockForWalk(lock);
    return piece;
}

int ParallelDirectoryReader::error() const {
    if (!m_stack.empty() && !m_stack.back().listing) return m_stack.back().error;
    const Listing* l = ready();
    return l ? l->error : 0;
}

HardlinkKey ParallelDirectoryReader::folderKey() {
    if (!m_stack.empty() && !m_stack.back().listing) return m_stack.back().place->key;
    const Listing* l = ready();
    return l ? l->key : HardlinkKey{};
}

void ParallelDirectoryReader::waitUntilIdle() {
    ReaderWorkers& s = *m_shared;
    auto lock = lockForWalk(s.mutex);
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

std::size_t ParallelDirectoryReader::listingsHeld() const {
    return static_cast<std::size_t>(
        std::count_if(m_stack.begin(), m_stack.end(), [](const Open& o) { return o.listing != nullptr; }));
}

std::size_t ParallelDirectoryReader::openDescriptors() const {
    return m_shared->openFds.load(std::memory_order_relaxed);
}
