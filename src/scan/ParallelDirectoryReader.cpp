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
#include <string_view>
#include <thread>
#include <utility>

using namespace readahead_detail;

namespace {

// Before a read of l once more.
void clearRead(Listing& l) {
    l.resourceFailed = false;
    l.error = 0;
    l.names.clear();
    l.order.clear();
    l.described.clear();
    l.enterable.clear();
    l.childPlaces.clear();
    l.children.clear();
    l.count = 0;
}

// How long the walk spins for a listing before it sleeps: long while it is close behind the one
// reader of a chain of folders, where the next listing is there within microseconds and sleeping
// would cost the wake-up each time; briefly when many folders are being read ahead, where the
// processor it would spin on is better left to the workers.
constexpr auto kWalkSpin = std::chrono::microseconds(50);
constexpr auto kWalkShortSpin = std::chrono::microseconds(5);
// How many entries ahead of the one the walk takes are fetched into its cache.
constexpr std::size_t kPrefetchAhead = 4;
// Asks for the memory of entry i of l, and of its name, that will soon be read.
void prefetch(const readahead_detail::Listing& l, std::size_t i) {
    const std::size_t at = l.keptPlaceOf(i);
    if (at == SIZE_MAX) return; // in a run: never read
    const char* p = reinterpret_cast<const char*>(l.entries.data() + at);
    __builtin_prefetch(p);
    __builtin_prefetch(p + sizeof(KeptEntry) - 1);
    __builtin_prefetch(l.names.data() + l.order[i]);
}

// The walk tells the workers of the folders it entered in batches of so many: it is what every
// thread waits for, and the counts of the look-ahead are what all of them change.
constexpr std::uint32_t kEnterBatch = 16;
// How long the destructor waits for the workers to end before it leaves them to end on their own.
constexpr auto kWorkerEndWait = std::chrono::milliseconds(200);
// The walk's tries of a read that ran short: after 1, 2, 4, 8 and 16 ms.
constexpr auto kShortReadPause = std::chrono::milliseconds(1);
constexpr auto kShortReadLastPause = std::chrono::milliseconds(16);
// A folder is folded only when at most this many entries are left after the folder the walk
// entered: they are found by going through the packed ones before them.
constexpr std::size_t kFoldEntries = 16;

// An entry as a folded folder keeps it: whether it was described, the lengths of its name and its
// link text, then the entry, the folder key of a folder link, the name and the link text. A run of
// plain files is kept as one: its head, then the run.
enum PackedKind : std::uint8_t { kUndescribed, kDescribed, kRun };
struct PackedHead {
    PackedKind kind;
    std::uint16_t nameLength;
    std::uint32_t targetLength;
};

void append(std::vector<char>& out, const void* bytes, std::size_t length) {
    const char* p = static_cast<const char*>(bytes);
    out.insert(out.end(), p, p + length);
}

void pack(std::vector<char>& out, const KeptEntry* e, const KeptLink* link, std::string_view name) {
    const PackedHead h{e ? kDescribed : kUndescribed, static_cast<std::uint16_t>(name.size()),
                       link ? static_cast<std::uint32_t>(link->target.size()) : 0};
    append(out, &h, sizeof h);
    if (!e) return;
    append(out, e, sizeof *e);
    if (link) append(out, &link->folderKey, sizeof link->folderKey);
    append(out, name.data(), name.size());
    if (link) append(out, link->target.data(), link->target.size());
}

void packRun(std::vector<char>& out, const PlainRun& run) {
    const PackedHead h{kRun, 0, 0};
    append(out, &h, sizeof h);
    append(out, &run, sizeof run);
}

// The packed item at p: an entry into out (when given, reusing its strings, and link's for a folder
// link), or a run into run. Returns the byte after it.
const char* unpack(const char* p, ListedEntry* out, KeptLink& link, PackedKind& kind, PlainRun& run) {
    PackedHead h;
    std::memcpy(&h, p, sizeof h);
    p += sizeof h;
    kind = h.kind;
    if (kind == kRun) {
        std::memcpy(&run, p, sizeof run);
        return p + sizeof run;
    }
    if (kind == kUndescribed) return p;
    KeptEntry e;
    std::memcpy(&e, p, sizeof e);
    p += sizeof e;
    const bool isLink = e.kind == EntryKind::FolderLink;
    const char* name = p + (isLink ? sizeof link.folderKey : 0);
    if (out) {
        if (isLink) {
            std::memcpy(&link.folderKey, p, sizeof link.folderKey);
            link.target.assign(name + h.nameLength, h.targetLength);
        }
        restoreEntry(e, isLink ? &link : nullptr, *out);
        out->info.name.assign(name, h.nameLength);
    }
    return name + h.nameLength + h.targetLength;
}

// The walk takes the lock ahead of the workers: everything waits for the walk, and it would
// otherwise queue behind every worker that hands over a folder.
WorkersLock lockForWalk(SpinningMutex& mutex) {
    return WorkersLock::ahead(mutex);
}

// Room for one more element, made before the step that must not fail halfway.
template <class T> void roomForOneMore(std::vector<T>& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(16, 2 * v.capacity()));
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
    // A worker each: the walk's own thread mostly sleeps while it waits for them.
    return std::clamp(n, 1u, kMaxThreads);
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
    ReaderWorkers::prepareCache(m_spares, ReaderWorkers::kSpareBatch);
}

