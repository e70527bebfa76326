// How the parallel reader's walk and its workers hand listings to each other: what the walk sees of
// a subfolder a worker claimed must already hold what the walk may let go of meanwhile.
#include "scan/ReadAheadListing.h"
#include "scan/ReaderWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace readahead_detail;

// A worker claims the last subfolder of a folder from the frontier while the walk, done with that
// folder, drops it. The walk sees the claim without the lock (the folder has no subfolder left to
// claim), lets go of the folder, and then waits for the lock to drop the claimed subfolder. The
// folder must stay held by the claim until then: given back at that moment, it would be given back
// a second time once the subfolder opened from it lets go of it (the same listing twice among the
// spares), and a claim would count as read ahead only after the walk has already discounted it.
TEST(ReaderHandOver, TheWalkDroppingAFolderWhileItsLastSubfolderIsClaimedGivesEachListingBackOnce) {
    ReaderWorkers s;
    SpareCache walkCache, workerCache;

    // The folder: read, entered by the walk, one subfolder planned, waiting in the frontier.
    Listing* folder = s.acquire(walkCache);
    folder->place = std::make_shared<Position>();
    folder->place->name = "/data/";
    folder->headFromPlace();
    const char listed[] = {DT_DIR, 's', 'u', 'b', '\0'}; // as listFolderNames keeps the names
    folder->names.assign(std::begin(listed), std::end(listed));
    folder->order = {1};
    folder->entries.resize(1);
    folder->entries[0].kind = EntryKind::Folder;
    folder->described.assign(1, 1);
    folder->count = 1;
    folder->enterable = {0};
    folder->children.assign(1, nullptr);
    folder->owners.store(1); // the walk's
    folder->state.store(kTaken | kDone | kEntered);
    Listing* fresh = s.acquire(workerCache);
    WorkersLock lock(s.mutex);
    s.enterFrontier(lock, folder);

    // The worker, holding the lock, claims the subfolder: from here on the walk can see it.
    Listing* sub = s.claimChild(fresh, folder, 0, true);
    EXPECT_EQ(s.listingsAhead.load(), 1u);

    std::thread walk([&] { s.drop(walkCache, folder); });
    // The walk has let go of the folder once it turns to the subfolder, which it drops under the
    // lock this thread holds.
    while (!sub->has(kDropped))
        std::this_thread::yield();
    EXPECT_GT(folder->owners.load(), 0) << "given back while a subfolder is still to be opened from it";
    s.leaveFrontier(lock, folder); // as the worker does once it claimed the last subfolder; it
                                   // leaves the subfolder untaken, for the walk to drop
    lock.unlock();
    walk.join();

    EXPECT_EQ(s.listingsAhead.load(), 0u);
    EXPECT_EQ(std::count(walkCache.held.begin(), walkCache.held.end(), folder), 1);
    EXPECT_EQ(std::count(walkCache.held.begin(), walkCache.held.end(), sub), 1);
    s.returnSpares(walkCache, 0);
    s.returnSpares(workerCache, 0);
}

} // namespace
