#include "scan/KeptEntry.h"

#include "scan/ScanTotals.h"

#include <algorithm>

static_assert(sizeof(KeptEntry) == 72);
static_assert(AttrEncrypted <= 0xFFFF, "an attribute bit does not fit KeptEntry::attributes");

void keepEntry(const ListedEntry& entry, KeptEntry& out, std::vector<KeptLink>& links) {
    const EntryInfo& info = entry.info;
    if (info.kind == EntryKind::FolderLink) {
        out.link = static_cast<std::uint32_t>(links.size());
        links.push_back({entry.folderKey, entry.target});
    } else {
        out.link = 0;
    }
    out.size = info.size;
    out.dev = info.dev;
    out.ino = info.ino;
    const FileTime* times[3] = {&info.writeTime, &info.birthTime, &info.accessTime};
    out.validTimes = 0;
    for (int t = 0; t < 3; ++t) {
        out.seconds[t] = times[t]->seconds;
        out.nanoseconds[t] = times[t]->nanoseconds;
        if (times[t]->valid) out.validTimes |= static_cast<std::uint8_t>(1U << t);
    }
    out.nlink = info.nlink;
    out.attributes = static_cast<std::uint16_t>(info.attributes);
    out.kind = info.kind;
}

void restoreEntry(const KeptEntry& kept, const KeptLink* link, ListedEntry& out) {
    EntryInfo& info = out.info;
    info.kind = kept.kind;
    info.size = kept.size;
    info.dev = kept.dev;
    info.ino = kept.ino;
    FileTime* times[3] = {&info.writeTime, &info.birthTime, &info.accessTime};
    for (int t = 0; t < 3; ++t)
        *times[t] = {kept.seconds[t], kept.nanoseconds[t], (kept.validTimes & (1U << t)) != 0};
    info.attributes = kept.attributes;
    info.nlink = kept.nlink;
    out.folderKey = keptFolderKey(kept, link);
    if (link)
        out.target.assign(link->target);
    else
        out.target.clear();
}

namespace {

bool isPlainFile(const KeptEntry& e) {
    return e.kind == EntryKind::File && e.nlink <= 1 && e.size >= 0;
}

} // namespace

void addPlainRuns(const KeptEntry* entries, const std::uint8_t* described, std::uint32_t first,
                  std::uint32_t count, std::vector<PlainRun>& runs) {
    try {
        PlainRun run{first, first};
        for (std::uint32_t i = 0; i < count; ++i) {
            if (described[i] && isPlainFile(entries[i])) {
                run.size = addSizes(run.size, entries[i].size, run.saturated);
                continue;
            }
            run.end = first + i;
            if (run.end > run.begin) runs.push_back(run);
            run = {first + i + 1, first + i + 1};
        }
        run.end = first + count;
        if (run.end > run.begin) runs.push_back(run);
    } catch (...) { // out of memory: no runs at all
        runs.clear();
    }
}

std::size_t passPlainRun(const std::vector<PlainRun>& runs, std::size_t index, PlainFiles& sum) {
    const auto run = std::lower_bound(runs.begin(), runs.end(), index,
                                      [](const PlainRun& r, std::size_t i) { return r.end <= i; });
    if (run == runs.end() || run->begin != index) return index;
    sum.count += run->end - run->begin;
    sum.size = addSizes(sum.size, run->size, sum.saturated);
    sum.saturated = sum.saturated || run->saturated;
    return run->end;
}
