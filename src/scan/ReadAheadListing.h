#pragma once
// What the parallel reader keeps of a folder it reads ahead: the folder's listing and its place in
// the walk's order, the room of one piece of a folder described in pieces, and that order. Shared
// by the walk's side (ParallelDirectoryReader) and the workers (ReaderWorkers); nothing else
// includes it.
#include "foundation/files/UniqueFd.h"
#include "scan/DirectoryReader.h"
#include "scan/KeptEntry.h"
#include "scan/ReaderLock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace readahead_detail {

struct Listing;
struct Position;

// The bits of Listing::state. A listing is made when the walk or a worker claims its folder; a
// worker (or the walk) then takes it and reads it, and the walk enters it or drops it.
enum ListingState : std::uint32_t {
    kTaken = 1,   // a thread reads it, or has read it
    kDone = 2,    // the listing is there and never changes again (until the walk reads it once more)
    kEntered = 4, // the walk opened it: it no longer counts as read ahead
    kDropped = 8, // the walk is done with it: whoever reads it gives up at the next entry
};

// The slots of a place from the root down, as far as kHeadSlots levels and as far as each fits
// (kNoHeadSlot: it does not), so that the walk's order of two folders is mostly told without going
// up the chains of places.
constexpr std::uint32_t kHeadSlots = 8;
constexpr std::uint16_t kNoHeadSlot = 0xFFFF;
using HeadSlots = std::array<std::uint16_t, kHeadSlots>;

// What the walk's order looks at of a listing (or of a copy of one that may be gone).
struct Rank {
    const Position* place;
    const HeadSlots* head;
    std::uint64_t serial; // tells apart listings with the same place
};

// How two places stand in the walk's depth-first order.
enum class Relation : std::uint8_t {
    Before, // the first comes before the second and is not above it
    After,  // the first comes after the second and is not below it
    Above,  // the first is a folder the second lies below (it comes first)
    Below,  // the first lies below the second
    Same,   // the same place, or two places in one slot as far as the slots tell
};

// As the slot sequences from the root down compare.
Relation relate(const Rank& a, const Rank& b);
// The same, going up the chains of places.
Relation relateByChains(const Rank& a, const Rank& b);
// The walk's depth-first order: a folder before everything below it; the same place (a folder the
// walk entered unplanned) by serial.
bool comesBefore(const Rank& a, const Rank& b);
// The slot at this depth on the way down to the place (depth at most the place's).
std::uint32_t slotAt(const Rank& r, std::uint32_t depth);

struct PendingOrder {
    bool operator()(const Listing* a, const Listing* b) const;
    static bool byChains(const Listing* a, const Listing* b);
};

// The order of the folders whose children are still to be claimed: by the child each claims next.
// That child lies after everything read below the folder, so a folder comes after those below it.
struct FrontierOrder {
    bool operator()(const Listing* a, const Listing* b) const;
};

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
    std::vector<KeptEntry> entries;           // as an EntryKeeper keeps them; names are the listing's
    std::vector<KeptLink> links;              // the folder links among them
    std::vector<PlainRun> plainRuns;          // the runs of plain files among them
    std::vector<std::uint8_t> described;      // aligned with entries; 0: it could not be described
    std::atomic<std::size_t> holds{SIZE_MAX}; // the number of the piece described here
    // A worker ran short of memory describing the piece, which the walk then describes on its own
    // thread (the piece counts among its listing's describers until then).
    Locked<bool> leftToWalk{false};
};

// One folder, from the moment it is claimed until the walk is done with it and no thread needs it.
struct Listing {
    // What to read: set when it is claimed and unchanged while a thread reads it, except parent,
    // which only the walk changes once it is made.
    Listing* parent = nullptr;       // the folder it was planned in; nullptr: a root, a folder
                                     // the walk opened unplanned, or cut off from its parent
    Listing* openFrom = nullptr;     // the folder it is opened relative to (nullptr: a root)
    std::size_t slot = 0;            // position in parent->children
    std::uint64_t serial = 0;        // tells apart listings with the same place
    std::shared_ptr<Position> place; // where it stands; its name is the name in openFrom
    // The slots of place (HeadSlots). Kept here, not in place: a deep chain holds a place per level.
    static constexpr std::uint32_t kHeadSlots = readahead_detail::kHeadSlots;
    static constexpr std::uint16_t kNoHeadSlot = readahead_detail::kNoHeadSlot;
    HeadSlots head{};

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
    // it gets to them while the worker reads on (set when a thread takes it).
    bool walkDescribes = false;
    bool countedAhead = false; // claimed by a worker, so it counts as read ahead until entered
    ReadAheadPlan plan;

