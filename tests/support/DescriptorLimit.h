#pragma once
// Lowers the soft limit of open descriptors for as long as the object lives, so that a walk that
// keeps a descriptor per level runs out of them.
#include <algorithm>
#include <sys/resource.h>

class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        struct rlimit lower = m_old;
        lower.rlim_cur = std::min(soft, m_old.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    struct rlimit m_old {};
};
