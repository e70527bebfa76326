#pragma once
// Memory in pages of its own (an anonymous private mapping), unmapped at the end of its scope. A
// page costs memory only once it is written, and none of it lies between the allocator's other
// allocations: for room that is mostly left untouched, such as a thread's fault stack or the
// largest batch a read may need.
#include <cstddef>
#include <mutex>
#include <sys/mman.h>
#include <utility>
#include <vector>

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

// Pages of one size that threads take and give back, kept mapped in between, up to `kept` of them.
// An unmap stops every processor that runs one of the program's threads, so that each forgets the
// pages; a scan's readers end all at once, and the next scan's readers take the pages again.
class MappedPagesPool {
public:
    MappedPagesPool(std::size_t size, int extraFlags, std::size_t kept)
        : m_size(size), m_flags(extraFlags), m_kept(kept) {
        m_free.reserve(kept); // giving back never allocates
    }
    MappedPagesPool(const MappedPagesPool&) = delete;
    MappedPagesPool& operator=(const MappedPagesPool&) = delete;

    // Kept pages, else new ones; !ok() when the system has no room for them.
    MappedPages take() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                MappedPages pages = std::move(m_free.back());
                m_free.pop_back();
                return pages;
            }
        }
        return MappedPages(m_size, m_flags);
    }
    // Keeps pages of the pool's size while fewer than `kept` are kept; any others are unmapped.
    void giveBack(MappedPages&& pages) {
        MappedPages given = std::move(pages);
        if (!given.ok() || given.size() != m_size) return;
        std::lock_guard lock(m_mutex);
        if (m_free.size() < m_kept) m_free.push_back(std::move(given));
    }

private:
    const std::size_t m_size;
    const int m_flags;
    const std::size_t m_kept;
    std::mutex m_mutex;
    std::vector<MappedPages> m_free;
};