ParallelDirectoryReader::~ParallelDirectoryReader() {
    ReaderWorkers& s = *m_shared;
    while (!m_stack.empty())
        close();
    s.returnSpares(m_spares, 0);
    auto lock = lockForWalk(s.mutex);
    s.shutdown.store(true, std::memory_order_seq_cst);
    lock.unlock();
    wakeAll(s.workSignal);
    wakeAll(s.parkSignal);
    lock.lock();
    const bool ended = s.endCv.wait_for(lock, kWorkerEndWait, [&] { return s.liveWorkers(lock) == 0; });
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
    ReaderWorkers& s = *m_shared;
    // The lock is not held while the threads start: the first reads while the others start.
    const auto count = [&](std::size_t workers) {
        s.workers.store(workers, std::memory_order_relaxed);
        s.claimAloneRoom.store(workers + 1, std::memory_order_relaxed);
    };
    count(m_threadCount);
    for (unsigned i = 0; i < m_threadCount; ++i) {
        WorkersLock lock(s.mutex);
        ++s.liveWorkers(lock);
        lock.unlock();
        try {
            m_threads.emplace_back(&ReaderWorkers::work, m_shared, false);
        } catch (...) { // no more threads allowed, or no memory for one: go on with those there are
            lock.lock();
            --s.liveWorkers(lock);
            if (m_threads.empty()) s.serialOnly(lock) = true;
            count(m_threads.size());
            break;
        }
    }
}

void ParallelDirectoryReader::startExtraReaders() const {
    ReaderWorkers& s = *m_shared;
    const std::size_t wanted = s.readersWhenWaiting.load(std::memory_order_relaxed);
    if (m_threads.size() + s.extraReaders.load(std::memory_order_relaxed) >= wanted) return;
    auto lock = lockForWalk(s.mutex);
    // None while there is nothing for them to read: on a chain of folders the walk waits for each
    // folder's one subfolder, and readers started then would only end idle, a few thousand of them.
    if (s.serialOnly(lock) || s.shutdown.load(std::memory_order_relaxed) || !s.hasWork(lock)) return;
    while (m_threads.size() + s.extraReaders.load(std::memory_order_relaxed) < wanted) {
        try {
            // It holds the shared state, and ends on its own once it finds no work, or reads have
            // not waited for a while.
            std::thread(&ReaderWorkers::work, m_shared, true).detach();
        } catch (...) { // no more threads: the readers there are read
            break;
        }
        ++s.liveWorkers(lock); // it waits for the lock before it looks for work
        s.extraReaders.fetch_add(1, std::memory_order_relaxed);
    }
}

void ParallelDirectoryReader::assumeReadsWait(std::size_t readers) {
    ReaderWorkers& s = *m_shared;
    {
        WorkersLock lock(s.mutex);
        s.forcedReaders(lock) = readers;
    }
    if (readers > 0) {
        s.readersWhenWaiting.store(readers, std::memory_order_relaxed);
        s.readsAlwaysWait.store(true, std::memory_order_relaxed);
        s.noteReadsWait();
    } else {
        s.startRoot(); // whether they wait is found anew
    }
}

