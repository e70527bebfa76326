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

Relation byDepth(std::uint32_t a, std::uint32_t b) {
    return a < b ? Relation::Above : a > b ? Relation::Below : Relation::Same;
}

bool orderOf(Relation r, const Rank& a, const Rank& b) {
    switch (r) {
    case Relation::Before:
    case Relation::Above:
        return true;
    case Relation::Same:
        return a.serial < b.serial;
    case Relation::After:
    case Relation::Below:
        break;
    }
    return false;
}

} // namespace

Relation relate(const Rank& a, const Rank& b) {
    const Position* x = a.place;
    const Position* y = b.place;
    if (x == y) return Relation::Same;
    // The slot sequences compare as far as the heads hold them: most folders are that shallow.
    const std::uint32_t shallower = std::min(x->depth, y->depth);
    const std::uint32_t compared = std::min(shallower + 1, kHeadSlots);
    for (std::uint32_t i = 0; i < compared; ++i) {
        const std::uint16_t sa = (*a.head)[i], sb = (*b.head)[i];
        if (sa != sb) return sa < sb ? Relation::Before : Relation::After;
        if (sa == kNoHeadSlot) return relateByChains(a, b);
    }
    if (compared == shallower + 1) return byDepth(x->depth, y->depth); // the whole of the shallower one
    return relateByChains(a, b);
}

Relation relateByChains(const Rank& a, const Rank& b) {
    const Position* x = a.place;
    const Position* y = b.place;
    const Position* px = x;
    const Position* py = y;
    while (px->depth > py->depth)
        px = px->up.get();
    while (py->depth > px->depth)
        py = py->up.get();
    if (px == py) return byDepth(x->depth, y->depth); // one lies below the other
    while (px->up != py->up) {
        px = px->up.get();
        py = py->up.get();
    }
    if (px->slot != py->slot) return px->slot < py->slot ? Relation::Before : Relation::After;
    // Two nodes in one slot (a planned folder and one entered unplanned): the slots below decide.
    const auto sx = slotsBelow(x, px->up.get()), sy = slotsBelow(y, py->up.get());
    const auto [ix, iy] = std::mismatch(sx.begin(), sx.end(), sy.begin(), sy.end());
    if (ix != sx.end() && iy != sy.end()) return *ix < *iy ? Relation::Before : Relation::After;
    return byDepth(static_cast<std::uint32_t>(sx.size()), static_cast<std::uint32_t>(sy.size()));
}

bool comesBefore(const Rank& a, const Rank& b) {
    return orderOf(relate(a, b), a, b);
}

std::uint32_t slotAt(const Rank& r, std::uint32_t depth) {
    if (depth < kHeadSlots && (*r.head)[depth] != kNoHeadSlot) return (*r.head)[depth];
    const Position* p = r.place;
    while (p->depth > depth)
        p = p->up.get();
    return p->slot;
}

bool PendingOrder::operator()(const Listing* a, const Listing* b) const {
    return comesBefore(a->rank(), b->rank());
}

bool PendingOrder::byChains(const Listing* a, const Listing* b) {
    const Rank x = a->rank(), y = b->rank();
    return orderOf(relateByChains(x, y), x, y);
}

bool FrontierOrder::operator()(const Listing* a, const Listing* b) const {
    const Rank x = a->rank(), y = b->rank();
    switch (relate(x, y)) {
    case Relation::Before:
        return true;
    case Relation::After:
        return false;
    case Relation::Above: // b lies below a child of a: a's next child comes first if it lies before it
        return a->nextChild.load(std::memory_order_relaxed) < slotAt(y, x.place->depth + 1);
    case Relation::Below:
        return b->nextChild.load(std::memory_order_relaxed) >= slotAt(x, y.place->depth + 1);
    case Relation::Same:
        break;
    }
    return a->serial < b->serial;
}

} // namespace readahead_detail
