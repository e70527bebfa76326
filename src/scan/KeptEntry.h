#pragma once
// An entry as the parallel reader keeps it from its description until the walk takes it: the facts
// of a ListedEntry in 72 bytes instead of 176. The name is left out (a listing holds its names in one
// buffer), and so are a folder link's text and the key of the folder it leads to, which few entries
// have: they are kept in a list beside the entries. Folders read ahead hold tens of thousands of
// entries at once, written on one processor and read on another, so their size is memory and time.
#include "scan/DirectoryReader.h"

#include <cstdint>
#include <string>
#include <vector>

// What a folder link keeps beside its entry.
struct KeptLink {
    HardlinkKey folderKey; // the folder the link leads to
    std::string target;    // the link text as it stands
};

struct KeptEntry {
    std::int64_t size;
    std::uint64_t dev;
    std::uint64_t ino;
    std::int64_t seconds[3]; // write, birth, access
    std::uint32_t nanoseconds[3];
    std::uint32_t nlink;
    std::uint32_t link;       // a folder link: its KeptLink's place in the list beside the entries
    std::uint16_t attributes; // FileAttribute bits, all of which lie below bit 16
    EntryKind kind;
    std::uint8_t validTimes; // bit t: seconds[t] and nanoseconds[t] are a time the file system keeps
};

// Keeps entry, but for its name, in out; a folder link's text and key go to the end of links.
// Throws when memory runs out for them (out is then unspecified, links as it was).
void keepEntry(const ListedEntry& entry, KeptEntry& out, std::vector<KeptLink>& links);

// The link kept beside kept in links (a folder link), or nullptr (any other entry).
inline const KeptLink* keptLinkOf(const KeptEntry& kept, const std::vector<KeptLink>& links) {
    return kept.kind == EntryKind::FolderLink ? &links[kept.link] : nullptr;
}

// The folder key the entry was described with: a folder's and a mount point's own (dev, ino), a
// folder link's that of the folder it leads to, a file's none.
inline HardlinkKey keptFolderKey(const KeptEntry& kept, const KeptLink* link) {
    if (link) return link->folderKey;
    return kept.kind == EntryKind::File ? HardlinkKey{} : HardlinkKey{kept.dev, kept.ino};
}

// The entry as it was described, but for its name, into out (reusing its strings); link is what
// keptLinkOf gives for it.
void restoreEntry(const KeptEntry& kept, const KeptLink* link, ListedEntry& out);

// A run of plain files (PlainFiles) among a folder's entries, summed by the thread that described
// them, so that a walk that needs no more of them passes the run at once instead of taking every
// file. The entry at `end` is not a plain file (or it is the end of what was described together).
struct PlainRun {
    std::uint32_t begin = 0; // the first entry of the run
    std::uint32_t end = 0;   // the entry after its last
    std::int64_t size = 0;
    std::uint32_t keptBefore = 0; // the entries kept before it (EntryKeeper)
    bool saturated = false;
};

// Keeps a folder's entries, described one by one in order, from entry number `first` on. For a
// walk that passes plain files (runs given), a plain file only adds to its run and is kept nowhere
// else: the walk never takes it, and most entries of most folders are plain files. Every other
// entry takes the next place in entries, and described tells whether it could be described
// (keptPlace finds it). The lists are emptied first; their room stays.
class EntryKeeper {
public:
    EntryKeeper(std::vector<KeptEntry>& entries, std::vector<std::uint8_t>& described,
                std::vector<PlainRun>* runs, std::uint32_t first)
        : m_entries(entries), m_described(described), m_runs(runs), m_next(first) {
        entries.clear();
        described.clear();
        if (runs) runs->clear();
    }
    // The next entry: its description, or nullptr when it could not be described. Throws when memory
    // runs out for its place (then it is not kept); a plain file with no room for a run of its own
    // is kept as any other entry.
    void add(const KeptEntry* entry);

private:
    std::vector<KeptEntry>& m_entries;
    std::vector<std::uint8_t>& m_described;
    std::vector<PlainRun>* m_runs;
    std::uint32_t m_next;
    std::uint32_t m_kept = 0;
};

// Where entry `index` is kept among the entries an EntryKeeper kept from entry `first` on with
// these runs; SIZE_MAX when it lies in a run (so it is kept nowhere), or beyond what was kept.
std::size_t keptPlace(const std::vector<PlainRun>& runs, std::size_t first, std::size_t index,
                      std::size_t kept);

// The run of runs that begins at entry index, or nullptr.
const PlainRun* runBeginningAt(const std::vector<PlainRun>& runs, std::size_t index);

// Adds the files of run to sum.
void passRun(const PlainRun& run, PlainFiles& sum);

// The run of runs that begins at entry index: its end, with its files added to sum; index itself
// when no run begins there.
std::size_t passPlainRun(const std::vector<PlainRun>& runs, std::size_t index, PlainFiles& sum);
