#pragma once
// How many reads the parallel reader keeps waiting at once while its reads wait for the storage (a
// cache that does not hold the tree yet, a network file system): every reader that waits is a read
// the storage can answer alongside the others, so there are more readers than processors then.
#include "foundation/desktop/Drives.h"

#include <cstddef>

// The most readers there are at once. The bare walk gains a tenth from 32 to 64 threads on a wide
// tree, while each reader beyond the workers holds what it reads and its room to read in: measured
// from a cold cache, 64 readers instead of 32 took a tree of 400,000 files from 1.36 to 1.15 times
// the bare walk and a system folder from 1.11 to 0.98 times, for 2 to 2.5 MB more at the peak.
constexpr std::size_t kMostReadsInFlight = 64;

// The readers for reads that wait on this storage; never fewer than processors.
std::size_t readsInFlightFor(const StorageFacts& storage, std::size_t processors);
