#include "scan/ReadAheadListing.h"

#include <algorithm>

namespace readahead_detail {

namespace {

// The slots from the node down to below (an ancestor of it, or nullptr for the root), top first.
std::vector<std::uint32_t> slotsBelow(const Position* node, const Position* above) {
    std::vector<std::uint32_t> slots;
    for (const auto* p = node; p != above; p = p->up.get())
        slots.push_back(p->slot);
    return {slots.rbegin(), slots.rend()};
}

} // namespace

// As the slot sequences from the root down compare, a folder before everything below it; the
// same place (a folder the walk entered unplanned) by serial.
bool PendingOrder::operator()(const Listing* a, const Listing* b) const {
    const Position* x = a->place.get();
    const Position* y = b->place.get();
    if (x == y) return a->serial < b->serial;
    // The slot sequences compare as far as the heads hold them: most folders are that shallow.
    const std::uint32_t shallower = std::min(x->depth, y->depth);
    const std::uint32_t compared = std::min(shallower + 1, Listing::kHeadSlots);
    for (std::uint32_t i = 0; i < compared; ++i) {
        if (a->head[i] != b->head[i]) return a->head[i] < b->head[i];
        if (a->head[i] == Listing::kNoHeadSlot) return byChains(a, b);
    }
    if (compared == shallower + 1) { // the whole of the shallower one's sequence
        if (x->depth != y->depth) return x->depth < y->depth;
        return a->serial < b->serial;
    }
    return byChains(a, b);
}

bool PendingOrder::byChains(const Listing* a, const Listing* b) {
    const Position* x = a->place.get();
    const Position* y = b->place.get();
    const Position* px = x;
    const Position* py = y;
    while (px->depth > py->depth)
        px = px->up.get();
    while (py->depth > px->depth)
        py = py->up.get();
    if (px == py) return x->depth < y->depth; // one lies below the other
    while (px->up != py->up) {
        px = px->up.get();
        py = py->up.get();
    }
    if (px->slot != py->slot) return px->slot < py->slot;
    // Two nodes in one slot (a planned folder and one entered unplanned): the slots below decide.
    const auto sx = slotsBelow(x, px->up.get()), sy = slotsBelow(y, py->up.get());
    if (sx != sy) return sx < sy;
    return a->serial < b->serial;
}

} // namespace readahead_detail
