// How many reads the parallel reader keeps in flight while reads wait, by the storage they wait for.
#include "scan/ReadsInFlight.h"

#include <gtest/gtest.h>

namespace {

// Each case expects a count from the storage and processor count: a spinning disk gets its queue
// depth (32 gives 32), raised to the processors (depth 4 on 96 gives 96), capped at
// kMostReadsInFlight (254 gives the cap); memory gets one per processor, and at least one when
// none is told.
TEST(ReadsInFlight, ByTheStorageTheReadsWaitFor) {
    struct {
        const char* what;
        StorageFacts storage;
        std::size_t processors;
        std::size_t readers;
    } cases[] = {
        {"flash", {}, 8, kMostReadsInFlight},
        {"network", {.network = true}, 8, kMostReadsInFlight},
        {"memory never waits", {.memory = true}, 8, 8},
        {"spinning disk with NCQ: what it holds", {.rotational = true, .queueDepth = 32}, 8, 32},
        {"spinning disk behind a bridge of one", {.rotational = true, .queueDepth = 1}, 8, 8},
        {"a deeper queue than the most", {.rotational = true, .queueDepth = 254}, 8, kMostReadsInFlight},
        {"rotational but no depth told: virtual", {.rotational = true}, 8, kMostReadsInFlight},
        {"never fewer than processors", {.rotational = true, .queueDepth = 4}, 96, 96},
        {"no processor told", {.memory = true}, 0, 1},
    };
    for (const auto& c : cases) {
        // All cases share one check, so this trace names which case failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readsInFlightFor(c.storage, c.processors), c.readers);
    }
}

} // namespace
