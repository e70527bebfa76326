#pragma once
// The slot pool behind the string collection's node arrays: hands out slot numbers 1 and up and takes
// them back. Free slots form a singly linked list through the next-free array (0 ends it); a freed slot
// is the next one handed out.
#include <cstdint>
#include <vector>

class SlotPool {
public:
    // Starts with slots 1..size free, handed out in ascending order. A size below 1 starts with none.
    void Init(std::int32_t size, float growthFactor);
    // The next free slot; when none is left the array grows by the growth factor (at least by one slot).
    std::int32_t Alloc();
    // Returns a slot to the front of the free list. Slots outside 1..upper bound are ignored.
    void Free(std::int32_t slot);

private:
    friend class StringCollectionInspector; // tests read the pool's size

    std::vector<std::int32_t> m_nextFree{0}; // entry 0 unused; slots are 1..size()-1
    std::int32_t m_head = 0;                 // first free slot, 0 when none
    float m_growthFactor = 1.5f;
};