std::size_t ParallelDirectoryReader::readersNow() const {
    return m_threads.size() + m_shared->extraReaders.load(std::memory_order_relaxed);
}

void ParallelDirectoryReader::setReadHook(std::function<void(const std::string&)> hook) {
    WorkersLock lock(m_shared->mutex);
    m_shared->readHook = std::move(hook);
}

void ParallelDirectoryReader::planReadAhead(const ReadAheadPlan& plan) {
    WorkersLock lock(m_shared->mutex);
    m_shared->plan(lock) = plan;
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
    ReaderWorkers& s = *m_shared;
    // What may run short of memory comes before the root is claimed.
    if (!m_walkBuffer.data()) m_walkBuffer.allocate(DirentBuffer::kThreadSize);
    auto place = std::make_shared<Position>();
    place->name = path;
    place->folder = std::move(folder);
    roomForOneMore(m_stack);
    Listing* l = s.acquire(m_spares);
    s.startRoot();
    {
        auto lock = lockForWalk(s.mutex);
        l->serial = s.serials.fetch_add(1, std::memory_order_relaxed) + 1;
        l->root = true;
        l->place = std::move(place);
        l->place->slot = s.roots(lock)++;
        l->headFromPlace();
        l->plan = s.plan(lock);
        l->owners.store(1, std::memory_order_relaxed); // the walk's
        l->state.store(kEntered, std::memory_order_relaxed);
        s.wanted(lock) = l;
        s.noteFrontierWork(lock);
    }
    m_stack.push_back({.listing = l});
    // The first root is there before the workers: the first to start reads it at once.
    startWorkers();
    s.wakeWorker();
}

void ParallelDirectoryReader::openChild(std::size_t index, const ListedEntry& entry,
                                        const std::string& /*path*/) {
    roomForOneMore(m_stack);
    ready();
    if (foldDue()) foldAbove();
    Open& top = m_stack.back();
    top.after = static_cast<std::uint32_t>(index + 1);
    Listing* child = top.listing ? childToEnter(top.listing, index, entry)
                                 : claimForWalk(nullptr, top.slots, false, entry); // folded: unplanned
    enter(child);
    // One that ran short of resources is read again by awaitTop.
    m_stack.push_back({.listing = child, .ready = child->has(kDone) && !child->readAgain()});
}

void ParallelDirectoryReader::enter(Listing* child) {
    const std::uint32_t before = child->state.fetch_or(kEntered, std::memory_order_acq_rel);
    if (before & kEntered) return; // claimed by the walk itself
    if (child->countedAhead) ++m_leftAhead.listings;
    if (before & kDone) m_leftAhead.entries += child->count;
    if (++m_leftAhead.folders >= kEnterBatch) handOverLeftAhead();
}

