// The loop of a worker thread: under the lock it finishes handing over the folder it read last and
// picks its next work (a piece to describe, the folder the walk waits for, the next folder in the
// walk's order); without the lock it reads, going on down its own first subfolders; with nothing to
// do it sleeps until a waker moves workSignal on.
#include "scan/ReaderWorkers.h"

#include "foundation/report/ExceptionFilter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace readahead_detail {

namespace {

// A read of a folder that took longer than this, and this per entry, may have waited for the
// storage: a read from the cache takes a few microseconds an entry, one from a device a hundred and
// more.
constexpr auto kSlowRead = std::chrono::microseconds(100);
constexpr auto kSlowReadPerEntry = std::chrono::microseconds(10);
// Every so many reads of a thread are timed. Reading the clock twice a read took 1.5 % of a warm
// chain of 32,000 folders, which one thread reads at a few microseconds a folder; a cache that
// misses shows in every fourth read as well.
constexpr unsigned kTimedEvery = 4;
// How long a reader beyond the workers waits for work before it ends.
constexpr int kExtraReaderIdleMs = 20;
// How many steps of nice a reader runs below the thread that starts it. The walk waits for the
// workers' listings, in its order, and sleeps when one is not there yet; woken, it should run before
// the workers' next turns, not after them, as the workers keep every processor busy. Measured warm
// (21 rounds): a system folder took 7 % less time at 5 steps and at 10, 3 % at 2; a wide tree
// took as long.
constexpr int kReaderNiceSteps = 5;

// Lowers the calling thread's priority by kReaderNiceSteps: Linux keeps a nice value per thread.
void runBelowTheWalk() {
    const auto self = static_cast<id_t>(::gettid());
    errno = 0; // -1 is a nice value too
    const int nice = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(nice + kReaderNiceSteps, 19));
}

using Clock = std::chrono::steady_clock;

} // namespace

void ReaderWorkers::work(std::shared_ptr<ReaderWorkers> s, bool extra) {
    const ThreadFaultStack faultStack;
    ::pthread_setname_np(::pthread_self(), "quolmar-reader");
    runBelowTheWalk();
    DirentBuffer buffer;
    SpareCache cache;
    Listing* fresh = nullptr; // to make the next claimed folder from
    WorkersLock lock = WorkersLock::later(s->mutex);
    const auto end = [&] { // with the lock
        --s->liveWorkers(lock);
        if (extra) s->extraReaders.fetch_sub(1, std::memory_order_relaxed);
        s->endCv.notify_all();
    };
    // A wake that reached a reader beyond the workers, which leaves off, is passed on: the work it
    // was for is left to the others. Called with the lock, which it lets go.
    const auto passOnWake = [&] {
        const bool workLeft = s->hasWork(lock);
        lock.unlock();
        if (workLeft) s->wakeWorker();
    };
    // Out of memory for the next listing to make: the walk reads on alone.
    const auto refill = [&] {
        if (fresh) return;
        try {
            fresh = s->acquire(cache);
        } catch (...) {
            lock.lock();
            s->ranShort(lock);
            lock.unlock();
        }
    };
    try {
        buffer.allocate(extra ? kExtraDirentBufferSize : DirentBuffer::kThreadSize);
        prepareCache(cache, extra ? kExtraSpareBatch : kSpareBatch);
    } catch (...) { // no room to read in: this worker ends at once
        lock.lock();
        s->ranShort(lock);
        end();
        return;
    }
    refill();
    Listing* published = nullptr; // handed over; what needs the lock is still to do
    Listing* next = nullptr;      // claimed alone, to read next
    int nextDirfd = -1;
    bool idleTooLong = false; // an extra reader found no work within its time
    long blocksSeen = blocksReadHere();
    unsigned reads = 0; // by this thread
    lock.lock();
    for (;;) {
        const std::uint32_t signal = s->workSignal.load(std::memory_order_seq_cst);
        const bool releaseFd = published && s->publishLocked(lock, published, next);
        Listing* piece = nullptr;
        Listing* l = std::exchange(next, nullptr);
        int dirfd = nextDirfd;
        bool claimed = false; // from the frontier: describeClaim is still to do
        // A reader beyond the workers takes nothing once reads no longer wait.
        const bool mayTake = !s->shutdown.load(std::memory_order_relaxed) &&
                             (!extra || s->readsWait.load(std::memory_order_relaxed));
        if (!l && mayTake && !(piece = s->pickPiece(lock))) l = s->pick(lock, fresh, dirfd, claimed);
        if (l || piece) idleTooLong = false;
        // Work left for another: one sleeping worker is woken, which wakes the next in turn.
        const bool more =
            (piece || l) && s->idleWorkers.load(std::memory_order_seq_cst) > 0 && s->hasWork(lock);
        if (piece) s->describeHere(lock, piece, piece->nextPiece(lock)++, false);
        Listing* retired = s->takeRetired(lock);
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
            // Reads are timed where more readers would help while they wait.
            const bool timed = reads++ % kTimedEvery == 0 && s->moreReadersHelp();
            const Clock::time_point started = timed ? Clock::now() : Clock::time_point{};
            const int fd = s->readGuarded(*l, dirfd, buffer);
            if (timed)
                s->noteRead(Clock::now() - started > kSlowRead + kSlowReadPerEntry * l->count, blocksSeen);
            if (s->publish(cache, l, fd, fresh, next, nextDirfd)) {
                published = l; // the lock has more to do with it before its child is read
                break;
            }
            refill();
            dirfd = nextDirfd;
        }
        if (!l && !piece && !published) {
            if (idleTooLong || s->shutdown.load(std::memory_order_relaxed)) break;
            if (!mayTake) { // a reader beyond the workers, and reads do not wait
                lock.lock();
                passOnWake();
                if (!s->parkUntilReadsWait()) break;
                lock.lock();
                continue;
            }
            // Nothing to do: sleep until a waker moves the signal on (also if it did since it was
            // read before looking for work).
            s->idleWorkers.fetch_add(1, std::memory_order_seq_cst);
            // A wake sent while no worker was idle is taken up here: the look below sees its work.
            s->waking.store(false, std::memory_order_seq_cst);
            lock.lock();
            const bool work = s->hasWork(lock) || s->shutdown.load(std::memory_order_relaxed);
            lock.unlock();
            if (!work) idleTooLong = !sleepOn(s->workSignal, signal, extra ? kExtraReaderIdleMs : -1);
            s->idleWorkers.fetch_sub(1, std::memory_order_seq_cst);
            s->waking.store(false, std::memory_order_seq_cst);
        }
        lock.lock();
    }
    if (fresh) s->recycle(cache, fresh);
    s->returnSpares(cache, 0);
    lock.lock();
    end();
    if (extra)
        passOnWake();
    else
        lock.unlock();
}

} // namespace readahead_detail
