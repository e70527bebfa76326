#include "foundation/text/SlotPool.h"

#include <algorithm>
#include <cmath>
#include <limits>

void SlotPool::Init(std::int32_t size, float growthFactor) {
    size = std::max<std::int32_t>(size, 0);
    m_growthFactor = growthFactor;
    m_nextFree.assign(static_cast<std::size_t>(size) + 1, 0);
    for (std::int32_t i = 1; i < size; ++i)
        m_nextFree[i] = i + 1;
    // With no slots the head stays 0, so the first Alloc grows instead of handing out a slot that
    // does not exist.
    m_head = size > 0 ? 1 : 0;
}

std::int32_t SlotPool::Alloc() {
    if (m_head == 0) {
        const auto upper = static_cast<std::int32_t>(m_nextFree.size() - 1);
        const double wanted = std::nearbyint(static_cast<double>(m_growthFactor) * upper);
        // A factor of 1 or less (or a tiny array) would not grow at all: take one slot more then.
        std::int32_t newUpper = upper + 1;
        if (wanted > newUpper) {
            newUpper = wanted >= std::numeric_limits<std::int32_t>::max()
                           ? std::numeric_limits<std::int32_t>::max()
                           : static_cast<std::int32_t>(wanted);
        }
        m_nextFree.resize(static_cast<std::size_t>(newUpper) + 1, 0);
        for (std::int32_t i = upper + 1; i < newUpper; ++i)
            m_nextFree[i] = i + 1;
        m_nextFree[newUpper] = 0;
        m_head = upper + 1;
    }
    const std::int32_t slot = m_head;
    m_head = m_nextFree[slot];
    return slot;
}

void SlotPool::Free(std::int32_t slot) {
    if (slot < 1 || static_cast<std::size_t>(slot) >= m_nextFree.size()) return;
    m_nextFree[slot] = m_head;
    m_head = slot;
}