void ParallelDirectoryReader::handOverLeftAhead() const {
    ReaderWorkers& s = *m_shared;
    if (m_leftAhead.listings) s.listingsAhead.fetch_sub(m_leftAhead.listings, std::memory_order_seq_cst);
    if (m_leftAhead.entries) s.entriesAhead.fetch_sub(m_leftAhead.entries, std::memory_order_seq_cst);
    m_leftAhead = {};
    // Room in the look-ahead: workers that stopped at its limits go on, but not for every folder.
    if (s.idleWorkers.load(std::memory_order_seq_cst) > 0 && s.frontierWork.load(std::memory_order_relaxed) &&
        s.listingsAhead.load(std::memory_order_relaxed) + s.wakeRoom <= s.limits.listings &&
        s.entriesAhead.load(std::memory_order_relaxed) + s.wakeRoom * 16 <= s.limits.entries)
        s.wakeWorker();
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

ParallelDirectoryReader::Listing* ParallelDirectoryReader::childToEnter(Listing* parent, std::size_t index,
                                                                        const ListedEntry& entry) {
    ReaderWorkers& s = *m_shared;
    const auto& enterable = parent->enterable;
    const std::size_t slot = slotOf(parent, index);
    const bool planned = slot < enterable.size() && enterable[slot] == index;
    // Children planned before this entry that the walk passed by will not be opened any more.
    for (std::size_t k = parent->walkNext; k < slot; ++k) {
        if (Listing* skipped =
                std::atomic_ref(parent->children[k]).exchange(nullptr, std::memory_order_acquire)) {
            skipped->parent = nullptr;
            s.drop(m_spares, skipped);
        }
    }
    parent->walkNext = static_cast<std::uint32_t>(planned ? slot + 1 : slot);
    // Claimed by a worker (claimChild, before the child is handed over): entered without the lock.
    Listing* child =
        planned ? std::atomic_ref(parent->children[slot]).load(std::memory_order_acquire) : nullptr;
    return child ? child : claimForWalk(parent, slot, planned, entry);
}

ParallelDirectoryReader::Listing* ParallelDirectoryReader::claimForWalk(Listing* parent, std::size_t slot,
                                                                        bool planned,
                                                                        const ListedEntry& entry) {
    ReaderWorkers& s = *m_shared;
    Listing* fresh = s.acquire(m_spares);
    Listing* child = nullptr;
    bool releaseFd = false;
    {
        auto lock = lockForWalk(s.mutex);
        if (planned) child = parent->children[slot];
        if (!child) {
            try {
                if (planned) {
                    child = s.claimChild(fresh, parent, slot, false);
                } else { // the walk enters a folder the plan left out: read it now, before everything else
                    const Open& top = m_stack.back();
                    child = s.makeUnplanned(lock, fresh, parent, parent ? parent->place : top.place, slot,
                                            entry, parent ? parent->plan : s.plan(lock));
                    if (parent && parent->nextChild.load(std::memory_order_relaxed) < slot)
                        parent->nextChild.store(static_cast<std::uint32_t>(slot), std::memory_order_release);
                    s.pin(child);
                }
            } catch (...) { // out of memory: nothing changed but for the listing to give back
                lock.unlock();
                s.recycle(m_spares, fresh);
                throw;
            }
            child->state.store(kEntered, std::memory_order_relaxed);
            if (planned) s.describeClaim(child);
            s.wanted(lock) = child;
            s.noteFrontierWork(lock);
        }
        if (parent && parent->nextChild.load(std::memory_order_relaxed) >= parent->enterable.size())
            releaseFd = s.leaveFrontier(lock, parent);
    }
    if (releaseFd) s.unuseFd(parent);
    if (fresh) s.recycle(m_spares, fresh);
    s.wakeWorker();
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
    Open& o = m_stack[m_stack.size() - 2];
    Listing* p = o.listing;
    Listing* c = m_stack.back().listing;
    // Of a folder described in pieces only one of a single piece, described.
    const auto onePiece = [](const Listing* l) {
        return l->pieceCount == 1 && l->ring[0]->holds.load(std::memory_order_acquire) == 0;
    };
    if (!c || !m_stack.back().ready || (p->pieced && !onePiece(p)) || p->walkNext < p->enterable.size() ||
        p->count > UINT32_MAX)
        return;
    // The entries left are packed first: when memory runs out for them the folder stays as it is.
    // The walk passes a run whole, so the entries left begin with one or lie after it.
    const std::size_t tail = m_tails.size();
    try {
        const Piece* piece = p->pieced ? p->ring[0].get() : nullptr;
        const std::vector<KeptEntry>& entries = piece ? piece->entries : p->entries;
        const std::vector<KeptLink>& links = piece ? piece->links : p->links;
        const std::vector<std::uint8_t>& described = piece ? piece->described : p->described;
        const std::vector<PlainRun>& runs = piece ? piece->plainRuns : p->plainRuns;
        for (std::size_t i = o.after; i < p->count;) {
            if (const PlainRun* run = runBeginningAt(runs, i)) {
                packRun(m_tails, *run);
                i = run->end;
                continue;
            }
            const std::size_t at = keptPlace(runs, 0, i, entries.size());
            const char* name = p->names.data() + p->order[i];
            if (at != SIZE_MAX && described[at])
                pack(m_tails, &entries[at], keptLinkOf(entries[at], links), name);
            else
                pack(m_tails, nullptr, nullptr, name);
            ++i;
        }
    } catch (...) {
        m_tails.resize(tail);
        return;
    }
    if (c->parent == p) {
        std::atomic_ref(p->children[c->slot]).store(nullptr, std::memory_order_relaxed);
        c->parent = nullptr;
    }
    if (c->openFrom == p) c->openFrom = nullptr; // read already; read again only by path
    if (p->parent) {
        std::atomic_ref(p->parent->children[p->slot]).store(nullptr, std::memory_order_relaxed);
        p->parent = nullptr;
    }
    o.count = static_cast<std::uint32_t>(p->count);
    o.slots = static_cast<std::uint32_t>(p->enterable.size());
    o.error = p->error;
    o.place = p->place;
    o.tail = tail;
    o.listing = nullptr;
    m_shared->drop(m_spares, p); // lets it go
}

const char* ParallelDirectoryReader::foldedItem(const Open& o, std::size_t index) {
    if (index < o.after || index >= o.count) return nullptr;
    const char* p = m_tails.data() + o.tail;
    PackedKind kind;
    PlainRun run;
    for (std::size_t i = o.after; i < index;) {
        p = unpack(p, nullptr, m_foldedLink, kind, run);
        i = kind == kRun ? run.end : i + 1;
        if (i > index) return nullptr; // within a run
    }
    return p;
}

const ListedEntry* ParallelDirectoryReader::foldedEntry(const Open& o, std::size_t index) {
    const char* p = foldedItem(o, index);
    if (!p) return nullptr;
    PackedKind kind;
    PlainRun run;
    unpack(p, &m_handedOut, m_foldedLink, kind, run);
    return kind == kDescribed ? &m_handedOut : nullptr;
}

std::size_t ParallelDirectoryReader::passFoldedRun(const Open& o, std::size_t index, PlainFiles& sum) {
    const char* p = foldedItem(o, index);
    if (!p) return index;
    PackedKind kind;
    PlainRun run;
    unpack(p, nullptr, m_foldedLink, kind, run);
    if (kind != kRun) return index;
    passRun(run, sum);
    return run.end;
}

void ParallelDirectoryReader::close() {
    if (m_stack.empty()) return;
    Open& top = m_stack.back();
    if (Listing* l = top.listing) {
        if (l->parent) { // the walk is still in it, or closed it since
            std::atomic_ref(l->parent->children[l->slot]).store(nullptr, std::memory_order_relaxed);
            l->parent = nullptr;
        }
        m_shared->drop(m_spares, l);
    } else {
        m_tails.resize(top.tail);
        top.place.reset();
    }
    m_stack.pop_back();
    if (m_stack.empty()) handOverLeftAhead();
}

bool ParallelDirectoryReader::waitListing(int timeoutMs) {
    return awaitTop(timeoutMs);
}

bool ParallelDirectoryReader::awaitTop(int timeoutMs) const {
    if (m_stack.empty()) return true;
    Open& top = m_stack.back();
    if (top.ready) return true;
    handOverLeftAhead(); // the workers may wait for room in the look-ahead
    Listing* l = top.listing;
    // A listing being read now is usually there within microseconds: spin a little before sleeping.
    const bool closeBehind =
        m_shared->listingsAhead.load(std::memory_order_relaxed) <= ReaderWorkers::kWalkCloseBehind;
    const auto spinEnd = std::chrono::steady_clock::now() + (closeBehind ? kWalkSpin : kWalkShortSpin);
    for (int i = 0;; ++i) {
        if (l->has(kDone)) {
            if (l->readAgain()) break; // read it once more here
            top.ready = true;
            return true;
        }
        if (i % 64 == 63 && std::chrono::steady_clock::now() >= spinEnd) break;
        spinPause();
    }
    ReaderWorkers& s = *m_shared;
    if (s.readsWait.load(std::memory_order_relaxed)) startExtraReaders();
    auto lock = lockForWalk(s.mutex);
    const auto isDone = [l] { return l->has(kDone) && !l->readAgain(); };
    // Whether the walk must read it itself: no worker will take it, or a worker's read ran short.
    const auto readsItself = [&] {
        return (s.serialOnly(lock) && !l->has(kTaken)) || (l->has(kDone) && l->readAgain());
    };
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (readsItself()) readHere(lock, l);
        if (isDone() || timeoutMs == 0) break;
        int waitMs = -1;
        if (timeoutMs > 0) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            waitMs = static_cast<int>(left.count());
        }
        // Whoever finishes it, or leaves it to the walk, moves the signal on once walkAwaits is l.
        const std::uint32_t signal = s.walkSignal.load(std::memory_order_seq_cst);
        s.walkAwaits.store(l, std::memory_order_seq_cst);
        const bool untaken = s.wanted(lock) == l;
        lock.unlock();
        if (untaken) s.wakeWorker(); // a worker must be on its way before the walk sleeps
        if (!l->has(kDone)) sleepOn(s.walkSignal, signal, waitMs);
        s.walkAwaits.store(nullptr, std::memory_order_seq_cst);
        lock.lock();
    }
    top.ready = isDone();
    return top.ready;
}

