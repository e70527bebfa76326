// The order in which the parallel reader reads folders ahead: the walk's own depth-first order,
// told from the slots each listing keeps of the top of its place and, below them or where a slot is
// too large to keep there, from the chains of places; and the order of the frontier, the folders
// whose subfolders are still to be read, by the subfolder each offers next.
#include "scan/ReadAheadListing.h"
#include "scan/ReaderWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using readahead_detail::FrontierOrder;
using readahead_detail::Listing;
using readahead_detail::PendingOrder;
using readahead_detail::Position;
using readahead_detail::ReaderWorkers;

// A listing at the position of this slot path from a root, "/" numbered by its first slot.
struct Place {
    std::vector<std::uint32_t> slots;
    std::unique_ptr<Listing> listing = std::make_unique<Listing>();
};

std::shared_ptr<Position> positionOf(const std::vector<std::uint32_t>& slots) {
    auto p = std::make_shared<Position>();
    p->name = "/";
    p->slot = slots[0];
    for (std::size_t i = 1; i < slots.size(); ++i)
        p = ReaderWorkers::below(p, slots[i], "d" + std::to_string(i), {});
    return p;
}

TEST(ReadAheadOrder, FollowsTheSlotPathsAtAnyDepthAndSlotSize) {
    // Paths of all depths up to well below the kept slots, with slots small and past what is kept,
    // with shared beginnings, ancestors of one another, and the same path twice (a folder entered
    // unplanned beside a planned one: the one made first comes first).
    std::mt19937 random(7);
    const std::uint32_t slotChoices[] = {0, 1, 2, 3, 65534, 65535, 65536, 70000};
    std::vector<std::vector<std::uint32_t>> paths;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint32_t> path;
        const int depth = static_cast<int>(random() % (Listing::kHeadSlots + 5));
        for (int d = 0; d <= depth; ++d)
            path.push_back(slotChoices[random() % 4 + (random() % 8 == 0 ? 4 : 0)]);
        paths.push_back(path);
        if (i % 10 == 0 && path.size() > 1) paths.emplace_back(path.begin(), path.end() - 1); // its parent
        if (i % 17 == 0) paths.push_back(path); // the same again
    }
    std::vector<Place> places;
    std::uint64_t serial = 0;
    for (const auto& path : paths) {
        Place p{path};
        p.listing->place = positionOf(path);
        p.listing->headFromPlace();
        p.listing->serial = ++serial;
        if (path.size() > 1) { // a planned folder takes the head of its parent's listing
            Listing parent;
            parent.place = positionOf({path.begin(), path.end() - 1});
            parent.headFromPlace();
            Listing planned;
            planned.place = p.listing->place;
            planned.headBelow(parent);
            const std::size_t kept = std::min<std::size_t>(path.size(), Listing::kHeadSlots);
            ASSERT_TRUE(
                std::equal(planned.head.begin(), planned.head.begin() + kept, p.listing->head.begin()));
        }
        places.push_back(std::move(p));
    }
    const PendingOrder before;
    for (const Place& a : places)
        for (const Place& b : places) {
            const bool expected =
                a.slots != b.slots ? a.slots < b.slots : a.listing->serial < b.listing->serial;
            ASSERT_EQ(before(a.listing.get(), b.listing.get()), expected)
                << ::testing::PrintToString(a.slots) << " before " << ::testing::PrintToString(b.slots);
            ASSERT_EQ(PendingOrder::byChains(a.listing.get(), b.listing.get()), expected);
        }
}

// Folders read, each with the slot of the subfolder it offers next: a folder read below another lies
// below one of its subfolders already claimed, so below a slot before the one that folder offers.
// The frontier must come in the order of those subfolders' slot paths, whatever the depth and slot
// size, in every pair both ways round.
TEST(ReadAheadOrder, TheFrontierOffersTheNextSubfolderInTheWalksOrder) {
    std::mt19937 random(11);
    const std::uint32_t slotChoices[] = {0, 1, 2, 5, 65534, 65535, 70000};
    std::vector<std::vector<std::uint32_t>> paths;
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint32_t> path;
        const int depth = static_cast<int>(random() % (Listing::kHeadSlots + 4));
        for (int d = 0; d <= depth; ++d)
            path.push_back(slotChoices[random() % 3 + (random() % 6 == 0 ? 3 : 0)]);
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
        if (i % 7 == 0 && path.size() > 2) { // an ancestor of it in the frontier too
            path.resize(path.size() - 2);
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
        }
    }
    std::vector<Place> places;
    for (const auto& path : paths) {
        Place p{path};
        p.listing->place = positionOf(path);
        p.listing->headFromPlace();
        places.push_back(std::move(p));
    }
    // The next subfolder of each: after every subfolder a folder below it was read in.
    std::vector<std::vector<std::uint32_t>> offered;
    for (Place& p : places) {
        std::uint32_t next = static_cast<std::uint32_t>(random() % 3);
        for (const Place& below : places)
            if (below.slots.size() > p.slots.size() &&
                std::equal(p.slots.begin(), p.slots.end(), below.slots.begin()))
                next = std::max(next,
                                below.slots[p.slots.size()] + 1 + static_cast<std::uint32_t>(random() % 2));
        p.listing->nextChild.store(next);
        offered.push_back(p.slots);
        offered.back().push_back(next);
    }
    const FrontierOrder before;
    for (std::size_t a = 0; a < places.size(); ++a)
        for (std::size_t b = 0; b < places.size(); ++b) {
            if (a == b) continue;
            ASSERT_EQ(before(places[a].listing.get(), places[b].listing.get()), offered[a] < offered[b])
                << ::testing::PrintToString(offered[a]) << " before " << ::testing::PrintToString(offered[b]);
        }
}

} // namespace
