#pragma once
// How many reads the parallel reader keeps waiting at once while its reads wait for the storage (a
// cache that does not hold the tree yet, a network file system): every reader that waits is a read
// the storage can answer alongside the others, so there are more readers than processors then.
#include "foundation/desktop/Drives.h"

#include <cstddef>

// The most readers there are at once. The bare walk gains nothing from 32 to 64 threads on a
// system folder and a few percent on a wide tree, while each reader beyond the workers holds what
// it reads and its room to read in: measured from a cold cache, 32 readers instead of 64 took
// 4.5 MB (a system folder) and 4 MB (a tree of 400,000 files) off the peak for a few percent of
// time; 16 cost the tree a quarter more time.
constexpr std::size_t kMostReadsInFlight = 32;

// The readers for reads that wait on this storage; never fewer than processors.
std::size_t readsInFlightFor(const StorageFacts& storage, std::size_t processors);
