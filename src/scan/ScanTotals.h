#pragma once
// What a walk of one folder gathers, summed up over all its levels.
#include <cstdint>
#include <limits>

// a + b for sizes, which are never negative: a sum past the largest value stays at the largest
// value, and saturated is set.
inline std::int64_t addSizes(std::int64_t a, std::int64_t b, bool& saturated) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    saturated = true;
    return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

struct ScanTotals {
    std::int64_t size = 0;      // bytes of the counted files (a hard-linked file once, when so asked)
    std::int64_t files = 0;     // every file met, also those whose size was not counted again
    std::int64_t folders = 0;   // subfolders that got a tree row, at every depth
    std::int64_t errors = 0;    // folders that could not be read, at every depth
    bool sizeSaturated = false; // size reached the largest value on the way and stays there

    ScanTotals& operator+=(const ScanTotals& o) {
        size = addSizes(size, o.size, sizeSaturated);
        sizeSaturated = sizeSaturated || o.sizeSaturated;
        files += o.files;
        folders += o.folders;
        errors += o.errors;
        return *this;
    }
    bool operator==(const ScanTotals&) const = default;
};
