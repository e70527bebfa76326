#include "scan/ReadsInFlight.h"

#include <algorithm>

std::size_t readsInFlightFor(const StorageFacts& storage, std::size_t processors) {
    const std::size_t least = std::max<std::size_t>(processors, 1);
    // Memory never waits: more readers than processors would only take turns on them.
    if (storage.memory) return least;
    // A network file system answers many requests at once; each read not cached is a round trip,
    // and only many of them in flight hide that.
    if (storage.network) return std::max(least, kMostReadsInFlight);
    // A spinning disk answers one read at a time, but of the reads it holds (its queue depth: 32
    // with NCQ, 1 behind many USB bridges) it takes the one closest to its head, so each read it
    // holds saves seeking; reads beyond its depth only wait in the kernel's queue, which sorts
    // them without the readers. So it gets as many as it holds. A disk that tells no depth but
    // calls itself rotational is mostly a virtual one whose host does not say (virtio sets the
    // flag by default) and keeps its data on flash: it gets what flash gets.
    if (storage.rotational && storage.queueDepth > 0)
        return std::clamp<std::size_t>(static_cast<std::size_t>(storage.queueDepth), least,
                                       std::max(least, kMostReadsInFlight));
    // Flash answers many reads at once, each in about the same time.
    return std::max(least, kMostReadsInFlight);
}