void ParallelDirectoryReader::shedDescriptors(WorkersLock& lock) const {
    ReaderWorkers& s = *m_shared;
    Listing* todo = nullptr; // chained by walkStackNext: the walk's, and it is not dropping now
    const auto push = [&todo](Listing* l) { l->walkStackNext = std::exchange(todo, l); };
    for (const Open& o : m_stack)
        if (o.listing) push(o.listing);
    while (todo) {
        Listing* l = std::exchange(todo, todo->walkStackNext);
        if (l->frontierHoldsFd(lock)) { // its children are opened by path from here on
            l->frontierHoldsFd(lock) = false;
            s.unuseFd(l); // closes it unless a child is being opened from it
        }
        if (!l->has(kDone)) continue;
        for (Listing* c : l->children)
            if (c) push(c);
    }
}

void ParallelDirectoryReader::readHere(WorkersLock& lock, Listing* l) const {
    ReaderWorkers& s = *m_shared;
    if (!m_shed && s.keepNoDescriptors.load(std::memory_order_relaxed)) {
        // The system ran short: what listings keep open goes first, so this read has room.
        m_shed = true;
        shedDescriptors(lock);
    }
    if (!l->has(kTaken)) {
        if (s.wanted(lock) == l) {
            s.wanted(lock) = nullptr;
            s.noteFrontierWork(lock);
        }
    } else { // read before, but the system ran short: once more from the start
        l->retried = true;
        clearRead(*l);
        l->state.fetch_and(~static_cast<std::uint32_t>(kDone), std::memory_order_relaxed);
    }
    const int dirfd = s.take(l);
    lock.unlock();
    int fd = s.readGuarded(*l, dirfd, m_walkBuffer);
    // Workers that were reading when the system ran short hold their descriptors and memory until
    // those reads end (they take no folder after): a read short of either that holds nothing (it
    // kept no descriptor and no pieces) is tried again a few times, a little apart, before its
    // error stands.
    for (auto pause = kShortReadPause;
         l->resourceFailed && fd < 0 && !l->pieced && pause <= kShortReadLastPause; pause *= 2) {
        std::this_thread::sleep_for(pause);
        clearRead(*l);
        fd = s.readGuarded(*l, dirfd, m_walkBuffer);
    }
    Listing* none = nullptr; // the walk claims no child: it would have to read it too
    Listing* next = nullptr;
    int nextDirfd = -1;
    const bool more = s.publish(m_spares, l, fd, none, next, nextDirfd);
    lock.lock();
    if (more) {
        if (s.publishLocked(lock, l, nullptr)) s.unuseFd(l);
        s.letGo(m_spares, l); // the reading thread's; the walk's own still holds it
    }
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
        const std::size_t at =
            keptPlace(piece.plainRuns, index - index % l->pieceSize, index, piece.entries.size());
        if (at == SIZE_MAX || !piece.described[at]) return nullptr;
        return handOut(*l, index, piece.entries[at], piece.links);
    }
    // The entries were written on other processors: the walk would wait for each one's memory in
    // turn, so the next ones are fetched while it looks at this one.
    if (index == 0)
        for (std::size_t i = 1; i < kPrefetchAhead && i < l->count; ++i)
            prefetch(*l, i);
    if (index + kPrefetchAhead < l->count) prefetch(*l, index + kPrefetchAhead);
    const std::size_t at = l->keptPlaceOf(index);
    if (at == SIZE_MAX || !l->described[at]) return nullptr;
    return handOut(*l, index, l->entries[at], l->links);
}

