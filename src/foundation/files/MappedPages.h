#pragma once
// Memory in pages of its own (an anonymous private mapping), unmapped at the end of its scope. A
// page costs memory only once it is written, and none of it lies between the allocator's other
// allocations: for room that is mostly left untouched, such as a thread's fault stack or the
// largest batch a read may need.
#include <cstddef>
#include <sys/mman.h>
#include <utility>

class MappedPages {
public:
    MappedPages() = default;
    // Maps size bytes (extraFlags: more MAP_ flags, such as MAP_STACK); ok() is false when the
    // system has no room for them.
    explicit MappedPages(std::size_t size, int extraFlags = 0) {
        void* p =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extraFlags, -1, 0);
        if (p == MAP_FAILED) return;
        m_bytes = static_cast<char*>(p);
        m_size = size;
    }
    ~MappedPages() { reset(); }
    MappedPages(MappedPages&& o) noexcept
        : m_bytes(std::exchange(o.m_bytes, nullptr)), m_size(std::exchange(o.m_size, 0)) {}
    MappedPages& operator=(MappedPages&& o) noexcept {
        if (this != &o) {
            reset();
            m_bytes = std::exchange(o.m_bytes, nullptr);
            m_size = std::exchange(o.m_size, 0);
        }
        return *this;
    }
    char* data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    bool ok() const { return m_bytes != nullptr; }
    // Unmaps the pages held.
    void reset() {
        if (m_bytes) ::munmap(m_bytes, m_size);
        m_bytes = nullptr;
        m_size = 0;
    }

private:
    char* m_bytes = nullptr;
    std::size_t m_size = 0;
};
