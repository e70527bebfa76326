/*
 * Turns a ListedEntry into the compact KeptEntry and back, and keeps a folder's entries so that
 * plain files collapse into summed runs. keepEntry moves a folder link's key and text into a side
 * list and records the link's index there; restoreEntry reads them back through that index.
 * EntryKeeper::add either extends or starts a run, or appends to entries and described in step.
 * keptPlace then maps an entry number to its slot through each run's keptBefore, and passPlainRun
 * or passRun add a whole run to the walk's sums.
 */
#include "scan/KeptEntry.h"

#include "scan/ScanTotals.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

static_assert(sizeof(KeptEntry) == 72);
static_assert(AttrEncrypted <= 0xFFFF, "an attribute bit does not fit KeptEntry::attributes");

void keepEntry(const ListedEntry& entry, KeptEntry& out, std::vector<KeptLink>& links) {
    const EntryInfo& info = entry.info;
    if (info.kind == EntryKind::FolderLink) {
        // The size before the push is the new link's place in links; if the push throws, links is
        // unchanged.
        out.link = static_cast<std::uint32_t>(links.size());
        links.push_back({entry.folderKey, entry.target});
    } else {
        out.link = 0;
    }
    out.size = info.size;
    out.dev = info.dev;
    out.ino = info.ino;
    // Bit t of validTimes belongs to times[t], in the same order as seconds and nanoseconds:
    // write, birth, access.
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
    // A link's key comes from the side list; otherwise files get an empty key and folders their
    // own (dev, ino).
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

void EntryKeeper::add(const KeptEntry* entry) {
    const std::uint32_t index = m_next;
    // Runs are only made when the keeper was given a run list; undescribed entries (nullptr) are
    // never plain.
    if (entry && m_runs && isPlainFile(*entry)) {
        std::vector<PlainRun>& runs = *m_runs;
        // The file extends the last run only if it directly follows it: a run [3,5) and index 5
        // becomes [3,6).
        if (!runs.empty() && runs.back().end == index) {
            PlainRun& run = runs.back();
            run.size = addSizes(run.size, entry->size, run.saturated);
            run.end = index + 1;
            ++m_next;
            return;
        }
        // keptBefore records how many entries were kept before the run, which keptPlace needs. On
        // bad_alloc the file falls through and is kept like any other entry.
        try {
            PlainRun run{.begin = index, .end = index + 1, .keptBefore = m_kept};
            run.size = addSizes(0, entry->size, run.saturated);
            runs.push_back(run);
            ++m_next;
            return;
        } catch (const std::bad_alloc&) { // kept as any other entry below
        }
    }
    m_entries.push_back(entry ? *entry : KeptEntry{});
    // If described cannot grow, the entry is removed again so that entries and described stay the
    // same length.
    try {
        m_described.push_back(entry != nullptr);
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
    ++m_kept;
    ++m_next;
}

std::size_t keptPlace(const std::vector<PlainRun>& runs, std::size_t first, std::size_t index,
                      std::size_t kept) {
    // The last run that begins at index or before it.
    const auto after = std::upper_bound(runs.begin(), runs.end(), index,
                                        [](std::size_t i, const PlainRun& r) { return i < r.begin; });
    // With no run at or before index, every entry from first on was kept in order.
    std::size_t place = index - first;
    if (after != runs.begin()) {
        const PlainRun& run = *std::prev(after);
        if (index < run.end) return SIZE_MAX;
        // For example, with first 0 and a run {begin 2, end 5, keptBefore 2}, entries 0 and 1 sit
        // at 0 and 1, entries 5 and 6 at 2 and 3, so index 7 gives 2 + (7 - 5) = 4.
        place = run.keptBefore + (index - run.end);
    }
    return place < kept ? place : SIZE_MAX;
}

void passRun(const PlainRun& run, PlainFiles& sum) {
    sum.count += run.end - run.begin;
    sum.size = addSizes(sum.size, run.size, sum.saturated);
    // addSizes may set sum.saturated itself, and a run that was already saturated keeps the sum
    // saturated.
    sum.saturated = sum.saturated || run.saturated;
}

const PlainRun* runBeginningAt(const std::vector<PlainRun>& runs, std::size_t index) {
    // Runs are sorted and disjoint, so this finds the first run ending after index; it counts only
    // if it starts exactly there.
    const auto run = std::lower_bound(runs.begin(), runs.end(), index,
                                      [](const PlainRun& r, std::size_t i) { return r.end <= i; });
    return run != runs.end() && run->begin == index ? &*run : nullptr;
}

std::size_t passPlainRun(const std::vector<PlainRun>& runs, std::size_t index, PlainFiles& sum) {
    const PlainRun* run = runBeginningAt(runs, index);
    if (!run) return index;
    passRun(*run, sum);
    return run->end;
}