std::size_t ParallelDirectoryReader::passPlainFiles(std::size_t index, PlainFiles& sum) {
    if (!m_stack.empty() && !m_stack.back().listing) return passFoldedRun(m_stack.back(), index, sum);
    const Listing* l = ready();
    if (!l || index >= l->count) return index;
    if (!l->pieced) return passPlainRun(l->plainRuns, index, sum);
    // A run ends where its piece does; the next piece's may go on.
    while (index < l->count) {
        const std::size_t next =
            passPlainRun(awaitPiece(const_cast<Listing*>(l), index).plainRuns, index, sum);
        if (next == index) break;
        index = next;
    }
    return index;
}

const ListedEntry* ParallelDirectoryReader::handOut(const Listing& l, std::size_t index, const KeptEntry& e,
                                                    const std::vector<KeptLink>& links) {
    restoreEntry(e, keptLinkOf(e, links), m_handedOut);
    m_handedOut.info.name.assign(l.names.data() + l.order[index]);
    return &m_handedOut;
}

const ParallelDirectoryReader::Piece& ParallelDirectoryReader::awaitPiece(Listing* l,
                                                                          std::size_t index) const {
    const std::size_t p = index / l->pieceSize;
    Piece& piece = *l->ring[p % l->ring.size()];
    if (p == l->walkPiece.byItsWriter() && piece.holds.load(std::memory_order_acquire) == p) return piece;
    ReaderWorkers& s = *m_shared;
    if (l->walkDescribes && l->pieceCount == 1) {
        // No worker describes a folder of one piece that the walk describes (it is in no list of
        // pieces): no lock for it.
        l->nextPiece.unshared() = 1;
        int error = ENOMEM;
        try {
            error = ReaderWorkers::describePiece(*l, 0, l->fd.load(std::memory_order_relaxed));
        } catch (...) { // out of memory: the piece's entries stay undescribed
        }
        if (error != 0) {
            l->errorPiece.unshared() = 0;
            l->error = error;
        }
        piece.holds.store(0, std::memory_order_release);
        s.releasePiecesFd(l);
        return piece;
    }
    auto lock = lockForWalk(s.mutex);
    if (p > l->walkPiece(lock)) { // the rooms of the pieces passed are free again
        l->walkPiece(lock) = p;
        s.pieceWork.store(true, std::memory_order_relaxed);
        s.wakeWorker();
    }
    while (piece.holds.load(std::memory_order_acquire) != p) {
        if (l->nextPiece(lock) <= p) { // no one has taken it (or one before it): describe it here
            s.describeHere(lock, l, l->nextPiece(lock)++, true);
            continue;
        }
        if (piece.leftToWalk(lock)) { // a worker ran short of memory for it
            piece.leftToWalk(lock) = false;
            --l->describers(lock); // describeHere counts this thread instead
            s.describeHere(lock, l, p, true);
            continue;
        }
        const std::uint32_t signal = s.walkSignal.load(std::memory_order_seq_cst);
        s.walkAwaits.store(l, std::memory_order_seq_cst);
        lock.unlock();
        if (piece.holds.load(std::memory_order_acquire) != p) sleepOn(s.walkSignal, signal, -1);
        s.walkAwaits.store(nullptr, std::memory_order_seq_cst);
        lock.lock();
    }
    Listing* retired = s.takeRetired(lock);
    lock.unlock();
    s.recycleChain(m_spares, retired);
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
    handOverLeftAhead();
    for (;;) {
        auto lock = lockForWalk(s.mutex);
        const bool work = s.hasWork(lock);
        const bool idle = !work && s.idleWorkers.load(std::memory_order_seq_cst) == s.liveWorkers(lock);
        Listing* retired = s.takeRetired(lock);
        lock.unlock();
        s.recycleChain(m_spares, retired);
        if (idle) return;
        if (work) s.wakeWorker();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::size_t ParallelDirectoryReader::foldersRead() const {
    return m_shared->foldersRead.load(std::memory_order_relaxed);
}

std::size_t ParallelDirectoryReader::listingsAhead() const {
    return m_shared->listingsAhead.load(std::memory_order_relaxed);
}

std::size_t ParallelDirectoryReader::listingsHeld() const {
    return static_cast<std::size_t>(
        std::count_if(m_stack.begin(), m_stack.end(), [](const Open& o) { return o.listing != nullptr; }));
}

std::size_t ParallelDirectoryReader::openDescriptors() const {
    return m_shared->openFds.load(std::memory_order_relaxed);
}
