// Reading: a reader opens a claimed folder (from the folder it lies in, without crossing a mount
// where the plan came from the listing's types), lists its names in byte order, describes its
// entries (or leaves them to pieces) and plans the subfolders the walk will enter.
#include "scan/ReaderWorkers.h"

#include "foundation/desktop/Drives.h"
#include "foundation/files/PathAt.h"
#include "scan/DirectoryListing.h"
#include "scan/ReadsInFlight.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace readahead_detail {

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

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

long ReaderWorkers::blocksReadHere() {
    struct rusage usage {};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
}

void ReaderWorkers::noteRead(bool slow, long& blocksSeen) {
    bool waited = false;
    if (slow) {
        const long blocks = blocksReadHere();
        waited = blocks > std::exchange(blocksSeen, blocks);
    }
    // Updates from several threads at once may lose one another: the score only has to tell a
    // cache that misses often from one that misses seldom.
    const int score = waitScore.load(std::memory_order_relaxed);
    const int next = waited ? std::min(score + kScoreOfAWait, kMostScore) : std::max(score - 1, 0);
    if (next != score) waitScore.store(next, std::memory_order_relaxed);
    if (next >= kScoreWaiting)
        noteReadsWait();
    else if (next == 0 && !readsAlwaysWait.load(std::memory_order_relaxed))
        readsWait.store(false, std::memory_order_relaxed);
}

void ReaderWorkers::noteReadsWait() {
    if (!readsWait.load(std::memory_order_relaxed) && !readsWait.exchange(true, std::memory_order_seq_cst))
        wakeAll(parkSignal);
}

bool ReaderWorkers::parkUntilReadsWait() {
    const auto until = std::chrono::steady_clock::now() + kExtraReaderPark;
    for (;;) {
        // The signal before the look: a wake after the look moves it on, and the sleep returns.
        const std::uint32_t seen = parkSignal.load(std::memory_order_seq_cst);
        if (shutdown.load(std::memory_order_seq_cst)) return false;
        if (readsWait.load(std::memory_order_seq_cst)) return true;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        sleepOn(parkSignal, seen, static_cast<int>(left));
    }
}

void ReaderWorkers::startRoot() {
    readsAlwaysWait.store(false, std::memory_order_relaxed);
    waitScore.store(0, std::memory_order_relaxed);
    readsWait.store(false, std::memory_order_relaxed);
}

void ReaderWorkers::decideReaders(int fd) {
    std::size_t forced = 0;
    {
        WorkersLock lock(mutex);
        forced = forcedReaders(lock);
    }
    const StorageFacts storage = forced > 0 ? StorageFacts{} : storageOfOpenFolder(fd);
    const std::size_t workerCount = workers.load(std::memory_order_relaxed);
    readersWhenWaiting.store(forced > 0 ? forced : readsInFlightFor(storage, workerCount),
                             std::memory_order_relaxed);
    if (forced > 0 || storage.network) {
        readsAlwaysWait.store(true, std::memory_order_relaxed);
        noteReadsWait();
    }
}

int ReaderWorkers::read(Listing& l, int dirfd, const DirentBuffer& buffer) {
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
        decideReaders(fd);
    }

    l.error = listFolderNames(fd, buffer, l.names, l.order);
    if (isResourceError(l.error)) l.resourceFailed = true;
    const std::size_t n = l.order.size();
    if (mayDescribeInPieces(l, n)) return readInPieces(l, n, closer.fd);
    l.links.clear();
    l.count = n;
    EntryKeeper keeper(l.entries, l.described, l.plan.plainFiles ? &l.plainRuns : nullptr, 0);
    if (!l.plan.plainFiles) l.entries.reserve(n);
    KeptEntry kept;
    ListedEntry scratch;
    for (std::size_t i = 0; i < n; ++i) {
        if (l.has(kDropped)) { // no one will look at the rest
            l.count = i;
            break;
        }
        int err = 0;
        const bool described = describeListed(fd, l, i, kept, l.links, scratch, err);
        if (!described && err != ENOENT && l.error == 0) // ENOENT: gone since the listing
            l.error = err;
        keeper.add(described ? &kept : nullptr);
        // The walk's own rule of which folders it enters.
        if (!described || !l.plan.folders || kept.kind == EntryKind::File) continue;
        bool enter = kept.kind == EntryKind::Folder || l.plan.links;
        if (enter && l.plan.links && l.place->onPath(keptFolderKey(kept, keptLinkOf(kept, l.links))))
            enter = false; // already on the path: a loop
        if (enter) l.enterable.push_back(static_cast<std::uint32_t>(i));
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
    // The room of the largest piece, now: describing a piece then allocates nothing for its entries,
    // so a piece that runs short of memory still tells which of its entries were described.
    const std::size_t room = std::min(l.pieceSize, n);
    for (auto& piece : l.ring) {
        piece->holds.store(SIZE_MAX, std::memory_order_relaxed);
        piece->entries.reserve(room);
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

int ReaderWorkers::readGuarded(Listing& l, int dirfd, const DirentBuffer& buffer) {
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

} // namespace readahead_detail
