#pragma once
// What the parallel reader keeps of a folder it reads ahead: the folder's listing and its place in
// the walk's order, the room of one piece of a folder described in pieces, and that order. Shared
// by the walk's side (ParallelDirectoryReader) and the workers (ReaderWorkers); nothing else
// includes it.
#include "foundation/files/UniqueFd.h"
#include "scan/DirectoryReader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <set>
#include <string>
#include <vector>

namespace readahead_detail {

enum class Stage : std::uint8_t {
    Queued,  // waits for a worker
    Reading, // a worker reads it
    Done,    // the listing is there and never changes again
};

struct Listing;

// The walk's depth-first order of the folders waiting to be read.
struct PendingOrder {
    bool operator()(const Listing* a, const Listing* b) const;
    // The same, going up the chains of positions.
    static bool byChains(const Listing* a, const Listing* b);
};
using PendingSet = std::pmr::set<Listing*, PendingOrder>;

// Where a folder stands in the walk's depth-first order: its slot among the folders its parent
// plans to enter, its name and its folder's key. A node is shared by everything read below it, so
// however deep the walk, each name and slot is held once, not once per folder below it.
struct Position {
    std::shared_ptr<Position> up; // nullptr: a root
    std::string name;             // the name in the folder above; a root: its whole path, "/" at the end
    std::uint32_t slot = 0;       // a root: the number of the root
    std::uint32_t depth = 0;      // a root: 0
    HardlinkKey key;              // the folder's (dev, ino), for the loop guard; a root's is set by
                                  // its read, before anything below it is made
    // A root opened from a descriptor: that folder (O_PATH), from which it and everything below it
    // are opened; nullptr: opened by its path.
    std::shared_ptr<const UniqueFd> folder;

    // Lets go of the chain above without recursing down a deep one.
    ~Position() {
        std::shared_ptr<Position> p = std::move(up);
        while (p && p.use_count() == 1)
            p = std::move(p->up);
    }

    // The folder's full path, "/" at the end.
    std::string path() const {
        std::vector<const Position*> chain;
        for (const Position* p = this; p; p = p->up.get())
            chain.push_back(p);
        std::string text;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            text += (*it)->name;
            if (text.empty() || text.back() != '/') text.push_back('/');
        }
        return text;
    }

    // Whether key is this folder's or one above it.
    bool onPath(const HardlinkKey& k) const {
        for (const Position* p = this; p; p = p->up.get())
            if (p->key == k) return true;
        return false;
    }
};

// The room for one piece of a folder described in pieces.
struct Piece {
    std::vector<ListedEntry> entries;
    std::vector<std::uint8_t> described;      // 1: entries[i] holds entry i of the piece
    std::atomic<std::size_t> holds{SIZE_MAX}; // the number of the piece described here
};

// One folder, from the moment it is known to be wanted until the walk is done with it.
struct Listing {
    // What to read; set under the lock before a worker takes it.
    Listing* parent = nullptr;       // the folder it was planned in; nullptr: a root, a folder
                                     // the walk opened unplanned, or cut off from its parent
    Listing* openFrom = nullptr;     // the folder it is opened relative to (nullptr: a root)
    std::size_t slot = 0;            // position in parent->children
    std::uint64_t serial = 0;        // tells apart listings with the same place
    std::shared_ptr<Position> place; // where it stands; its name is the name in openFrom
    // The slots of place from the root down, as far as kHeadSlots levels and as far as each fits
    // (kNoHeadSlot: it does not), so that the walk's order of two folders is mostly told without
    // going up the chains. Kept here, not in place: a deep chain holds a place per level.
    static constexpr std::uint32_t kHeadSlots = 8;
    static constexpr std::uint16_t kNoHeadSlot = 0xFFFF;
    std::array<std::uint16_t, kHeadSlots> head{};

    // Sets head from place, going up its whole chain (a root, a folder the walk opened unplanned).
    void headFromPlace() {
        for (const Position* p = place.get(); p; p = p->up.get())
            if (p->depth < kHeadSlots) head[p->depth] = headSlot(p->slot);
    }
    // Sets head from the head of the folder it was planned in.
    void headBelow(const Listing& parent) {
        head = parent.head;
        if (place->depth < kHeadSlots) head[place->depth] = headSlot(place->slot);
    }
    static std::uint16_t headSlot(std::uint32_t slot) {
        return slot < kNoHeadSlot ? static_cast<std::uint16_t>(slot) : kNoHeadSlot;
    }
    bool root = false;
    bool followLink = false;
    bool plannedByType = false; // planned from the type the listing gave, before it was described:
                                // may be a mount point, which it is not opened across
    // The walk is close behind: the folder is only listed, and the walk describes its entries when
    // it gets to them while the worker reads on (set when a worker takes it).
    bool walkDescribes = false;
    ReadAheadPlan plan;

    // The listing: written by the worker that reads it, unchanged once Done.
    int error = 0;
    HardlinkKey key; // the folder's own (dev, ino); {0, 0} when it could not be opened
    std::vector<char> names;
    std::vector<std::uint32_t> order;
    std::vector<ListedEntry> entries;    // the first count are this folder's, the rest are spare
    std::vector<std::uint8_t> described; // 1: entries[i] holds entry i; 0: it could not be described
    std::size_t count = 0;
    std::vector<std::uint32_t> enterable; // entries the walk will open, in its order
    // Their places, made by the worker that read it without the lock (empty for a folder of many:
    // each is made as its listing is).
    std::vector<std::shared_ptr<Position>> childPlaces;
    // The system ran short (descriptors, memory) while reading it: error tells which. The walk
    // reads such a folder once more on its own thread before the error stands.
    bool resourceFailed = false;
    bool retried = false;
    bool readAgain() const { return resourceFailed && !retried; } // the walk has yet to do so
    // Described in pieces (entries and described stay empty): piece p is entries p * pieceSize on,
    // held in ring[p % ring.size()] while p < walkPiece + ring.size(). Set before it is Done.
    bool pieced = false;
    std::size_t pieceSize = 0;
    std::size_t pieceCount = 0;
    std::vector<std::unique_ptr<Piece>> ring;
    // Under the lock.
    std::size_t nextPiece = 0;         // pieces before it are described or being described
    std::size_t walkPiece = 0;         // the walk is done with the pieces before it
    int describers = 0;                // threads describing a piece of it now
    std::size_t errorPiece = SIZE_MAX; // the piece whose failure error holds

    // Under the lock.
    Stage stage = Stage::Queued;
    PendingSet::iterator queuedAt;      // in pending while Queued
    bool entered = false;               // opened by the walk: no longer counts as read ahead
    bool dropped = false;               // the walk is done with it: freed once no worker needs it
    std::atomic<bool> cancelled{false}; // dropped; looked at by its worker without the lock
    std::atomic<bool> done{false};      // stage is Done; looked at by the walk without the lock
    int fd = -1;                        // kept open while children are still to be opened from it
    int pins = 0;                       // workers opening a child relative to fd
    Listing* pinned = nullptr;          // the folder whose fd this one's worker opens it from
    std::vector<Listing*> children;     // aligned with enterable; nullptr until made, after drop
    std::size_t nextChild = 0;          // children before this slot were made
    std::size_t walkNext = 0;           // children before this slot were passed by the walk
};

} // namespace readahead_detail