    // The listing: written by the thread that reads it, unchanged once kDone is set.
    int error = 0;
    HardlinkKey key; // the folder's own (dev, ino); {0, 0} when it could not be opened
    // The names, NUL-terminated in one buffer (listFolderNames), entry i's at order[i], so that a
    // listing let go frees no names one by one and one reused allocates none; the walk is handed
    // each entry as a copy with its name (ParallelDirectoryReader).
    std::vector<char> names;
    std::vector<std::uint32_t> order;
    // The entries as an EntryKeeper keeps them: plain files only in their runs, when the walk passes
    // them (keptPlace tells where the others are).
    std::vector<KeptEntry> entries;
    std::vector<KeptLink> links;          // the folder links among them
    std::vector<PlainRun> plainRuns;      // the runs of plain files among them
    std::vector<std::uint8_t> described;  // aligned with entries; 0: it could not be described
    std::size_t count = 0;                // the folder's entries, those in runs included
    std::vector<std::uint32_t> enterable; // entries the walk will open, in its order
    // Their places, made by the thread that read it (empty for a folder of many: each is made as
    // its listing is).
    std::vector<std::shared_ptr<Position>> childPlaces;
    // The system ran short (descriptors, memory) while reading it: error tells which. The walk
    // reads such a folder once more on its own thread before the error stands.
    bool resourceFailed = false;
    bool retried = false; // the walk's; read by others only before kDone of the read once more
    bool readAgain() const { return resourceFailed && !retried; } // the walk has yet to do so
    // Described in pieces (entries and described stay empty): piece p is entries p * pieceSize on,
    // held in ring[p % ring.size()] while p < walkPiece + ring.size(). Set before it is Done.
    bool pieced = false;
    std::size_t pieceSize = 0;
    std::size_t pieceCount = 0;
    std::vector<std::unique_ptr<Piece>> ring;
    Locked<std::size_t> nextPiece{0}; // pieces before it are described or being described
    Locked<std::size_t> walkPiece{0}; // the walk is done with the pieces before it
    Locked<int> describers{0};        // threads describing a piece of it now, and pieces left to the walk
    Locked<std::size_t> errorPiece{SIZE_MAX}; // the piece whose failure error holds

    // Its children, aligned with enterable: slot k is claimed once children[k] is set by the thread
    // that may claim them (claimChild; the walk reads them without the lock); nullptr again once the
    // walk let go of that child.
    std::vector<Listing*> children;
    // Slots before it are claimed or passed by the walk; changed by the thread that may claim them,
    // looked at by the walk without the lock.
    std::atomic<std::uint32_t> nextChild{0};
    Locked<bool> inFrontier{false};        // its next child waits to be claimed
    Locked<bool> frontierHoldsFd{false};   // the frontier is one of fdUsers
    std::atomic<bool> piecesHoldFd{false}; // pieces left to describe: they are one of fdUsers
    std::uint32_t walkNext = 0;            // the walk's: it has entered or passed the children before it

    std::atomic<std::uint32_t> state{0}; // ListingState bits; the walk sleeps on it
    // References that keep it from going back to the spares: the walk's (from the claim until the
    // walk lets go of it), the thread reading it or describing a piece of it, and one per child
    // being opened from it.
    std::atomic<int> owners{0};
    // The descriptor it keeps to open its children from, and its users: the claims still to come
    // (while it is in the frontier), the thread that read it until then, and every child being
    // opened from it. Closed by the one that lets go of it last.
    std::atomic<int> fd{-1};
    std::atomic<int> fdUsers{0};
    Listing* pinned = nullptr; // the folder it is opened from, held from its claim or take until read
    bool pinnedFd = false;     // and that folder's descriptor with it
    // Chains that cost no allocation, so that letting listings go never runs short of memory: the
    // next one retired under the lock (ReaderWorkers::retired), and the next one on the walk's stack
    // of listings to go through (dropping, shedding descriptors).
    Listing* retiredNext = nullptr;
    Listing* walkStackNext = nullptr;

    // Where entry index is kept in entries; SIZE_MAX: in a run of plain files, or never described.
    std::size_t keptPlaceOf(std::size_t index) const {
        return keptPlace(plainRuns, 0, index, entries.size());
    }
    // Entry index, described and not in a run: a folder or a folder link the walk may enter.
    const KeptEntry& keptFolder(std::size_t index) const { return entries[keptPlaceOf(index)]; }

    Rank rank() const { return {place.get(), &head, serial}; }
    bool has(std::uint32_t bits) const { return (state.load(std::memory_order_acquire) & bits) != 0; }
};

} // namespace readahead_detail
