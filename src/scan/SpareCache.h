#pragma once
// The listings a thread of the parallel reader keeps for reuse (ReaderSpares.cpp).
#include <cstddef>
#include <vector>

namespace readahead_detail {

struct Listing;

// Taken from and given back to the reader's shared spares in batches of `batch`; it keeps at most
// two batches.
struct SpareCache {
    std::vector<Listing*> held;
    std::size_t batch = 1;
};

} // namespace readahead_detail
