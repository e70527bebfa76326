#include "splitter/ServerLifetime.h"

#include <atomic>

namespace vexdal {
namespace {
std::atomic<long> g_liveObjects{0};
std::atomic<long> g_locks{0};
} // namespace

void liveObjectCreated() noexcept {
    ++g_liveObjects;
}

void liveObjectDestroyed() noexcept {
    --g_liveObjects;
}

void serverLock() noexcept {
    ++g_locks;
}

void serverUnlock() noexcept {
    // An unbalanced unlock must not make the count negative and unload a library still in use.
    long n = g_locks.load();
    while (n > 0 && !g_locks.compare_exchange_weak(n, n - 1)) {
    }
}

bool serverCanUnload() noexcept {
    return g_liveObjects.load() == 0 && g_locks.load() == 0;
}

} // namespace vexdal
