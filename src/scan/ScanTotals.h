#pragma once
// What a walk of one folder gathers, summed up over all its levels.
#include <cstdint>

struct ScanTotals {
    std::int64_t size = 0;    // bytes of the counted files (a hard-linked file once, when so asked)
    std::int64_t files = 0;   // every file met, also those whose size was not counted again
    std::int64_t folders = 0; // subfolders that got a tree row, at every depth
    std::int64_t errors = 0;  // folders that could not be read, at every depth

    ScanTotals& operator+=(const ScanTotals& o) {
        size += o.size;
        files += o.files;
        folders += o.folders;
        errors += o.errors;
        return *this;
    }
    bool operator==(const ScanTotals&) const = default;
};
